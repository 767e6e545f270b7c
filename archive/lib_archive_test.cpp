// Archives read through libarchive against the real tools: every kind made
// by its own archiver, listed and extracted as bsdtar lists and extracts
// it; hostile archives written byte by byte extract nothing outside the
// target.
#include "platform/lib_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_tree.h"
#include "testsupport/host_files.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

namespace fs = std::filesystem;

// Runs the script through sh inside `dir` and returns its standard output; error output is thrown
// away. The exit status checked is that of the script's last command, so earlier steps count only
// where they are joined with `&&`. `dir` sits in single quotes and must not contain one itself.
std::string Shell(const std::string& dir, const std::string& script) {
  // The braces make both redirections cover the whole script, and a failed `cd` skips it and gives
  // a non-zero status. The script must not end in a semicolon, since one is added here.
  const std::string cmd = "cd '" + dir + "' && { " + script + "; } 2>/dev/null </dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the child and gives its wait status, which is 0 only for a normal exit with
    // code 0.
    EXPECT_EQ(pclose(p), 0) << script;
  }
  return out;
}

// Names as bsdtar prints them, without "./" in front or "/" behind.
std::set<std::string> NameSet(const std::string& lines) {
  // A set, so the order of members and repeated names make no difference to a comparison. For
  // example "./dir/\n./top.txt\n./\n" gives {"dir", "top.txt"}.
  std::set<std::string> out;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    // A last line without a newline still counts as a name.
    if (end == std::string::npos) end = lines.size();
    std::string n = lines.substr(start, end - start);
    while (n.starts_with("./")) n.erase(0, 2);
    while (n.size() > 1 && n.ends_with("/")) n.pop_back();
    // The archive's own root, written "./" or ".", is left out: the first is empty by now, the
    // second is still ".".
    if (!n.empty() && n != ".") out.insert(n);
    start = end + 1;
  }
  return out;
}

// Every member of the archive written below `dosTarget`; `refused` gets
// what the plan left out, `failed` what the writer refused.
int ExtractAll(System& sys, const std::string& dosArchive, const std::string& dosTarget,
               const ArchiveTree& t, std::vector<std::string>& refused,
               std::vector<LibExtractReport>& failed) {
  std::vector<int> all;
  // The key "" stands for the root. An archive with nothing in it may have no such key, and then
  // the loop runs over an empty list and nothing is extracted.
  for (int at : t.children.contains("") ? t.children.at("") : std::vector<int>{}) {
    MembersBelow(t, t.Key(at), all);
  }
  std::vector<LibExtractItem> items;
  PlanTreeExtraction(t, all, 0, items, refused);
  LibExtractHooks hooks;
  // Failures are collected and true is returned, so the run goes on: the test with hostile members
  // expects files that come after a refused one to be written.
  hooks.failed = [&](const LibExtractReport& r) {
    failed.push_back(r);
    return true;
  };
  return ExtractLibArchive(sys, dosArchive, dosTarget, items, hooks);
}

// The files and links below `dir` with size, mode, time and link target.
std::string TreeFacts(const std::string& dir) {
  // Directories are left out, so their modes and times are not compared here. The sort is needed
  // because find prints in the order the directory holds its entries, which may differ between two
  // equal trees. %T@ includes fractions of a second.
  return Shell(dir, "find . ! -type d -printf '%P %y %s %m %T@ %l\\n' | sort");
}

// `make` has to leave an archive called `file` in c/, because the test opens that same name as
// C:\file and also hands it to bsdtar.
struct Kind {
  const char* file;
  const char* make;  // run in c/, with the tree in c/src
};

