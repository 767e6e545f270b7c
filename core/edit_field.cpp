#include "core/edit_field.h"

#include <algorithm>

#include "core/modal_input.h"
#include "lib/colour_names.h"
#include "lib/escape_span.h"
#include "lib/line_view.h"
#include "lib/screen_helpers.h"
#include "lib/trim.h"
#include "platform/host_path.h"

namespace pdk {

namespace {

constexpr int kTallScreenRows = 34;

class Field {
 public:
  Field(Shell& sh, const FieldSize& size, std::string& text)
      : sh_(sh), size_(size), text_(text), max_(std::max<size_t>(size.maxChars, 1)) {
    text_ = Trimmed(text_);
    sh.con.VioGetCurPos(row_, col_);  // 0-based
  }

  void Draw(uint8_t attr) {
    WriteHostTextFit(sh_.con, row_ + 1, col_ + 1, Visible(), size_.width, attr);
  }
  void DrawHighlight(uint8_t attr) {
    if (size_.masked) {
      WriteHostTextFit(sh_.con, row_ + 1, col_ + 1, Mask(), size_.width, attr);
      return;
    }
    const DisplayFit fit = FitDisplay(text_, size_.width, size_.display);
    WriteHostText(sh_.con, row_ + 1, col_ + 1, std::string_view(text_).substr(0, fit.sourceLength),
                  attr);
  }
  // Draws the text again in the colours the field has on the screen.
  void Rewrite() {
    Follow();
    Cell first;
    int count = 1;
    const uint8_t attr = sh_.con.VioReadCellStr(&first, count, row_, col_) == kNoError && count == 1
                             ? first.attr
                             : sh_.st.TextAttr;
    WriteHostTextFit(sh_.con, row_ + 1, col_ + 1, Visible(), size_.width, attr);
  }
  void PlaceCursor() {
    Follow();
    if (size_.masked) {
      sh_.con.VioSetCurPos(row_, col_ + static_cast<int>(MaskPos() - maskScroll_));
      return;
    }
    const LineView view(text_, size_.display);
    sh_.con.VioSetCurPos(row_, col_ + view.ColumnOf(pos_) - view.ColumnOf(scroll_));
  }

  void Clear() { text_.clear(); }
  // The cursor stands before a character as the screen shows it (a
  // grapheme, or an escape of a byte that is no UTF-8), never inside one;
  // beyond the text each blank is a character.
  void Right() {
    if (size_.masked && pos_ >= text_.size()) return;
    const LineView view(text_, size_.display);
    const size_t next = view.Next(pos_);
    if (view.CharactersBefore(next) < max_) pos_ = next;
  }
  void Left() {
    if (pos_ > 0) pos_ = LineView(text_, size_.display).Previous(pos_);
  }
  void Home() { pos_ = 0; }
  void End() {
    const LineView view(text_, size_.display);
    pos_ = view.AfterCharacters(std::min(view.Characters(), max_ - 1));
  }
  void Del() {
    const LineView view(text_, size_.display);
    if (view.CharactersBefore(pos_) + 1 < max_ && pos_ < text_.size()) {
      text_.erase(pos_, view.Next(pos_) - pos_);
    }
  }
  void Backspace() {
    if (pos_ == 0) return;
    const size_t from = LineView(text_, size_.display).Previous(pos_);
    if (from < text_.size()) text_.erase(from, std::min(pos_, text_.size()) - from);
    pos_ = from;
  }
  void CutToEnd() {
    if (pos_ < text_.size()) text_.resize(pos_);
  }

  // Puts `s` at the cursor, inserted or over as many characters of the
  // text; false, with nothing changed, when the field cannot hold it (more
  // characters than it holds as shown, or more bytes than the host takes).
  bool Put(std::string_view s, bool insert) {
    std::string t = text_;
    if (t.size() < pos_) t.append(pos_ - t.size(), ' ');
    if (insert || PendingCharacterStart(t, pos_) < pos_) {
      // In overwrite mode too, the later key records of a character still
      // being typed go in beside its first, which took the place of the
      // one character it overwrites.
      t.insert(pos_, s);
    } else {
      const LineView old(t, size_.display);
      const LineView typed(s, size_.display);
      size_t end = pos_;
      for (size_t i = 0; i < typed.Characters() && end < t.size(); ++i) end = old.Next(end);
      t.replace(pos_, end - pos_, s);
    }
    t = Trimmed(t);
    const LineView view(t, size_.display);
    // A character still being typed counts as the one it will be.
    size_t after = pos_ + s.size();
    const size_t pending = PendingCharacterStart(t, std::min(after, t.size()));
    size_t count = view.Characters();
    if (pending < after) count -= view.CharactersBefore(after) - view.CharactersBefore(pending) - 1;
    if (count > max_) return false;
    if (size_.maxHostBytes != 0 && !FitsHostBytes(t, size_.maxHostBytes)) return false;
    // Typed text may complete an escape or a character with what stands
    // behind it: the cursor goes behind the whole character, or before it
    // when that is too far. Behind a character still being typed it waits
    // for the rest.
    if (pending < after) {
      pos_ = after;
    } else {
      if (view.CharactersBefore(after) >= max_) after = view.AfterCharacters(max_ - 1);
      const size_t start = view.StartOf(after);
      const size_t end = view.EndOf(after);
      pos_ = start == after || view.CharactersBefore(end) >= max_ ? start : end;
    }
    text_ = std::move(t);
    return true;
  }

