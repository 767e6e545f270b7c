/*
 * Checks that setting attributes through an open descriptor and through a path gives the same
 * result. Two files start alike and take the same sequence of attribute words, one by each form;
 * after each word their modes, stored attribute and read-back value are compared. The first pass
 * also hands the descriptor form a caller-kept record, which must keep matching the file.
 */
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// An absent attribute, an empty one and one longer than the buffer all come back as an empty
// string.
std::string StoredValue(const std::string& path) {
  char buf[64];
  ssize_t n = getxattr(path.c_str(), kAttributeXattr, buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The descriptor form of DosSetFileMode, with and without the caller's own
// record of the file, leaves the file as the path form does, and the record
// as the file then is.
TEST(FileAttributes, SetOnADescriptorMatchesThePathFormAndKeepsTheRecordTrue) {
  Sandbox box;
  box.WriteFile("byfd", "x");
  box.WriteFile("bypath", "x");
  // chmod ignores the umask, so both files start from identical bits.
  chmod(box.Path("byfd").c_str(), 0640);
  chmod(box.Path("bypath").c_str(), 0640);
  int fd = open(box.Path("byfd").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  KnownMode known;
  known.mode = st.st_mode;
  // The repeated first word covers setting what is already set; the later ones must clear
  // read-only and hidden again.
  const uint16_t words[] = {kFileReadOnly | kFileArchived | kFileHidden,
                            kFileReadOnly | kFileArchived | kFileHidden, kFileArchived,
                            kFileSystem, kFileArchived};
  for (int pass = 0; pass < 2; ++pass) {
    for (uint16_t word : words) {
      SCOPED_TRACE(std::to_string(pass) + ": " + std::to_string(word));
      ASSERT_EQ(SetFileModeFd(fd, "byfd", word, pass == 0 ? &known : nullptr), 0);
      ASSERT_EQ(SetFileMode(AT_FDCWD, box.Path("bypath"), "bypath", word), 0);
      struct stat a, b;
      ASSERT_EQ(fstat(fd, &a), 0);
      ASSERT_EQ(stat(box.Path("bypath").c_str(), &b), 0);
      EXPECT_EQ(a.st_mode, b.st_mode);
      EXPECT_EQ(StoredValue(box.Path("byfd")), StoredValue(box.Path("bypath")));
      uint16_t attr = 0;
      ASSERT_EQ(QueryFileMode(AT_FDCWD, box.Path("byfd"), "byfd", attr), 0);
      EXPECT_EQ(attr, word);
      if (pass == 0) {
        // The second pass hands over no record, so known goes stale there.
        EXPECT_EQ(known.mode, a.st_mode);
        StoredAttributes stored = ReadStoredAttributesFd(fd);
        EXPECT_EQ(known.stored.present, stored.present);
        EXPECT_EQ(known.stored.bits, stored.bits);
        EXPECT_EQ(known.stored.rememberedWrite, stored.rememberedWrite);
      }
    }
  }
  // Both passes end on kFileArchived alone, which must leave no stored value behind.
  EXPECT_EQ(StoredValue(box.Path("byfd")), "");
  close(fd);
}

}  // namespace
}  // namespace pdk
