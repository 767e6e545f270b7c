/*
 * Checks the wording from errno to text: each host error passes through MapHostError before
 * ErrorText, so a change in the mapping or in the table shows up here.
 */
#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host_error.h"
#include "platform/system.h"

namespace pdk {
namespace {

TEST(ErrorText, HostErrorsReadAsWords) {
  struct Case {
    int err;
    const char* text;
  } cases[] = {
      {EACCES, "Permission denied"},     {EROFS, "Read-only file system"},
      {EEXIST, "File exists"},           {ENOSPC, "No space left on device"},
      {ENOTDIR, "No such directory"},    {ENOENT, "No such file"},
      {ENAMETOOLONG, "File name too long"}, {ELOOP, "Too many levels of symbolic links"},
  };
  // ELOOP has no table entry, so its words come from strerror and show that the fallback works;
  // the trace names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorText(MapHostError(c.err)), c.text);
  }
}

TEST(ErrorText, TheCodeFollowsTheWords) {
  EXPECT_EQ(ErrorTextWithCode(kErrorAccessDenied), "Permission denied (5)");
  EXPECT_EQ(ErrorTextWithCode(kErrorWriteProtect), "Read-only file system (19)");
}

}  // namespace
}  // namespace pdk
