// The editor's document: the lines of one text file as they are edited
// (program text with its tabs, at most 256 columns shown each), each
// remembering the bytes it was read from, so that a save writes every line
// the user did not change exactly as it was. A line of the file too long for
// one document line is held as pieces, each after the first continuing the
// one before it, and a save makes them one line again. Pure: the editor
// screen edits it, the editor's file routines fill it from a file and write
// it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/display_text.h"

namespace pdk {

// A line shows at most this many columns.
inline constexpr size_t kEditLineWidth = 256;
// Tabs stop at every eighth column of a document line.
inline constexpr size_t kEditTabWidth = 8;

// How a line of the file ended.
enum class LineEnd : uint8_t { kNone, kLf, kCrLf, kCr };

// The bytes of a line end (empty for kNone).
std::string_view LineEndBytes(LineEnd end);

// What a document line shows: each tab as the blanks up to the next tab
// stop, every other byte as its glyph (an escape as its three).
std::string ExpandTabs(std::string_view text);
// The number of columns `text` shows.
size_t ShownWidth(std::string_view text);

// One character of a line as the editor steps over it, deletes it and the
// screen shows it: a tab, or in a UTF-8 file what the screen shows as one
// (a grapheme, an escape, a CP437 code), in any other file each byte. It
// is the bytes [begin, end) of the line's text and takes `cells` cells from
// cell `column` (from 0); a tab takes the blanks up to the next tab stop.
struct EditChar {
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t column = 0;
  uint8_t cells = 1;
  bool tab = false;
};
// The characters of a line's program text, in order, as `mode` shows them.
std::vector<EditChar> LayOutLine(std::string_view text, bool utf8, DisplayMode mode);
// The cells a line's program text takes.
size_t LineCells(std::string_view text, bool utf8, DisplayMode mode);

class EditDocument {
 public:
  // One document line. A line read from the file keeps the span of the file
  // it came from and its own line end; `fromFile` is cleared when its text
  // is changed, and a new line never has it. A line read from the file gets
  // its text only when it is first asked for, so that a large file costs
  // one buffer and no text per line until it is shown. Every piece of a
  // long line has the line's end; the line end of a piece that another one
  // continues is not written.
  struct Line {
    // The line's text (read it through Text); empty until then.
    mutable std::unique_ptr<std::string> text;
    uint64_t originOffset = 0;
    uint32_t originLength = 0;
    LineEnd end = LineEnd::kNone;
    // The line end that follows the span in the file (kNone for a piece
    // that another continues there).
    LineEnd sourceEnd = LineEnd::kNone;
    bool fromFile = false;
    // The line goes on from the end of the line before it.
    bool continues = false;
  };

  // Builds the document from the whole file `source`. CR LF, LF and CR end
  // a line; an empty file is one empty line, and the last line has kNone
  // unless the file ends with a line end. A file that is valid UTF-8 is
  // held in program text (characters CP437 lacks as escapes); any other
  // file byte for byte. Tabs stay tabs. A line that shows more than 256
  // columns becomes pieces. Returns true when a line had to be split.
  // `keepGoing` is asked now and then; when it says false the load stops,
  // the document is left empty and Load returns false with `stopped` set.
  bool Load(std::string source, const std::function<bool()>& keepGoing = {},
            bool* stopped = nullptr);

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

  // True when line `index` is not continued by the next one: its line end
  // is written, and its trailing blanks are not.
  bool EndsLine(size_t index) const {
    return index + 1 >= lines_.size() || !lines_[index + 1].continues;
  }