// One source tree is packed by each command in turn. Each archive is then listed and extracted
// twice, by ListLibArchive with ExtractAll and by bsdtar, and the two results must agree in names,
// metadata and contents. The last kind is a gzipped tar with an unrelated extension, so
// recognition has to work from the contents.
TEST(LibArchive, EveryKindListsAndExtractsAsBsdtarDoes) {
  const Kind kinds[] = {
      {"a.tar", "tar -cf a.tar -C src ."},
      {"a.tar.gz", "tar -czf a.tar.gz -C src ."},
      {"a.tar.bz2", "tar -cjf a.tar.bz2 -C src ."},
      {"a.tar.xz", "tar -cJf a.tar.xz -C src ."},
      {"a.tar.lzma", "tar --lzma -cf a.tar.lzma -C src ."},
      {"a.tar.zst", "tar --zstd -cf a.tar.zst -C src ."},
      {"a.tar.lz4", "tar -I lz4 -cf a.tar.lz4 -C src ."},
      {"a.tar.Z", "tar -Z -cf a.tar.Z -C src ."},
      {"pax.tar", "tar --format=pax -cf pax.tar -C src ."},
      {"sparse.tar", "tar -S -cf sparse.tar -C src ."},
      {"a.cpio", "cd src && bsdtar --format cpio -cf ../a.cpio ."},
      {"a.xar", "cd src && bsdtar --format xar -cf ../a.xar ."},
      {"a.7z", "cd src && bsdtar --format 7zip -cf ../a.7z ."},
      {"p7.7z", "cd src && 7z a -bd ../p7.7z . >/dev/null"},
      {"a.iso", "xorriso -as mkisofs -quiet -R -J -o a.iso src"},
      {"a.zip", "cd src && zip -qry ../a.zip ."},
      {"misnamed.dat", "tar -czf misnamed.dat -C src ."},
  };
  Sandbox box;
  const std::string c = box.Path("c");
  box.MakeDir("c/src/dir/sub");
  box.WriteFile("c/src/top.txt", "top\n");
  // 70000 bytes plus "end" make the 70003 that the tree must report below.
  box.WriteFile("c/src/dir/sub/deep.bin", std::string(70000, '\x5a') + "end");
  // 120 + 5 = 125 characters, more than the 100 bytes of a tar header's name field, so tar has to
  // store the name by an extension.
  box.WriteFile("c/src/" + std::string(120, 'n') + ".long", "a long name\n");
  // The link is relative to src/dir and so points to src/top.txt. `hole` is 3 MiB of nothing
  // followed by one real byte, which gives `tar -S` a gap to store as sparse. The odd mode and the
  // old date show whether extraction restores both.
  Shell(c,
        "ln -s ../top.txt src/dir/link && chmod 750 src/dir/sub/deep.bin && "
        "truncate -s 3M src/hole && printf x >> src/hole && "
        "touch -d '2003-04-05 06:07:08' src/top.txt");
  std::unique_ptr<System> sys = box.MakeSystem();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    Shell(c, k.make);
    LibArchiveListing read;
    ASSERT_EQ(ListLibArchive(*sys, std::string("C:\\") + k.file, "", read), 0);
    std::vector<std::string> ours;
    for (const LibArchiveEntry& e : read.entries) ours.push_back(e.path);
    // Our paths are joined into lines so that both sides go through the same trimming in NameSet;
    // archivers differ in whether they store "./" and a closing "/".
    EXPECT_EQ(NameSet([&] {
                std::string s;
                for (const std::string& n : ours) s += n + "\n";
                return s;
              }()),
              NameSet(Shell(c, std::string("bsdtar -tf ") + k.file)));
    const std::shared_ptr<ArchiveTree> t = BuildArchiveTree(read);
    ASSERT_TRUE(t->byKey.contains("dir/sub/deep.bin"));
    EXPECT_EQ(t->listing.members[static_cast<size_t>(t->byKey.at("dir/sub/deep.bin"))].size, 70003);
    // Both targets start empty for each kind; otherwise a file left by the previous archive could
    // hide one that was not extracted.
    fs::remove_all(c + "/ours");
    fs::remove_all(c + "/theirs");
    box.MakeDir("c/ours");
    box.MakeDir("c/theirs");
    std::vector<std::string> refused;
    std::vector<LibExtractReport> failed;
    EXPECT_EQ(ExtractAll(*sys, std::string("C:\\") + k.file, "C:\\ours", *t, refused, failed), 0);
    EXPECT_TRUE(refused.empty());
    EXPECT_TRUE(failed.empty());
    Shell(c, std::string("bsdtar -xf ") + k.file + " -C theirs");
    EXPECT_EQ(TreeFacts(c + "/ours"), TreeFacts(c + "/theirs"));
    // `--no-dereference` compares links as links instead of the files they point to. diff succeeds
    // only when nothing differs, so "same" is printed only for equal trees.
    EXPECT_EQ(Shell(c, "diff -r --no-dereference ours theirs && echo same"), "same\n");
  }
}