  void Finish() { text_ = Trimmed(text_); }

 private:
  // The text the window shows from its scroll, blanks to its width.
  // The text from the first character in view.
  std::string_view Visible() {
    if (size_.masked) {
      mask_ = Mask();
      return std::string_view(mask_).substr(std::min(maskScroll_, mask_.size()));
    }
    return scroll_ < text_.size() ? std::string_view(text_).substr(scroll_) : std::string_view();
  }
  // The view follows the cursor, by cells.
  void Follow() {
    if (size_.masked) {
      const std::string mask = Mask();
      maskScroll_ = LineView(mask, size_.display).Scroll(maskScroll_, MaskPos(), size_.width);
      return;
    }
    scroll_ = LineView(text_, size_.display).Scroll(scroll_, pos_, size_.width);
  }
  std::string Trimmed(const std::string& t) const { return size_.masked ? t : TrimEnd(t); }
  // A masked field shows one "*" for each character; its positions are
  // counted in characters.
  std::string Mask() const { return std::string(LineView(text_, size_.display).Characters(), '*'); }
  size_t MaskPos() const { return LineView(text_, size_.display).CharactersBefore(pos_); }

  Shell& sh_;
  FieldSize size_;
  std::string& text_;
  size_t max_;
  size_t pos_ = 0;  // 0-based
  size_t scroll_ = 0;
  size_t maskScroll_ = 0;
  std::string mask_;  // what a masked field shows
  int row_ = 0;
  int col_ = 0;
};

// The most key records a paste into the field may bring: a character
// CP437 lacks comes as three records per host byte, and a grapheme of more
// than kLongestGraphemeBytes is no text a field is given.
constexpr size_t kLongestGraphemeBytes = 64;
size_t PasteRecordLimit(const FieldSize& size) {
  if (size.maxHostBytes != 0) return kEscapeLength * size.maxHostBytes;
  return kEscapeLength * kLongestGraphemeBytes * std::max<size_t>(size.maxChars, 1);
}

VioCursorInfo CursorShape(const AppState& st, bool insert) {
  VioCursorInfo c;
  c.yStart = insert ? 1 : (st.ScreenRows > kTallScreenRows ? 6 : 11);
  c.cEnd = 13;
  return c;
}

}  // namespace

void EditField(Shell& sh, const FieldSize& size, std::string& text, int& exitCode,
               bool& firstKeyReplaces, bool& insertMode) {
  Console& con = sh.con;
  AppState& st = sh.st;
  Field field(sh, size, text);
  exitCode = kFieldEnter;
  const uint8_t normal = MakeAttr(st.STROFG, st.STROBG);
  if (firstKeyReplaces) {
    field.DrawHighlight(st.HighlightAttr == kWhiteOnBlack ? kWhiteOnBlack : kWhiteOnBlue);
  }
  for (;;) {
    st.TextAttr = normal;
    con.VioSetCurType(CursorShape(st, insertMode));
    field.PlaceCursor();
    const ModalEvent ev = ReadModalEvent(sh);
    if (!ev.IsKey()) continue;
    const KbdKeyInfo& key = ev.key;
    const bool extended = IsExtendedKey(key);
    if (firstKeyReplaces) {
      if (!extended && key.chChar != kCharEnter) field.Clear();
      field.Draw(normal);
      firstKeyReplaces = false;
    }
    if (ev.pasted) {
      // Line ends and other characters the field cannot hold refuse the
      // whole paste: a part of it would be another name.
      std::string s(1, static_cast<char>(key.chChar));
      bool ok = TakeKeyText(con, true, PasteRecordLimit(size), s);
      ok = ok && std::all_of(s.begin(), s.end(),
                             [](char c) { return IsTypedTextChar(static_cast<uint8_t>(c)); });
      if (!ok || !field.Put(s, insertMode)) con.DosBeep(800, 250);
      field.Rewrite();
      continue;
    }
    if (!extended) {
      const uint8_t ch = key.chChar;
      if (ch == kCharEnter) break;
      if (ch == kCharEsc) {
        exitCode = kFieldEsc;
        break;
      }
      if (ch == kCharBackspace) {
        field.Backspace();
      } else if (IsTypedTextChar(ch)) {
        if (!field.Put(std::string(1, static_cast<char>(ch)), insertMode)) con.DosBeep(800, 250);
      }
      field.Rewrite();
      continue;
    }
    const int scan = key.chScan;
    if (IsKey(key, kScanF10)) {
      exitCode = kFieldF10;
      break;
    }
    if (IsKey(key, kScanRight)) {
      field.Right();
    } else if (IsKey(key, kScanLeft)) {
      field.Left();
    } else if (IsKey(key, kScanHome)) {
      field.Home();
    } else if (IsKey(key, kScanEnd)) {
      field.End();
    } else if (IsKey(key, kScanDel)) {
      field.Del();
    } else if (IsKey(key, kScanIns)) {
      insertMode = !insertMode;
    } else if (scan == kScanCtrlEnd) {
      field.CutToEnd();
    }
    field.Rewrite();
  }
  field.Finish();
  VioCursorInfo hidden = CursorShape(st, insertMode);
  hidden.attr = kCursorHidden;
  con.VioSetCurType(hidden);
}

}  // namespace pdk
