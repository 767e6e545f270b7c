// The System the directory benchmarks run on: the directory given as
// drive C:, started in it, with a program home of its own inside it.
#pragma once

#include <memory>
#include <string>

#include "platform/system.h"

inline std::unique_ptr<pdk::System> BenchSystem(const std::string& dir) {
  pdk::SystemOptions options;
  options.drives = "C=" + dir;
  options.startDir = dir;
  options.home = dir + "/.pandek-bench-home";
  return std::make_unique<pdk::System>(options);
}
