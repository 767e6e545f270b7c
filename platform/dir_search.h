// Directory search: the open searches of DosFindFirst/DosFindNext, each a
// directory stream read as it goes (any size, names of any length), with
// "." and ".." first below a root and every entry's attributes, dates,
// size, link flag and exact name. Owned by System.
#pragma once

#include <dirent.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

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
  int FindNames(std::string_view pattern, HDir& dir, uint16_t attribute,
                std::vector<FoundName>& names);
  int DescribeNames(HDir dir, const std::vector<uint32_t>& which, std::vector<FileFindBuf>& bufs,
                    std::vector<char>& described);

 private:
  // An entry read from the stream whose name matched, described ahead of
  // being asked for.
  struct Pending {
    std::string host;
    FileFindBuf buf;
    bool ok = false;
  };

  struct Search {
    DIR* stream = nullptr;
    int fd = -1;  // the stream's directory
    std::string pattern;
    uint16_t attribute = 0;
    int stage = 0;  // 0 ".", 1 "..", 2 the stream, 3 done
    bool streamEnded = false;
    int streamError = 0;
    bool noXattrs = false;
    std::vector<Pending> batch;
    size_t at = 0;
    std::vector<std::string> hosts;  // the host names of FindNames, by index
    ~Search();
  };

  // Opens the directory of a wildcard pattern for a search into `s`.
  int Open(std::string_view pattern, uint16_t attribute, Search& s);
  HDir NewHandle(HDir asked, int& code);

  int Next(Search& s, FileFindBuf& buf);
  // Reads the next run of matching names and describes them, on several
  // threads when the run is long: the status calls dominate a large scan.
  void Refill(Search& s);

  DriveMap& drives_;
  std::map<HDir, std::unique_ptr<Search>> searches_;
};

}  // namespace pdk