TEST(LibArchive, DebAndASingleCompressedFile) {
  Sandbox box;
  const std::string c = box.Path("c");
  box.MakeDir("c/pkg/DEBIAN");
  box.MakeDir("c/pkg/usr/share/doc/p");
  box.WriteFile("c/pkg/DEBIAN/control",
                "Package: p\nVersion: 1\nArchitecture: all\nMaintainer: m <m@x>\nDescription: d\n");
  box.WriteFile("c/pkg/usr/share/doc/p/README", "readme\n");
  box.WriteFile("c/notes.txt", std::string(100000, 'q'));
  // `-k` keeps notes.txt, which zstd still has to read; zstd keeps its input by default.
  Shell(c, "dpkg-deb -Zxz --build pkg p.deb >/dev/null && gzip -k notes.txt && zstd -q notes.txt");
  std::unique_ptr<System> sys = box.MakeSystem();

  LibArchiveListing deb;
  ASSERT_EQ(ListLibArchive(*sys, "C:\\p.deb", "", deb), 0);
  std::vector<std::string> names;
  for (const LibArchiveEntry& e : deb.entries) names.push_back(e.path);
  // Only the outer ar container is listed: the two inner tarballs appear as plain members and are
  // not opened. Comparing vectors checks the order too.
  EXPECT_EQ(names, (std::vector<std::string>{"debian-binary", "control.tar.xz", "data.tar.xz"}));

  for (const char* file : {"notes.txt.gz", "notes.txt.zst"}) {
    SCOPED_TRACE(file);
    LibArchiveListing one;
    // A zstd stream stores no file name, so the caller supplies the one its single member is to
    // carry.
    ASSERT_EQ(ListLibArchive(*sys, std::string("C:\\") + file, "notes.txt", one), 0);
    ASSERT_EQ(one.entries.size(), 1u);
    EXPECT_EQ(one.entries[0].path, "notes.txt");
    EXPECT_EQ(one.entries[0].size, 100000);
    box.MakeDir("c/out");
    // Both passes extract to the same path, so the result of the first must go before the second
    // is judged.
    fs::remove_all(c + "/out/notes.txt");
    LibExtractHooks hooks;
    // The item is built by hand: `index` picks the member and `parts` holds the components of its
    // path below the target.
    ASSERT_EQ(ExtractLibArchive(*sys, std::string("C:\\") + file, "C:\\out",
                                {{.index = 0, .parts = {"notes.txt"}}}, hooks),
              0);
    EXPECT_EQ(box.ReadFile("c/out/notes.txt"), std::string(100000, 'q'));
  }
  // Plain text is no archive, even text that an mtree reader would take
  // for a list of files to read from the disk.
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "y\n";
  for (const std::string& text :
       {std::string("just text\n"), lines, std::string("/etc/passwd\n")}) {
    box.WriteFile("c/plain.txt", text);
    LibArchiveListing none;
    EXPECT_EQ(ListLibArchive(*sys, "C:\\plain.txt", "", none), kLibArchiveNotAnArchive) << text;
    EXPECT_FALSE(ProbeLibArchive(*sys, "C:\\plain.txt")) << text;
  }
  // The counterpart to the refusals above: a probe that said false to everything would fail here.
  EXPECT_TRUE(ProbeLibArchive(*sys, "C:\\notes.txt.gz"));
}

