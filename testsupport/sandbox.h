// A sandbox directory per test: real files under a fresh temporary
// directory, a drive map that puts the drives inside it, and a System built
// on that map. Everything is removed when the sandbox goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdk {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The sandbox's own host directory.
  const std::string& Root() const { return root_; }
  // The host path of `rel` below the sandbox.
  std::string Path(std::string_view rel) const;
  // Creates a directory (and its parents) below the sandbox.
  void MakeDir(std::string_view rel) const;
  // Writes a file below the sandbox (parents created).
  void WriteFile(std::string_view rel, std::string_view content) const;
  // The file's content; empty when it cannot be read.
  std::string ReadFile(std::string_view rel) const;
  bool Exists(std::string_view rel) const;

  // A System whose drives are `drives` ("C=c,D=d/x:fat": paths relative to
  // the sandbox, absolute ones kept), started in `startRel` and with its
  // program home at `homeRel`. The default maps C: to "c".
  std::unique_ptr<System> MakeSystem(std::string_view drives = "C=c",
                                     std::string_view startRel = "c",
                                     std::string_view homeRel = "c/.pandek") const;
  // The options MakeSystem builds its System with.
  SystemOptions Options(std::string_view drives = "C=c", std::string_view startRel = "c",
                        std::string_view homeRel = "c/.pandek") const;
  // The map text with the sandbox paths filled in.
  std::string DriveSpec(std::string_view drives) const;

 private:
  std::string root_;
};

}  // namespace pdk
