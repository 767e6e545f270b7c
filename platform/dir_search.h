// Directory search: the open searches of DosFindFirst/DosFindNext, each a
// directory stream read as it goes (any size, names of any length), with
// "." and ".." first below a root and every entry's attributes, dates,
// size, link flag and exact name. Owned by System.
#pragma once

#include <dirent.h>

#include <map>
#include <memory>
#include <string>

#include "platform/drive_map.h"
#include "platform/system.h"

namespace pdk {

class DirSearch {
 public:
  explicit DirSearch(DriveMap& drives) : drives_(drives) {}
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  int FindFirst(std::string_view pattern, HDir& dir, uint16_t attribute, FileFindBuf& buf,
                uint16_t& searchCount);
  int FindNext(HDir dir, FileFindBuf& buf, uint16_t& searchCount);
  int FindClose(HDir dir);

 private:
  struct Search {
    DIR* stream = nullptr;
    int fd = -1;  // the stream's directory
    std::string pattern;
    uint16_t attribute = 0;
    int stage = 0;  // 0 ".", 1 "..", 2 the stream, 3 done
    bool noXattrs = false;
    ~Search();
  };

  int Next(Search& s, FileFindBuf& buf);
  // Fills `buf` for `hostName` in s.fd; false when the entry is filtered
  // out or vanished.
  bool Fill(Search& s, const char* hostName, const std::string& programName, FileFindBuf& buf);

  DriveMap& drives_;
  std::map<HDir, std::unique_ptr<Search>> searches_;
};

}  // namespace pdk