// A ustar header for `name` of `type` with `size` bytes and `link`.
std::string TarHeader(const std::string& name, char type, size_t size, const std::string& link = "",
                      unsigned mode = 0644) {
  // Starting from zero bytes means each field not filled below, and the rest of each short one, is
  // already padded.
  std::string h(512, '\0');
  // A value longer than its field is cut at `width`, so it cannot run into the next field.
  auto put = [&](size_t at, size_t width, const std::string& v) {
    std::copy_n(v.begin(), std::min(width, v.size()), h.begin() + static_cast<long>(at));
  };
  // Writes width - 1 digits with leading zeros and leaves the last byte as the terminating NUL:
  // mode 0644 in 8 bytes becomes "0000644", and 10 << 20 in 12 bytes becomes "00050000000".
  auto octal = [&](size_t at, size_t width, unsigned long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(width - 1), v);
    put(at, width - 1, buf);
  };
  put(0, 100, name);
  octal(100, 8, mode);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, size);
  octal(136, 12, 1000000000);
  h[156] = type;
  put(157, 100, link);
  put(257, 6, std::string("ustar") + '\0');
  put(263, 2, "00");
  // The checksum is defined over the header with its own field read as eight spaces, so they must
  // be in place before the sum is taken, and every other field must already be set.
  std::fill_n(h.begin() + 148, 8, ' ');
  unsigned sum = 0;
  // Bytes are added unsigned; as signed char, a name with bytes such as 0xff would give a
  // different sum.
  for (unsigned char ch : h) sum += ch;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06o", sum);
  // Six digits are copied and two of the spaces remain behind them. Six are enough, as 512 * 255 =
  // 130560 is 377000 in octal.
  put(148, 7, buf);
  return h;
}

std::string TarFile(const std::string& name, const std::string& data, unsigned mode = 0644) {
  std::string out = TarHeader(name, '0', data.size(), "", mode) + data;
  // Tar data fills whole 512-byte blocks: a header with 6 bytes of data is 518 bytes long and
  // grows to 1024, while an empty file stays at 512.
  out.resize((out.size() + 511) / 512 * 512, '\0');
  return out;
}