  // Stores `text` (cut to 256 columns) as line `index`; false, with the
  // line kept as it was read, when it would write the same.
  bool SetText(size_t index, std::string_view text);
  // A new line of its own before `index` with the file's line end (a piece
  // after it begins a line); appended behind the last line it takes over
  // that line's end, so a file without a final line end keeps lacking one.
  void Insert(size_t index, std::string_view text);
  // Removes a line; the piece after a line's first piece becomes the first.
  void Erase(size_t index);
  // The line end the user types at byte `at` of line `index`: the text from
  // there becomes a new line below, which is no longer a piece of the line
  // above and takes over the line's end.
  void Split(size_t index, size_t at);
  // Puts the next line's text behind the first `column` - 1 columns of line
  // `index` (blanks filling up to there), as much of it as fits in 256
  // columns; what does not fit stays as the next line, else the next line
  // goes and a piece that continued it continues the joined line. Nothing
  // happens without a next line.
  void Join(size_t index, size_t column);

  // The bytes a save writes: unchanged lines as they were read, with their
  // own ends; changed and new lines as held, trailing blanks removed where
  // a line ends, in the file's encoding; pieces without the end between
  // them. `empty` writes nothing (the document counts as empty). `sink`
  // takes pieces in order and returns false to stop; Write returns false
  // when it did.
  bool Write(const std::function<bool(std::string_view)>& sink, bool empty) const;
  // The number of bytes Write gives.
  uint64_t OutputSize(bool empty) const;

  // ---- Undo and redo. Every change since the load is kept as a step: the
  // lines it replaced and where the cursor stood before and after it.
  struct Cursor {
    size_t line = 0;
    size_t column = 1;
  };
  // Begins a step that changes lines [first, first + count) (and may add or
  // remove lines there): those lines are kept as they are now. Steps undone
  // before are given up.
  void BeginStep(size_t first, size_t count, Cursor before);
  // Ends the step begun with the cursor where it stands; a step that left
  // its lines as they were is dropped, and EndStep returns false.
  bool EndStep(Cursor after);
  // Opens the last step again, so that what follows joins it (a word typed
  // on); false when it was undone or there is none.
  bool ReopenStep();
  // Takes back the last step done (puts forward the last one undone);
  // false when there is none. `at` becomes where the cursor stood before
  // (after) it.
  bool Undo(Cursor& at);
  bool Redo(Cursor& at);
  size_t StepsDone() const { return done_; }
  // The document is as it was loaded or last saved.
  bool Unchanged() const { return clean_ == done_; }
  // The document now holds what the file holds (a save); ForgetClean: no
  // state of it does (the text came from elsewhere).
  void MarkClean() { clean_ = done_; }
  void ForgetClean() { clean_ = kNoStep; }

 private:
  static constexpr size_t kNoStep = static_cast<size_t>(-1);
  // One step. While it is done, `lines` are what lines [first, first +
  // span) of the document replaced; while undone, the other way round.
  struct Step {
    size_t first = 0;
    size_t span = 0;
    size_t countBefore = 0;  // the document's lines when the step began
    std::vector<Line> lines;
    Cursor before;
    Cursor after;
  };
  Line Copy(const Line& line) const;
  bool SameLine(const Line& a, const Line& b) const;
  // Swaps a step's lines with those of the document it covers.
  void Swap(Step& step);

  // Adds the file's line of bytes [begin, stop) that ended with `end`;
  // true when it had to be split.
  bool AddSourceLine(size_t begin, size_t stop, LineEnd end, const std::function<bool()>& keepGoing,
                     bool& stopped);
  // Fills in the text of a line read from the file.
  void Show(const Line& line) const;
  // `text` cut after its last whole character (a grapheme of a UTF-8
  // file) within 256 columns.
  std::string CutToWidth(std::string_view text) const;
  void AppendLineBytes(std::string& out, size_t index) const;
  LineEnd EndWritten(size_t index) const;

  std::string source_;
  std::vector<Line> lines_;
  bool utf8_ = false;
  std::string bom_;
  LineEnd newLineEnd_ = LineEnd::kLf;
  std::vector<Step> steps_;
  size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
  size_t clean_ = 0;
  bool open_ = false;
};

}  // namespace pdk
