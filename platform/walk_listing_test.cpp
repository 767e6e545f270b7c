/*
 * Builds a small tree in a sandbox, lists it through System::DosWalkList and compares what comes
 * back with what the host reports. One listing object is reused for all calls, so the later checks
 * also cover its reset. The steps run in order: the stored hidden bit is set on a directory only
 * after the first listing has seen it without one.
 */
#include "platform/walk_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/system.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

TEST(WalkListing, KindsComeFromTheEntriesAndLinksAreNeverDirectories) {
  Sandbox box;
  box.MakeDir("c/w/dir");
  box.MakeDir("c/w/.dot");
  box.WriteFile("c/w/file", "x");
  // The target is relative to the link's own directory, so this one leads to c/w/dir, while the
  // next leads nowhere.
  ASSERT_EQ(symlink("dir", box.Path("c/w/to-dir").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", box.Path("c/w/dangling").c_str()), 0);
  auto sys = box.MakeSystem("C=c", "c");
  WalkListing listing;
  ASSERT_EQ(sys->DosWalkList("C:\\w", false, listing), 0);
  struct Kind {
    bool directory, link, hidden;
    bool operator==(const Kind&) const = default;
  };
  // Keyed by name because the file system may list the entries in any order.
  std::map<std::string, Kind> kinds;
  for (const WalkEntry& e : listing.entries) kinds[e.name] = {e.directory, e.link, e.hidden};
  const std::map<std::string, Kind> want = {{"dir", {true, false, false}},
                                            {".dot", {true, false, true}},
                                            {"file", {false, false, false}},
                                            {"to-dir", {false, true, false}},
                                            {"dangling", {false, true, false}}};
  EXPECT_TRUE(kinds == want);
  struct stat st;
  ASSERT_EQ(stat(box.Path("c/w").c_str(), &st), 0);
  EXPECT_EQ(listing.device, st.st_dev);
  EXPECT_TRUE(listing.searchable);
  EXPECT_FALSE(listing.hidden);

  // The directory's own hidden state: its name, and its stored bit when
  // asked for.
  ASSERT_EQ(sys->DosWalkList("C:\\w\\.dot", false, listing), 0);
  // The leading dot is enough, although the stored bit was not asked for.
  EXPECT_TRUE(listing.hidden);
  ASSERT_EQ(sys->DosSetFileMode("C:\\w\\dir", kFileHidden), 0);
  ASSERT_EQ(sys->DosWalkList("C:\\w\\dir", false, listing), 0);
  // The stored bit is set now, but with storedHidden false it must not show.
  EXPECT_FALSE(listing.hidden);
  ASSERT_EQ(sys->DosWalkList("C:\\w\\dir", true, listing), 0);
  EXPECT_TRUE(listing.hidden);
  // A link is never listed through, nor is a file or a missing name.
  for (const char* name : {"C:\\w\\to-dir", "C:\\w\\file", "C:\\w\\missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sys->DosWalkList(name, false, listing), kErrorPathNotFound);
    // The listing must be empty even though the same object was filled before.
    EXPECT_TRUE(listing.entries.empty());
  }
  // The drive's current directory stays where it was.
  std::string cwd = "x";
  // Drives count from 1 for A, so 3 is C.
  ASSERT_EQ(sys->DosQCurDir(3, cwd), 0);
  EXPECT_EQ(cwd, "");
}

}  // namespace
}  // namespace pdk