// Order matters in this archive: the link `l` comes before `l/x`, so the link is already on disk
// when the writer gets to the path through it, and `ok` comes before its hard link `okl`. The 1024
// zero bytes at the end are the two empty blocks that close a tar.
TEST(LibArchive, HostileMembersWriteNothingOutsideTheTarget) {
  Sandbox box;
  const std::string outside = box.Path("outside");
  box.MakeDir("outside");
  box.MakeDir("c/t/deeper");
  const std::string escape = "\x1b[31mred";
  const std::string badUtf8 = "bad\xff\xfe";
  std::string tar = TarFile("../x", "up one") + TarFile("/etc/pdk_hostile_x", "absolute") +
                    TarFile("a/../../../x", "up through a") + TarHeader("l", '2', 0, outside) +
                    TarFile("l/x", "through the link") + TarHeader("h", '1', 0, "/etc/passwd") +
                    TarHeader("dev", '3', 0) + TarHeader("fifo", '6', 0) +
                    TarFile("su", "set-user-id", 04755) + TarFile(escape, "escape") +
                    TarFile(badUtf8, "not utf-8") + TarFile("ok", "fine") +
                    TarHeader("okl", '1', 0, "ok") + std::string(1024, '\0');
  box.WriteFile("c/h.tar", tar);
  std::unique_ptr<System> sys = box.MakeSystem();
  LibArchiveListing read;
  ASSERT_EQ(ListLibArchive(*sys, "C:\\h.tar", "", read), 0);
  const std::shared_ptr<ArchiveTree> t = BuildArchiveTree(read);
  // Shown in the program's form: the escape byte and the bad bytes escaped.
  EXPECT_EQ(t->listing.members[static_cast<size_t>(t->byKey.at(escape))].name,
            "\x7F"
            "1B[31mred");
  // The literals are split because a \x escape takes every hex digit that follows; "\x7FFF" would
  // be read as one escape. Lookup in `byKey` uses the raw bytes, and only `name` holds the escaped
  // form.
  EXPECT_EQ(t->listing.members[static_cast<size_t>(t->byKey.at(badUtf8))].name,
            "bad\x7F"
            "FF\x7F"
            "FE");

  std::vector<std::string> refused;
  std::vector<LibExtractReport> failed;
  EXPECT_EQ(ExtractAll(*sys, "C:\\h.tar", "C:\\t\\deeper", *t, refused, failed), 0);
  // These five are turned down by the plan. `l/x` and `h` pass it and are refused later by the
  // writer, which reports them through the hook.
  EXPECT_EQ(refused.size(), 5u);  // ../x, /etc/..., a/../../../x, dev, fifo
  std::set<int> codes;
  for (const LibExtractReport& r : failed) codes.insert(r.code);
  // Exactly these two codes must occur: the first for `l/x`, the second for `h`, whose target is
  // not a member of the archive.
  EXPECT_EQ(codes, (std::set<int>{kLibRefusedThroughLink, kLibRefusedHardLink}));

  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists("/etc/pdk_hostile_x"));
  // Where the climbing names would land from c/t/deeper: "../x" at c/t/x, and "a/../../../x" at
  // c/x, since its first ".." only undoes "a".
  EXPECT_FALSE(box.Exists("c/t/x"));
  EXPECT_FALSE(box.Exists("c/x"));
  EXPECT_FALSE(box.Exists("x"));
  const std::string target = box.Path("c/t/deeper");
  EXPECT_TRUE(fs::is_symlink(target + "/l"));
  EXPECT_EQ(fs::read_symlink(target + "/l"), outside);
  // symlink_status does not follow links, so even a dangling link left under this name would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/h")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/dev")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/fifo")));
  struct stat s {};
  ASSERT_EQ(stat((target + "/su").c_str(), &s), 0);
  // The archive says 04755; the set-user-id bit must be gone while the ordinary permissions stay.
  // The mask 07777 keeps the special bits in the comparison.
  EXPECT_EQ(s.st_mode & 07777, 0755u);
  // On disk the names keep their raw bytes; the escaped form is for display only.
  EXPECT_EQ(ReadHostFile(target + "/" + escape), "escape");
  EXPECT_EQ(ReadHostFile(target + "/" + badUtf8), "not utf-8");
  // A hard link to a member of the same run is made.
  struct stat a {
  }, b{};
  ASSERT_EQ(stat((target + "/ok").c_str(), &a), 0);
  ASSERT_EQ(stat((target + "/okl").c_str(), &b), 0);
  // Equal inode numbers prove a real hard link; a copy with the same contents would have its own.
  EXPECT_EQ(a.st_ino, b.st_ino);
}

