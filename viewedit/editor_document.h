// The editor's document: the lines of one text file as they are shown and
// edited (program text, at most 256 characters each), each remembering the
// bytes it was read from, so that a save writes every line the user did not
// change exactly as it was. Pure: the editor screen edits it, the editor's
// file routines fill it from a file and write it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// A line holds at most this many characters.
inline constexpr size_t kEditLineWidth = 256;

// How a line of the file ended. kPiece: the line went on in the next line
// of the document (a long line split on loading).
enum class LineEnd : uint8_t { kNone, kLf, kCrLf, kCr, kPiece };

// The bytes of a line end (empty for kNone and kPiece).
std::string_view LineEndBytes(LineEnd end);

class EditDocument {
 public:
  // One document line. A line read from the file keeps the span of the file
  // it came from and its own line end; `fromFile` is cleared when its text
  // is changed, and a new line never has it. A line read from the file gets
  // its shown text only when it is first asked for, so that a large file
  // costs one buffer and no text per line until it is shown.
  struct Line {
    // What the line shows (read it through Text); empty until then.
    mutable std::unique_ptr<std::string> text;
    uint64_t originOffset = 0;
    uint32_t originLength = 0;  // a piece of at most 256 characters
    LineEnd end = LineEnd::kNone;
    bool fromFile = false;
  };

  // Builds the document from the whole file `source`. CR LF, LF and CR end
  // a line; an empty file is one empty line, and the last line has kNone
  // unless the file ends with a line end. A file that is valid UTF-8 is
  // shown in program text (characters CP437 lacks as escapes); any other
  // file byte for byte. Tabs are expanded and a line longer than 256
  // characters becomes several. Returns true when a line had to be split.
  bool Load(std::string source);

  size_t Count() const { return lines_.size(); }
  const std::string& Text(size_t index) const {
    const Line& line = lines_[index];
    if (!line.text) Show(line);
    return *line.text;
  }
  const Line& At(size_t index) const { return lines_[index]; }
  bool IsUtf8() const { return utf8_; }
  // The line end changed and new lines get: the file's first line end, LF
  // when it has none.
  LineEnd NewLineEnd() const { return newLineEnd_; }

  // Stores `text` (trailing blanks dropped, cut to 256) as line `index`;
  // false, with the line kept as it was read, when it shows the same.
  bool SetText(size_t index, std::string_view text);
  // A new line before `index` (Count() appends).
  void Insert(size_t index, std::string_view text);
  void Erase(size_t index);
  // Puts the next line's text behind the first `column` - 1 characters of
  // line `index` (blanks filling up to there), as much of it as fits in 256
  // characters; what does not fit stays as the next line, else the next
  // line goes. Nothing happens without a next line.
  void Join(size_t index, size_t column);

  // The bytes a save writes: unchanged lines as they were read, with their
  // own ends; changed and new lines as shown, trailing blanks removed, in
  // the file's encoding and with NewLineEnd(). `empty` writes nothing (the
  // document counts as empty). `sink` takes pieces in order and returns
  // false to stop; Write returns false when it did.
  bool Write(const std::function<bool(std::string_view)>& sink, bool empty) const;
  // The number of bytes Write gives.
  uint64_t OutputSize(bool empty) const;

 private:
  // Adds the file's line of bytes [begin, stop) that ended with `end`;
  // true when it had to be split.
  bool AddSourceLine(size_t begin, size_t stop, LineEnd end);
  // Fills in the shown text of a line read from the file.
  void Show(const Line& line) const;
  void AppendLineBytes(std::string& out, size_t index) const;
  LineEnd EndWritten(size_t index) const;

  std::string source_;
  std::vector<Line> lines_;
  bool utf8_ = false;
  std::string bom_;
  LineEnd newLineEnd_ = LineEnd::kLf;
};

}  // namespace pdk
