/*
 * Loads small and very large files from a sandbox through LoadEditFile and checks the lines, the
 * split flag and the bytes the document would write. Most tests go the same way: LoadBytes puts
 * the content in a file and reads it, an edit may change the document in memory, and Written
 * collects what Write gives, so the result is compared without saving a file. OutputSize is often
 * checked beside it, because SaveEditFile announces that size before it writes. The failure and
 * size tests call LoadEditFile themselves to inject faults, limits and stops. The last tests lay
 * out single lines in cells and need no file for it.
 */
#include "viewedit/editor_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/default_files.h"
#include "platform/host_path.h"
#include "testsupport/sandbox.h"

namespace pdk {
namespace {

// The result code starts at -1, so a load that never ran cannot pass for one that returned 0.
struct Loaded {
  int rc = -1;
  bool split = false;
  EditDocument doc;
  // Asks for each line's text, which makes the document build it from the bytes it was read from.
  // Written needs no such call first, so the tests can also write lines whose text was never asked
  // for.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (size_t i = 0; i < doc.Count(); ++i) texts.push_back(doc.Text(i));
    return texts;
  }
  // The sink returns true every time, so Write runs to the end and the string holds the whole
  // output.
  std::string Written(bool empty = false) const {
    std::string out;
    doc.Write(
        [&](std::string_view piece) {
          out += piece;
          return true;
        },
        empty);
    return out;
  }
};

// The sandbox and the system end with this call. The document keeps the file's bytes itself, so
// later calls to Text and Write do not need the file.
Loaded LoadBytes(std::string_view content) {
  Sandbox box;
  box.WriteFile("c/f.txt", content);
  auto sys = box.MakeSystem();
  Loaded l;
  l.rc = LoadEditFile(*sys, "f.txt", l.doc, l.split);
  return l;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The three UTF-8 bytes of the euro sign as program text: CP437 lacks the character, so each byte
// becomes 0x7F and two hex digits, nine columns in all. The literal is broken after each \x7F
// because the hex digits that follow would otherwise be read as part of the same escape.
constexpr std::string_view kEuroShown =
    "\x7F"
    "E2\x7F"
    "82\x7F"
    "AC";

// The split cases sit around the limit of 256 columns: 600 letters give 256 + 256 + 88, 32 tabs of
// eight columns fill one line exactly and the 33rd starts another, and 28 euro signs take 252
// columns where a 29th would need 261.
TEST(EditorFile, LinesKeepTheirTabsLongLinesSplitAndUtf8IsInProgramText) {
  const std::string a600(600, 'a');
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
    bool split;
  } cases[] = {
      {"empty file", "", {""}, false},
      {"LF ends the last line", "a\nb\n", {"a", "b"}, false},
      {"CR LF, no end at the last line", "a\r\nb", {"a", "b"}, false},
      {"CR alone and an empty line", "a\rb\r\n\n", {"a", "b", ""}, false},
      {"tabs stay tabs", "x\ty\t\tz", {"x\ty\t\tz"}, false},
      {"600 characters",
       a600,
       {a600.substr(0, 256), a600.substr(0, 256), a600.substr(0, 88)},
       true},
      {"not UTF-8: byte for byte", "\x84\xE1\x01", {"\x84\xE1\x01"}, false},
      {"UTF-8: CP437 letters and escapes",
       "\xC3\xA4\xE2\x82\xAC",
       {"\x84\x7F"
        "E2\x7F"
        "82\x7F"
        "AC"},
       false},
      {"UTF-8 byte-order mark hidden", "\xEF\xBB\xBFhi\n", {"hi"}, false},
      // Fewer than 256 bytes that show as more than 256 characters.
      {"33 tabs", std::string(33, '\t'), {std::string(32, '\t'), "\t"}, true},
      {"30 escaped characters",
       Repeat("\xE2\x82\xAC", 30) + "\n",
       {Repeat(kEuroShown, 28), Repeat(kEuroShown, 2)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded l = LoadBytes(c.content);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.Texts(), c.lines);
    EXPECT_EQ(l.split, c.split);
  }
}

TEST(EditorFile, AnUnchangedDocumentIsWrittenBackByteForByte) {
  // Pieces of a split line meet inside a tab's blanks and beside escapes.
  const std::string tabbed = Repeat("abcdefg\t", 40);
  // Each repeat shows ten columns, one for the x and nine for the escaped character. After 25
  // repeats and one more x the piece stands at 251, so the next character does not fit and the cut
  // falls between an x and its escapes.
  const std::string escapes = Repeat("x\xE4\xB8\xAD", 100);
  // The 910 lines of nine bytes make 8190 bytes; with the y, the CR is byte 8192, where a first
  // read of 8192 bytes ends.
  const std::string crlfAcrossChunk = Repeat("1234567\r\n", 910) + "y\r\nz\r\n";
  const char* contents[] = {
      "",
      "one\ttab  \ntrailing blanks   \n\tlast line without end  ",
      "dos\r\nlines\r\n\r\n",
      "mixed\rends\n\r\nhere",
      "\xEF\xBB\xBF"
      "bom\n",
      "cp437 \x84\x94\x81 \xB3\xC4 and NUL \0 byte\n",
  };
  std::vector<std::string> all(std::begin(contents), std::end(contents));
  // The length is given because a string built from the bare literal would end at the NUL: 3 + 1 +
  // 6 + 1 = 11 bytes.
  all.push_back(std::string("nul\0inside\n", 11));
  all.push_back(tabbed + "\n" + tabbed);
  all.push_back(escapes + "\n");
  all.push_back(crlfAcrossChunk);
  // Without a line end, this one line becomes 79 pieces: 78 full ones and a last one of 32
  // columns.
  all.push_back(std::string(20000, 'n'));
  for (const std::string& content : all) {
    SCOPED_TRACE(content.substr(0, 40));
    const Loaded l = LoadBytes(content);
    ASSERT_EQ(l.rc, 0);
    EXPECT_EQ(l.Written(), content);
    // SaveEditFile passes OutputSize to the open before Write runs, so the two must agree to the
    // byte.
    EXPECT_EQ(l.doc.OutputSize(false), content.size());
  }
}

// Long runs of unchanged lines go out as spans of the file itself, in
// order with the changed lines and the byte-order mark between them.
TEST(EditorFile, ALargeFileIsWrittenBackAroundItsChangedLines) {
  std::string head;
  std::string tail;
  for (int i = 0; i < 12000; ++i) head += "line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 12000; ++i) tail += "\tmore " + std::to_string(i) + "\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  Loaded l = LoadBytes(bom + head + "middle\r\n" + tail);
  ASSERT_EQ(l.rc, 0);
  ASSERT_EQ(l.doc.Count(), 24001u);
  EXPECT_EQ(l.Written(), bom + head + "middle\r\n" + tail);
  // The change comes before the insertion, while 12000 is still the index of the middle line;
  // afterwards each index is one higher.
  l.doc.SetText(12000, "changed");
  l.doc.Insert(0, "first");
  // The new first line goes behind the byte-order mark, not before it, and gets CR LF because that
  // is the file's first line end.
  EXPECT_EQ(l.Written(), bom + "first\r\n" + head + "changed\r\n" + tail);
  EXPECT_EQ(l.doc.OutputSize(false), l.Written().size());
  // The first tail line moved from 12001 to 12002; its text must still come from its own place in
  // the file.
  EXPECT_EQ(l.doc.Text(12002), "\tmore 0");
}

TEST(EditorFile, CrLfAcrossAChunkBoundaryIsOneLineEnd) {
  // The CR of line 911 is the chunk's last byte, its LF the next chunk's first.
  const Loaded l = LoadBytes(Repeat("1234567\r\n", 910) + "y\r\nz\r\n");
  // Taking the CR and the LF for two line ends would add an empty line and make the count 913.
  ASSERT_EQ(l.doc.Count(), 912u);
  EXPECT_EQ(l.doc.Text(910), "y");
  EXPECT_EQ(l.doc.Text(911), "z");
  EXPECT_EQ(l.doc.At(910).end, LineEnd::kCrLf);
}

TEST(EditorFile, ChangedAndNewLinesAreWrittenAsShownWithTheFilesLineEnd) {
  struct Case {
    const char* what;
    std::string content;
    // Positions count bytes of program text, not of the file. In the tabbed UTF-8 line each
    // accented letter is one CP437 byte, so Split at 4 falls behind the tab, g, r and the first of
    // them, though that is byte 5 of the file.
    std::function<void(EditDocument&)> edit;
    std::string expected;
  } cases[] = {
      {"changed LF line keeps its tabs, loses trailing blanks", "a\tb  \nkeep\t \n",
       [](EditDocument& d) { d.SetText(0, "\ta\tbc   "); }, "\ta\tbc\nkeep\t \n"},
      {"CR LF file", "x\r\ny\r\n", [](EditDocument& d) { d.Insert(1, "new"); },
       "x\r\nnew\r\ny\r\n"},
      {"changed last line keeps lacking an end", "a\nb", [](EditDocument& d) { d.SetText(1, "c"); },
       "a\nc"},
      {"line added after a last line without end", "a\nb",
       [](EditDocument& d) { d.Insert(2, "c"); }, "a\nb\nc"},
      {"last line without end deleted", "a\nb", [](EditDocument& d) { d.Erase(1); }, "a"},
      {"same text with trailing blanks stays as read", "a\t\n",
       [](EditDocument& d) { d.SetText(0, "a\t   "); }, "a\t\n"},
      {"a line end typed in a tabbed UTF-8 line", "\tgr\xC3\xBC\xC3\x9F\te",
       [](EditDocument& d) { d.Split(0, 4); }, "\tgr\xC3\xBC\n\xC3\x9F\te"},
      {"UTF-8 written back as UTF-8", "\xC3\xA4 \xE4\xB8\xAD\n",
       [](EditDocument& d) { d.SetText(0, d.Text(0) + "\x94"); },
       "\xC3\xA4 \xE4\xB8\xAD\xC3\xB6\n"},
      {"file without line ends: LF", "", [](EditDocument& d) { d.Insert(1, "b"); }, "\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l = LoadBytes(c.content);
    c.edit(l.doc);
    EXPECT_EQ(l.Written(), c.expected);
    EXPECT_EQ(l.doc.OutputSize(false), c.expected.size());
  }
}

// The pieces a long line was loaded as are one line again on a save,
// changed or not; only a line end the user puts in splits it.
TEST(EditorFile, PiecesOfALongLineAreOneLineAgainChangedOrNot) {
  const std::string a(256, 'a');
  const std::string b(256, 'b');
  const std::string c(96, 'c');
  struct Case {
    const char* what;
    // Edits act on the pieces by index: 0 and 1 hold 256 columns each, 2 holds 96. Splitting piece
    // 1 at byte 0 leaves an empty piece that still continues piece 0, so the line end is written
    // right after the a's and no empty line appears.
    std::function<void(EditDocument&)> edit;
    std::string expected;
  } cases[] = {
      {"unchanged", [](EditDocument&) {}, a + b + c + "\n"},
      {"a change in the third piece", [&](EditDocument& d) { d.SetText(2, "Z" + c); },
       a + b + "Z" + c + "\n"},
      {"a change in the first piece, trailing blanks kept inside the line",
       [&](EditDocument& d) { d.SetText(0, "A  "); }, "A  " + b + c + "\n"},
      {"a line end typed in the second piece", [](EditDocument& d) { d.Split(1, 10); },
       a + b.substr(0, 10) + "\n" + b.substr(10) + c + "\n"},
      {"Enter in column 1 of the second piece", [](EditDocument& d) { d.Split(1, 0); },
       a + "\n" + b + c + "\n"},
      {"a new line between two pieces is a line of its own",
       [](EditDocument& d) { d.Insert(1, "new"); }, a + "\nnew\n" + b + c + "\n"},
      {"the first piece deleted", [](EditDocument& d) { d.Erase(0); }, b + c + "\n"},
      {"the last piece deleted", [](EditDocument& d) { d.Erase(2); }, a + b + "\n"},
      {"a short piece joined with the next",
       [&](EditDocument& d) {
         // Piece 0 must be short first, or nothing could be joined to it. The x leaves room for
         // 255 of the 256 b's; the last b stays as the next piece, still continuing the line, so
         // the output has no break there.
         d.SetText(0, "x");
         d.Join(0, 2);
       },
       "x" + b + c + "\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Loaded l = LoadBytes(a + b + c + "\n");
    // The edits use indexes up to 2, so three pieces are a precondition for running them.
    ASSERT_EQ(l.doc.Count(), 3u);
    ASSERT_TRUE(l.split);
    k.edit(l.doc);
    EXPECT_EQ(l.Written(), k.expected);
    EXPECT_EQ(l.doc.OutputSize(false), k.expected.size());
  }
  // The pieces of a tabbed line hold 256 columns each, a tab's counted from
  // the piece's start; a change keeps every tab.
  const std::string tabbed = Repeat("abcdefg\t", 40);
  // The 40 repeats show 320 columns: 32 repeats fill the first piece, and the other eight with the
  // x make a second one of 65.
  Loaded t = LoadBytes(tabbed + "x\n");
  ASSERT_EQ(t.doc.Count(), 2u);
  EXPECT_EQ(t.doc.Text(0), Repeat("abcdefg\t", 32));
  t.doc.SetText(1, t.doc.Text(1) + "!");
  EXPECT_EQ(t.Written(), tabbed + "x!\n");
}

TEST(EditorFile, AJoinTakesWhatFitsAndKeepsTheRestAsTheNextLine) {
  const std::string first(200, 'f');
  const std::string second = std::string(150, 's') + std::string(50, 't');
  Loaded l = LoadBytes(first + "\n" + second + "\n");
  // Column 201 is just behind the 200 letters, so no blanks are added and 56 columns are free; the
  // other 144 characters remain on the next line.
  l.doc.Join(0, 201);
  ASSERT_EQ(l.doc.Count(), 2u);
  EXPECT_EQ(l.doc.Text(0), first + second.substr(0, 56));
  EXPECT_EQ(l.doc.Text(1), second.substr(56));
  EXPECT_EQ(l.Written(), first + second.substr(0, 56) + "\n" + second.substr(56) + "\n");
  // Joined after the text with blanks up to the cursor; all of it fits.
  Loaded s = LoadBytes("abc\ndef\n");
  // Column 6 keeps five columns in front of the joined text: abc and two blanks.
  s.doc.Join(0, 6);
  EXPECT_EQ(s.Written(), "abc  def\n");
  // In a UTF-8 file the cut never splits the escape of one character.
  Loaded u = LoadBytes(std::string(250, 'u') + "\n" + "abcde\xE4\xB8\xAD" + "z\n");
  // The five letters bring the line to 255 columns. One column is left, too few even for the first
  // escape of the next character, so all nine columns of it stay below together with the z.
  u.doc.Join(0, 251);
  EXPECT_EQ(u.Written(), std::string(250, 'u') +
                             "abcde\n\xE4\xB8\xAD"
                             "z\n");
}

TEST(EditorFile, OpenAndReadFailuresAreReported) {
  Sandbox box;
  auto sys = box.MakeSystem();
  Loaded l;
  EXPECT_EQ(LoadEditFile(*sys, "missing.txt", l.doc, l.split), kErrorFileNotFound);
  // At 20000 bytes the file is larger than the first read of 8192, so there is a later read that
  // can fail after some bytes have arrived.
  box.WriteFile("c/f.txt", std::string(20000, 'x'));
  // A read that fails part-way gives no document: saving it would cut the file.
  sys->SetFaultHook({FaultPlan(FileCall::kRead, 2, kErrorHostBase + 5, "C:\\f.txt")});
  EXPECT_EQ(LoadEditFile(*sys, "f.txt", l.doc, l.split), kErrorHostBase + 5);
}

TEST(EditorFile, AFileIsReadToItsEndAndOneTooLargeIsRefusedBeforeReading) {
  Sandbox box;
  auto sys = box.MakeSystem("C=c,P=/proc");
  // Files of /proc say they hold nothing.
  Loaded p;
  // A reported size of 0 leaves ReadWhole with an empty buffer, so it begins with the small
  // probing read and grows the buffer from what that returns.
  ASSERT_EQ(LoadEditFile(*sys, "P:\\self\\status", p.doc, p.split), 0);
  EXPECT_GT(p.doc.Count(), 5u);
  EXPECT_EQ(p.doc.Text(0).substr(0, 5), "Name:");
  // A sparse file of 4 GiB is refused at once: reading it would take all
  // memory.
  const std::string big = box.Path("c/big.dat");
  box.WriteFile("c/big.dat", "");
  // Growing the file with truncate writes no data, so the test needs no 4 GiB of disk. The size is
  // four times kEditLargestFile, so it is refused however much memory is free.
  ASSERT_EQ(truncate(big.c_str(), off_t{4} << 30), 0);
  Loaded l;
  EditLoadInfo info;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LoadEditFile(*sys, "big.dat", l.doc, l.split, {}, &info), kErrorNotEnoughMemory);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The size is stored before it is compared with the limit, so the caller can name it even for a
  // refused file.
  EXPECT_EQ(info.size, uint64_t{4} << 30);
  EXPECT_LE(info.limit, kEditLargestFile);
  EXPECT_EQ(info.limit, EditableBytes(*sys));
  // The default initialisation file names the ceiling.
  EXPECT_NE(DefaultIniText("vi", "less", "/tmp")
                .find("never one larger than " + std::to_string(kEditLargestFile >> 20) + " MB"),
            std::string::npos);
}

// One line of 32 MB: the load cuts it in one pass (it was quadratic, about
// 15 minutes), and a load asked to stop leaves no document.
TEST(EditorFile, AVeryLongLineLoadsInOnePassAndALoadCanBeStopped) {
  Sandbox box;
  box.WriteFile("c/long.txt", std::string(size_t{32} << 20, 'x'));
  auto sys = box.MakeSystem();
  Loaded l;
  int asked = 0;
  const auto start = std::chrono::steady_clock::now();
  // The callback agrees every time and counts how often it was asked; the second half of the test
  // needs that count.
  ASSERT_EQ(LoadEditFile(*sys, "long.txt", l.doc, l.split, [&] { return ++asked > 0; }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // 32 MB divide evenly into 131072 pieces of 256 columns, so the last piece is full too.
  EXPECT_EQ(l.doc.Count(), (size_t{32} << 20) / 256);
  EXPECT_TRUE(l.split);
  EXPECT_GT(asked, 8);  // while reading and while cutting
  EXPECT_EQ(l.doc.Text(l.doc.Count() - 1), std::string(256, 'x'));
  // Stopping at the first question ends the load inside ReadWhole, before the document is touched;
  // stopping at the next to last one ends it as late as can be tested without depending on the
  // very last question.
  for (int stopAt : {1, asked - 1}) {
    SCOPED_TRACE(stopAt);
    Loaded s;
    int n = 0;
    EXPECT_EQ(LoadEditFile(*sys, "long.txt", s.doc, s.split, [&] { return ++n < stopAt; }),
              kEditLoadStopped);
    // An empty file would give one empty line, so a count of 0 tells a stopped load from a
    // finished one.
    EXPECT_EQ(s.doc.Count(), 0u);
  }
}

}  // namespace
}  // namespace pdk

namespace pdk {
namespace {

TEST(EditorFile, LinesAreLaidOutInCellsByWhatTheScreenShows) {
  struct Case {
    const char* what;
    std::string text;  // program text
    bool utf8;
    DisplayMode mode;
    // The end of a character is not listed, since it must equal the beginning of the next one, or
    // the length of the text for the last.
    std::vector<std::array<uint32_t, 3>> chars;  // begin, column, cells
  };
  // Nine bytes of program text for one character, so what follows it begins at byte 9. On the
  // screen it takes two cells in kUnicode and nine in kLinuxConsole, where its escapes are shown.
  const std::string cjk = HostTextToProgram("\xE6\x97\xA5");  // three escapes
  const Case cases[] = {
      {"a tab stops at the next eighth cell",
       "ab\tc",
       true,
       DisplayMode::kUnicode,
       {{0, 0, 1}, {1, 1, 1}, {2, 2, 6}, {3, 8, 1}}},
      {"a wide character takes two cells, a tab after it counts them",
       cjk + "\tc",
       true,
       DisplayMode::kUnicode,
       {{0, 0, 2}, {9, 2, 6}, {10, 8, 1}}},
      {"a mark joins its base",
       "e" + HostTextToProgram("\xCC\x81") + "x",
       true,
       DisplayMode::kUnicode,
       {{0, 0, 1}, {7, 1, 1}}},
      {"an escape of a byte that is no UTF-8 is three cells",
       "\x7F"
       "FFa",
       true,
       DisplayMode::kUnicode,
       {{0, 0, 3}, {3, 3, 1}}},
      {"the Linux console shows the wide one as its escapes",
       cjk,
       true,
       DisplayMode::kLinuxConsole,
       {{0, 0, 3}, {3, 3, 3}, {6, 6, 3}}},
      {"a file that is not UTF-8 is a cell a byte",
       "\x7F"
       "E6\t",
       false,
       DisplayMode::kUnicode,
       {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 5}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<EditChar> chars = LayOutLine(k.text, k.utf8, k.mode);
    ASSERT_EQ(chars.size(), k.chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
      EXPECT_EQ(chars[i].begin, k.chars[i][0]) << i;
      EXPECT_EQ(chars[i].column, k.chars[i][1]) << i;
      EXPECT_EQ(chars[i].cells, k.chars[i][2]) << i;
      // Together these checks prove that the characters cover the text without gaps or overlaps,
      // so stepping or deleting by them misses no byte.
      EXPECT_EQ(chars[i].end, i + 1 < chars.size() ? chars[i + 1].begin : k.text.size()) << i;
    }
    // Every case has at least one character, which back() needs. The line's width is the last
    // one's column plus its cells: in the first case 8 + 1 = 9.
    const auto& back = k.chars.back();
    EXPECT_EQ(LineCells(k.text, k.utf8, k.mode), back[1] + back[2]);
  }
}

TEST(EditorFile, AJoinAtTheLimitNeverSplitsAGrapheme) {
  // "e" and its combining mark take 1 + 6 columns of the line's 256: with
  // 250 before it, only the "e" would fit, so neither goes.
  Loaded u = LoadBytes(std::string(250, 'u') + "\n" + "e\xCC\x81z\n");
  // 250 + 1 + 6 = 257, one column too many, so the whole grapheme and the z behind it stay on the
  // second line and the output equals the file as loaded.
  u.doc.Join(0, 251);
  EXPECT_EQ(u.Written(), std::string(250, 'u') + "\ne\xCC\x81z\n");
}

}  // namespace
}  // namespace pdk