// Both archives have a sound first header and then run out of data. The random bytes hardly
// compress, so cutting the gzip file at 100000 falls about halfway through the 200000 bytes of its
// member.
TEST(LibArchive, LyingSizesAndTruncationEndWithoutAHang) {
  Sandbox box;
  box.MakeDir("c/t");
  // A member that says 10 MB and holds 512 bytes, then nothing.
  box.MakeDir("c/src");
  box.WriteFile("c/lie.tar", TarHeader("big", '0', 10 << 20) + std::string(512, 'b'));
  // A gzip stream cut short inside its member's data.
  Shell(box.Path("c"),
        "head -c 200000 /dev/urandom > src/f && tar -czf whole.tgz -C src f && head -c 100000 "
        "whole.tgz > cut.tgz");
  std::unique_ptr<System> sys = box.MakeSystem();
  for (const char* file : {"C:\\lie.tar", "C:\\cut.tgz"}) {
    SCOPED_TRACE(file);
    LibArchiveListing read;
    const int rc = ListLibArchive(*sys, file, "", read);
    // Either result will do for a listing, which may or may not notice the missing data, but the
    // one member has to be listed. Extraction below needs the data and has to report damage.
    EXPECT_TRUE(rc == kLibArchiveDamaged || rc == 0) << rc;
    ASSERT_EQ(read.entries.size(), 1u);
    LibExtractHooks hooks;
    EXPECT_EQ(ExtractLibArchive(*sys, file, "C:\\t", {{.index = 0, .parts = {"out"}}}, hooks),
              kLibArchiveDamaged);
    // A member cut short leaves no file that claims to be it.
    EXPECT_FALSE(box.Exists("c/t/out"));
  }
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

TEST(LibArchive, AStopEndsTheListingAndTheExtractionBetweenMembers) {
  Sandbox box;
  box.MakeDir("c/src");
  box.MakeDir("c/t");
  Shell(box.Path("c/src"), "seq -f 'f%04g' 2000 | xargs touch && tar -czf ../many.tgz .");
  std::unique_ptr<System> sys = box.MakeSystem();
  LibArchiveListing read;
  int polls = 0;
  EXPECT_EQ(ListLibArchive(*sys, "C:\\many.tgz", "", read,
                           [&](uint64_t done, uint64_t total) {
                             EXPECT_LE(done, total);
                             // Returning true asks for a stop, here on the second call, so the
                             // first call also shows that false lets the listing go on.
                             return ++polls == 2;
                           }),
            kLibArchiveStopped);
  EXPECT_LT(read.entries.size(), 2000u);
  ASSERT_EQ(ListLibArchive(*sys, "C:\\many.tgz", "", read), 0);
  const std::shared_ptr<ArchiveTree> t = BuildArchiveTree(read);
  std::vector<int> all;
  for (int at : t->children.at("")) MembersBelow(*t, t->Key(at), all);
  std::vector<LibExtractItem> items;
  std::vector<std::string> refused;
  PlanTreeExtraction(*t, all, 0, items, refused);
  // The tar also stores "." itself, but the plan must contain just the 2000 files.
  ASSERT_EQ(items.size(), 2000u);
  int asked = 0;
  LibExtractHooks hooks;
  // Answers false three times and true from the fourth call on. As exactly three files must exist
  // afterwards, the hook has to be asked once before each member; polling more often would make
  // this count fail.
  hooks.cancelled = [&] { return ++asked > 3; };
  EXPECT_EQ(ExtractLibArchive(*sys, "C:\\many.tgz", "C:\\t", items, hooks), kLibArchiveStopped);
  EXPECT_EQ(std::distance(fs::directory_iterator(box.Path("c/t")), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

// RAR archives written byte by byte, members stored: no free tool writes
// RAR. The CRC-32 is zlib's.
uint32_t Crc32(std::string_view data) {
  // The usual reflected CRC-32, one bit at a time: the register starts as all ones and is inverted
  // at the end, so empty input gives 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) {
    crc ^= ch;
    // 0u - (crc & 1u) is a mask: all ones when the low bit is set, so the polynomial is mixed in,
    // and 0 otherwise, so the step is only a shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Little-endian, low byte first: Le(13, 2) gives 0D 00. Higher bytes that do not fit are dropped.
// `bytes` must not exceed 8, as a shift by 64 is undefined.
std::string Le(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// Seven bits to a byte, lowest group first, with the top bit set while more follow: 5000 = 39 *
// 128 + 8 becomes 88 27. The loop runs at least once, so 0 still yields one byte.
std::string Vint(uint64_t v) {
  std::string out;
  do {
    const uint8_t low = v & 0x7F;
    v >>= 7;
    out += static_cast<char>(low | (v != 0 ? 0x80 : 0));
  } while (v != 0);
  return out;
}

// A RAR 5 header block: CRC, size, then `body` (type, flags and the rest).
std::string Rar5Block(const std::string& body) {
  // The size counts the body alone, but the CRC covers the size field as well. The main header's
  // three-byte body therefore gives 03 01 00 00 as the bytes to sum.
  const std::string sized = Vint(body.size()) + body;
  return Le(Crc32(sized), 4) + sized;
}

std::string Rar5(const std::vector<std::pair<std::string, std::string>>& files) {
  // The length is given because the signature ends in a NUL, which would be lost if the literal
  // were taken as a C string.
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  out += Rar5Block(Vint(1) + Vint(0) + Vint(0));  // main header, no archive flags
  for (const auto& [name, data] : files) {
    std::string body = Vint(2) + Vint(0x02) + Vint(data.size());  // file, with data
    // Mode bits without a file type, as some writers store them: a file.
    body += Vint(0x02 | 0x04) + Vint(data.size()) + Vint(0644);  // mtime and CRC present
    // These two fields are here because of the flags 0x02 and 0x04 above, and must come in this
    // order.
    body += Le(1000000000, 4) + Le(Crc32(data), 4);
    body += Vint(0) + Vint(1) + Vint(name.size()) + name;  // stored, Unix
    // Member data follows the block and is counted in neither its size nor its CRC; the header
    // carries a separate CRC for the data.
    out += Rar5Block(body) + data;
  }
  out += Rar5Block(Vint(5) + Vint(0) + Vint(0));  // end of archive
  return out;
}

// A RAR 4 block: the low half of the CRC-32 of everything after it.
std::string Rar4Block(const std::string& afterCrc) {
  return Le(Crc32(afterCrc) & 0xFFFF, 2) + afterCrc;
}

std::string Rar4(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out("Rar!\x1a\x07\x00", 7);
  // The size field counts the whole block, CRC included: 2 + 1 + 2 + 2 = 7 bytes common to every
  // block, plus 2 + 4 reserved, makes 13.
  out += Rar4Block(std::string("\x73", 1) + Le(0, 2) + Le(13, 2) + Le(0, 2) + Le(0, 4));
  for (const auto& [name, data] : files) {
    // The fixed fields add up to 32 bytes with the CRC that Rar4Block puts in front, so "top.txt"
    // gives 39. Flag 0x8000 says that data follows the block.
    std::string h = std::string("\x74", 1) + Le(0x8000, 2) + Le(32 + name.size(), 2);
    // Packed and unpacked size are equal because the data is stored as it is.
    h += Le(data.size(), 4) + Le(data.size(), 4) + std::string("\x03", 1);     // Unix
    h += Le(Crc32(data), 4) + Le(0x2E6A5000, 4) + std::string("\x14\x30", 2);  // v2.0, stored
    h += Le(name.size(), 2) + Le(0100644, 4) + name;
    out += Rar4Block(h) + data;
  }
  // An end block has only the 7 common bytes.
  out += Rar4Block(std::string("\x7b", 1) + Le(0x4000, 2) + Le(7, 2));
  return out;
}

TEST(LibArchive, RarFourAndFiveFixturesListAndExtract) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"top.txt", "top of the rar\n"}, {"dir/inner.bin", std::string(5000, '\x07')}};
  Sandbox box;
  box.WriteFile("c/a4.rar", Rar4(files));
  box.WriteFile("c/a5.rar", Rar5(files));
  std::unique_ptr<System> sys = box.MakeSystem();
  for (const char* name : {"a4.rar", "a5.rar"}) {
    SCOPED_TRACE(name);
    LibArchiveListing read;
    ASSERT_EQ(ListLibArchive(*sys, std::string("C:\\") + name, "", read), 0) << read.error;
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_NE(read.format.find("RAR"), std::string::npos) << read.format;
    const std::string listed = Shell(box.Path("c"), std::string("bsdtar -tf ") + name);
    // bsdtar reads the handmade archive too, so a mistake in the builders shows up apart from one
    // in the code under test.
    EXPECT_EQ(NameSet(listed), (std::set<std::string>{"top.txt", "dir/inner.bin"}));
    const std::shared_ptr<ArchiveTree> t = BuildArchiveTree(read);
    // No member is stored for "dir"; the tree has to add it from the path of dir/inner.bin.
    EXPECT_TRUE(t->byKey.contains("dir"));  // implied
    const std::string target = std::string("c/") + name + ".out";
    box.MakeDir(target);
    std::vector<std::string> refused;
    std::vector<LibExtractReport> failed;
    EXPECT_EQ(ExtractAll(*sys, std::string("C:\\") + name, std::string("C:\\") + name + ".out", *t,
                         refused, failed),
              0);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(refused.empty());
    for (const auto& [member, data] : files) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing 5000 raw bytes.
      EXPECT_TRUE(box.ReadFile(target + "/" + member) == data) << member;
    }
  }
}

// A 7z archive of three files whose header is rewritten to declare
// `count` files; its CRCs are made right again, so the reader believes it.
std::string SevenZipDeclaring(const std::string& made, uint64_t count) {
  // A 7z file starts with 32 bytes: signature and version, at 8 a CRC of the 20 bytes from 12 on,
  // and in those 20 the offset, size and CRC of the header at the end. The offset counts from byte
  // 32.
  std::string d = made;
  auto u64 = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + i]);
    return v;
  };
  const uint64_t offset = u64(12);
  const uint64_t size = u64(20);
  std::string header = d.substr(32 + offset, size);
  // 05 opens the list of files and 03 is their count, so the archive passed in must hold exactly
  // three files and an uncompressed header. When the pair is missing, the result is empty.
  const size_t files = header.find(std::string("\x05\x03", 2));
  if (files == std::string::npos) return {};
  // A first byte of ff means that eight more bytes hold the number. One byte becomes nine and the
  // header grows by 8, so its size has to be written again along with its CRC.
  header.replace(files + 1, 1, std::string("\xff", 1) + Le(count, 8));
  d = d.substr(0, 32 + offset) + header;
  std::string start = Le(offset, 8) + Le(header.size(), 8) + Le(Crc32(header), 4);
  d.replace(12, 20, start);
  // This CRC comes last because it covers the new size and the new header CRC.
  d.replace(8, 4, Le(Crc32(start), 4));
  return d;
}

