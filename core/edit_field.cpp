#include "core/edit_field.h"

#include <algorithm>

#include "core/modal_input.h"
#include "lib/colour_names.h"
#include "lib/escape_span.h"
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
    text_ = TrimEnd(text_);
    sh.con.VioGetCurPos(row_, col_);  // 0-based
  }

  void Draw(uint8_t attr) {
    const size_t w = static_cast<size_t>(size_.width);
    std::string view = scroll_ < text_.size() ? text_.substr(scroll_, w) : std::string();
    view.resize(w, ' ');
    WriteTextAttr(sh_.con, row_ + 1, col_ + 1, view, attr);
  }
  void DrawHighlight(uint8_t attr) {
    const std::string shown = text_.substr(0, static_cast<size_t>(size_.width));
    WriteTextAttr(sh_.con, row_ + 1, col_ + 1, shown, attr);
  }
  void Rewrite() {
    Follow();
    const size_t w = static_cast<size_t>(size_.width);
    std::string view = scroll_ < text_.size() ? text_.substr(scroll_, w) : std::string();
    view.resize(w, ' ');
    sh_.con.VioWrtCharStr(view, row_, col_);
  }
  void PlaceCursor() {
    Follow();
    sh_.con.VioSetCurPos(row_, col_ + static_cast<int>(pos_ - scroll_));
  }

  void Clear() { text_.clear(); }
  // The cursor stands before a character, never inside an escape; beyond
  // the text each blank is a character.
  void Right() {
    const size_t next = NextCharacter(text_, pos_);
    if (next < max_) pos_ = next;
  }
  void Left() {
    if (pos_ > 0) pos_ = PreviousCharacter(text_, pos_);
  }
  void Home() { pos_ = 0; }
  void End() {
    size_t len = text_.size();
    if (len >= max_) len = max_ - 1;
    pos_ = CharacterStart(text_, len);
  }
  void Del() {
    if (pos_ + 1 < max_ && pos_ < text_.size()) {
      const TextSpan span = CharacterSpan(text_, pos_);
      text_.erase(span.begin, span.end - span.begin);
    }
  }
  void Backspace() {
    if (pos_ == 0) return;
    const size_t from = PreviousCharacter(text_, pos_);
    if (from < text_.size()) text_.erase(from, std::min(pos_, text_.size()) - from);
    pos_ = from;
  }
  void CutToEnd() {
    if (pos_ < text_.size()) text_.resize(pos_);
  }

  // Puts `s` at the cursor, inserted or over as many characters of the
  // text; false, with nothing changed, when the field cannot hold it.
  bool Put(std::string_view s, bool insert) {
    std::string t = text_;
    if (t.size() < pos_) t.append(pos_ - t.size(), ' ');
    if (insert) {
      t.insert(pos_, s);
    } else {
      size_t end = pos_;
      for (size_t i = 0; i < s.size(); i = NextCharacter(s, i)) {
        if (end < t.size()) end = std::min(NextCharacter(t, end), t.size());
      }
      t.replace(pos_, end - pos_, s);
    }
    t = TrimEnd(t);
    if (t.size() > max_) return false;
    if (size_.maxHostBytes != 0 && !FitsHostBytes(t, size_.maxHostBytes)) return false;
    text_ = std::move(t);
    // Typed text may complete an escape with the digits behind it: the
    // cursor goes behind the escape, or before it when that is too far.
    const size_t after = std::min(pos_ + s.size(), max_ - 1);
    const TextSpan span = CharacterSpan(text_, after);
    pos_ = span.begin == after || span.end >= max_ ? span.begin : span.end;
    return true;
  }

  void Finish() { text_ = TrimEnd(text_); }

 private:
  // The view follows the cursor.
  void Follow() {
    const size_t w = static_cast<size_t>(size_.width);
    if (pos_ < scroll_) scroll_ = pos_;
    if (pos_ >= scroll_ + w) scroll_ = pos_ + 1 - w;
  }

  Shell& sh_;
  FieldSize size_;
  std::string& text_;
  size_t max_;
  size_t pos_ = 0;  // 0-based
  size_t scroll_ = 0;
  int row_ = 0;
  int col_ = 0;
};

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
      bool ok = TakeKeyText(con, true, size.maxChars, s);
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