TEST(LibArchive, ASevenZipWithAHugeDeclaredCountEndsQuickly) {
  Sandbox box;
  box.MakeDir("c/s");
  const std::string c = box.Path("c");
  // `-mhc=off` leaves the header uncompressed, which SevenZipDeclaring needs to find the count in
  // it.
  Shell(c,
        "cd s && echo a > a && echo b > b && echo c > c && 7z a -bd -mhc=off -mx=0 ../h.7z a b c");
  const std::string made = box.ReadFile("c/h.7z");
  std::unique_ptr<System> sys = box.MakeSystem();
  LibArchiveListing honest;
  ASSERT_EQ(ListLibArchive(*sys, "C:\\h.7z", "", honest), 0);
  ASSERT_EQ(honest.entries.size(), 3u);
  // The rewriting itself keeps a readable archive: declaring the true count
  // in the long form lists the three files.
  box.WriteFile("c/same.7z", SevenZipDeclaring(made, 3));
  ASSERT_EQ(ListLibArchive(*sys, "C:\\same.7z", "", honest), 0);
  ASSERT_EQ(honest.entries.size(), 3u);
  // The counts run from one a reader might still try to allocate for, through 2^40, up to 2^64 -
  // 1, where adding to it or multiplying it would wrap around.
  for (uint64_t count : {uint64_t{99999999}, uint64_t{1} << 40, ~uint64_t{0}}) {
    SCOPED_TRACE(count);
    const std::string hostile = SevenZipDeclaring(made, count);
    // Catches the empty result of a failed rewrite, which would otherwise be refused for the wrong
    // reason and pass.
    ASSERT_FALSE(hostile.empty());
    box.WriteFile("c/huge.7z", hostile);
    // The clock starts after the file is written, so the five seconds apply to the listing.
    const auto t0 = std::chrono::steady_clock::now();
    LibArchiveListing read;
    const int rc = ListLibArchive(*sys, "C:\\huge.7z", "", read);
    EXPECT_TRUE(rc == kLibArchiveNotAnArchive || rc == kLibArchiveDamaged) << rc;
    EXPECT_LE(read.entries.size(), 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  }
}

}  // namespace
}  // namespace pdk
