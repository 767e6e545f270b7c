/*
 * Edits the permission bits of one or several entries through three-state boxes and an octal field
 * that show the same state. PermissionBoxes merges the modes of the targets and turns the final
 * boxes into bits to set and bits to clear. PermissionsWindow draws them and handles input, and
 * PermissionsKey ties it together: find targets, query, run the window, apply, redraw. The
 * functions for targets, querying, applying and redrawing are also used by the owner dialog, so a
 * change to them affects both commands.
 */
#include "menus/permissions_dialog.h"

#include <algorithm>

#include "core/cursor_moves.h"
#include "core/edit_field.h"
#include "core/modal_input.h"
#include "core/panel_render.h"
#include "core/windows.h"
#include "fileops/file_prompts.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "platform/error_text.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

// ---- The boxes.

PermissionBoxes::PermissionBoxes(const std::vector<uint32_t>& modes) {
  // Each box sums up one bit over all modes. For 0644 and 0755 the owner's read box is on, the
  // owner's execute box is mixed and the others' write box is off.
  for (size_t i = 0; i < kBits.size(); ++i) {
    const auto has = [&](uint32_t m) { return (m & kBits[i]) != 0; };
    // std::all_of is true for an empty range, so without the first test an empty list of modes
    // would turn every box on.
    const bool all = !modes.empty() && std::all_of(modes.begin(), modes.end(), has);
    const bool any = std::any_of(modes.begin(), modes.end(), has);
    states_[i] = all ? BitState::kOn : any ? BitState::kMixed : BitState::kOff;
    // Remembered apart from the state, so that Toggle can bring a box back to mixed after the user
    // has changed it.
    mixed_[i] = states_[i] == BitState::kMixed;
  }
}

// A box that began mixed cycles through on, off and mixed again; any other box only switches
// between on and off, as there is no difference between entries to go back to.
void PermissionBoxes::Toggle(size_t box) {
  BitState& s = states_[box];
  if (s == BitState::kMixed) {
    s = BitState::kOn;
  } else if (s == BitState::kOn) {
    s = BitState::kOff;
  } else {
    s = mixed_[box] ? BitState::kMixed : BitState::kOn;
  }
}

std::string PermissionBoxes::Octal() const {
  // Digit order: special, owner, group, others.
  std::string text;
  for (int digit = 0; digit < 4; ++digit) {
    // The shifts are 9, 6, 3 and 0, which bring each digit's three bits down to the values 4, 2
    // and 1.
    const int shift = 9 - 3 * digit;
    int value = 0;
    bool mixed = false;
    for (size_t i = 0; i < kBits.size(); ++i) {
      // A bit belongs to this digit only if it shifts down to a value from 1 to 7. 0400 gives 4 at
      // shift 6, but 040 at shift 3 and 0 at shift 9, so it counts for the owner's digit alone.
      if ((kBits[i] >> shift & ~7u) != 0 || (kBits[i] >> shift) == 0) continue;
      if (states_[i] == BitState::kMixed) mixed = true;
      if (states_[i] == BitState::kOn) value |= static_cast<int>(kBits[i] >> shift);
    }
    text += mixed ? '?' : static_cast<char>('0' + value);
  }
  return text;
}

bool PermissionBoxes::SetOctal(std::string_view text) {
  if (text.size() != 3 && text.size() != 4) return false;
  // The whole text is checked before a box is changed, so a refused text leaves them all as they
  // were.
  for (char c : text) {
    if (c != '?' && (c < '0' || c > '7')) return false;
  }
  // For "755" this is 1, so the first 7 gets the shift 9 - 3 * 1 = 6, the owner's digit, and the
  // special bits stay untouched.
  const size_t skip = 4 - text.size();  // a digit not given keeps its bits
  for (size_t k = 0; k < text.size(); ++k) {
    // A question mark keeps the three boxes of its digit in their present state, so text from
    // Octal can be given back without losing mixed bits.
    if (text[k] == '?') continue;
    const int shift = 9 - 3 * static_cast<int>(k + skip);
    const uint32_t digit = static_cast<uint32_t>(text[k] - '0') << shift;
    for (size_t i = 0; i < kBits.size(); ++i) {
      if ((kBits[i] >> shift) == 0 || (kBits[i] >> shift) > 7) continue;
      // A typed digit settles all three of its bits: 5 for the group turns 040 and 010 on and 020
      // off. The remembered mixed flag stays, so Toggle can still return to it.
      states_[i] = (digit & kBits[i]) != 0 ? BitState::kOn : BitState::kOff;
    }
  }
  return true;
}

// A mixed bit goes into neither mask, so each entry keeps its own value for it. No bit can be in
// both masks.
ModeChange PermissionBoxes::Change() const {
  ModeChange c;
  for (size_t i = 0; i < kBits.size(); ++i) {
    if (states_[i] == BitState::kOn) c.set |= kBits[i];
    if (states_[i] == BitState::kOff) c.clear |= kBits[i];
  }
  return c;
}

namespace {

constexpr int kTop = 4;
constexpr int kLeft = 12;
constexpr int kBottom = 21;
constexpr int kRight = 68;
constexpr int kCentre = 40;
constexpr int kNameRow = 6;
constexpr int kGridRow = 9;  // the owner's row; group and others below
constexpr int kLabelCol = 16;
constexpr int kGridCol = 26;  // the read column's "[", write and execute after
constexpr int kGridStep = 8;
constexpr int kSpecialRow = 12;
constexpr std::array<int, 3> kSpecialCols = {16, 34, 53};
constexpr int kOctalRow = 14;
constexpr int kOctalCol = 23;
constexpr int kRuleRow = 15;
constexpr int kRecursiveRow = 17;
constexpr int kApplyRow = 18;
// These are the columns of the opening parentheses, as kSpecialCols holds those of the opening
// brackets; the mark cell is one to the right.
constexpr std::array<int, 3> kApplyCols = {16, 32, 53};
constexpr int kButtonRow = 20;
constexpr int kSetCol = 30;
constexpr int kCancelCol = 38;

// Focus positions: the twelve boxes, then the rest.
constexpr int kFocusOctal = 12;
constexpr int kFocusRule = 13;
constexpr int kFocusRecursive = 14;
// The three positions must follow the order of ApplyTo's values, because Space converts the
// distance from here straight into that type.
constexpr int kFocusApply = 15;  // three of them
constexpr int kFocusSet = 18;
constexpr int kFocusCancel = 19;
constexpr int kFocusCount = 20;

// What the window was left with.
struct PermissionsAnswer {
  // False in a default answer, which is what the cancelling exits return.
  bool set = false;
  EntryChange change;
};

// Used in the order Open, Run, Close. The boxes are the window's own copy, and nothing reaches the
// file system from here; the result leaves through Answer.
class PermissionsWindow {
 public:
  PermissionsWindow(Shell& sh, PermissionBoxes boxes, bool directories)
      : sh_(sh), boxes_(std::move(boxes)), directories_(directories) {}

  void Open(const std::string& what) {
    Console& con = sh_.con;
    OpenBox(sh_, 1, kTop, kLeft, kBottom, kRight, 0, 7, kFrameDouble, "Permissions");
    constexpr std::string_view kHead = "Change the permissions of";
    WriteText(con, kTop + 1, CentredColumn(con, kCentre, kHead), kHead);
    const std::string shown = FitName(what, kRight - kLeft - 3, DisplayModeOf(con));
    WriteHostText(con, kNameRow, CentredColumn(con, kCentre, shown), shown, kYellowOnWhite);
    WriteText(con, kGridRow - 1, kGridCol - 1, "Read    Write   Execute");
    WriteText(con, kGridRow, kLabelCol, "Owner");
    WriteText(con, kGridRow + 1, kLabelCol, "Group");
    WriteText(con, kGridRow + 2, kLabelCol, "Others");
    for (int i = 0; i < 9; ++i) WriteText(con, BoxRow(i), BoxCol(i) - 1, "[ ]");
    WriteText(con, kSpecialRow, kSpecialCols[0], "[ ] Set user ID");
    WriteText(con, kSpecialRow, kSpecialCols[1], "[ ] Set group ID");
    WriteText(con, kSpecialRow, kSpecialCols[2], "[ ] Sticky");
    WriteText(con, kOctalRow, kLabelCol, "Octal:");
    WriteText(con, kRuleRow, kLabelCol, "[ ] Execute only where one is set,");
    WriteText(con, kRuleRow + 1, kLabelCol + 4, "or on a directory");
    // The recursive switch and the choice of what it covers mean nothing for plain files, so their
    // rows stay blank and Skipped keeps the focus off them.
    if (directories_) {
      WriteText(con, kRecursiveRow, kLabelCol, "[ ] Recursive");
      WriteText(con, kApplyRow, kApplyCols[0], "( ) Everything");
      WriteText(con, kApplyRow, kApplyCols[1], "( ) Directories only");
      WriteText(con, kApplyRow, kApplyCols[2], "( ) Files only");
    }
    WriteText(con, kButtonRow, kSetCol, "<Set>   <Cancel>");
    DrawAll();
    Focus(0);
  }

  // Runs until Esc or Enter.
  PermissionsAnswer Run() {
    for (;;) {
      // A digit typed anywhere in the window is the octal field's first key.
      if (OctalKeyWaiting()) {
        // The digit is still waiting in the input, so moving the focus first does not lose it;
        // EditOctal reads it as the start of a new value.
        if (focus_ != kFocusOctal) Focus(kFocusOctal);
        const int exit = EditOctal();
        if (exit == kFieldEsc) return {};
        if (exit == kFieldF10) return Answer();
        Move(1);
        continue;
      }
      const ModalEvent e = ReadModalEvent(sh_);
      if (e.IsLeftClick()) {
        const int hit = HitFocus(e.row, e.col);
        if (hit < 0) continue;
        Focus(hit);
        if (hit == kFocusSet) return Answer();
        if (hit == kFocusCancel) return {};
        // A click on a box toggles it at once, but the octal field only takes the focus; its
        // editing begins with a digit or Enter.
        if (hit != kFocusOctal) Space();
        continue;
      }
      if (!e.IsKey() || e.pasted) continue;
      if (e.IsChar(kCharEsc)) return {};
      // Enter on the octal field edits it, and moves on once it is taken.
      if (focus_ == kFocusOctal && e.IsChar(kCharEnter)) {
        const int exit = EditOctal();
        if (exit == kFieldEsc) return {};
        if (exit == kFieldF10) return Answer();
        Move(1);
        continue;
      }
      if (e.IsChar(kCharEnter)) {
        if (focus_ == kFocusCancel) return {};
        // Enter confirms from any box or switch, not only from <Set>; Cancel and the octal field
        // are the exceptions handled above.
        return Answer();
      }
      if (e.IsChar(kCharSpace)) {
        if (focus_ == kFocusSet) return Answer();
        if (focus_ == kFocusCancel) return {};
        Space();
      } else if (e.IsChar(kCharTab) || (IsExtendedChar(e.key.chChar) && e.IsScan(kScanDown))) {
        Move(1);
      } else if (IsExtendedChar(e.key.chChar) && (e.IsScan(kScanUp) || e.IsScan(kScanTab))) {
        Move(-1);
      } else if (IsExtendedChar(e.key.chChar) && e.IsScan(kScanRight)) {
        // The arrows walk the positions in one line, not over the grid: Right and Down do the
        // same, so Down from the owner's read box goes to the owner's write box.
        Move(1);
      } else if (IsExtendedChar(e.key.chChar) && e.IsScan(kScanLeft)) {
        Move(-1);
      }
    }
  }

  void Close() {
    VioCursorInfo hidden = sh_.st.SavedCursor;
    hidden.attr = kCursorHidden;
    sh_.con.VioSetCurType(hidden);
    CloseBox(sh_, 1);
    sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
  }

 private:
  // The nine grid boxes run row by row, three to a row, and boxes 9 to 11 share the special row.
  // Box 4 is the group's write box in row 10. The labels are right only while kBits keeps the same
  // order.
  static int BoxRow(int i) { return i < 9 ? kGridRow + i / 3 : kSpecialRow; }
  static int BoxCol(int i) {
    // Gives the cell of the mark, not of the bracket: boxes 0, 1 and 2 are at 26, 34 and 42, with
    // the bracket one cell to the left. The special columns hold the bracket, hence the + 1.
    return i < 9 ? kGridCol + (i % 3) * kGridStep : kSpecialCols[static_cast<size_t>(i - 9)] + 1;
  }
  bool Skipped(int focus) const {
    return !directories_ && focus >= kFocusRecursive && focus < kFocusSet;
  }
  // The mark cell of a focus position, or 0 for none.
  void MarkCell(int focus, int& row, int& col) const {
    // The buttons match no branch below and keep row 0, which Focus takes to mean that there is no
    // cell for the cursor.
    row = 0;
    col = 0;
    if (focus < 12) {
      row = BoxRow(focus);
      col = BoxCol(focus);
    } else if (focus == kFocusOctal) {
      row = kOctalRow;
      col = kOctalCol;
    } else if (focus == kFocusRule) {
      row = kRuleRow;
      col = kLabelCol + 1;
    } else if (focus == kFocusRecursive) {
      row = kRecursiveRow;
      col = kLabelCol + 1;
    } else if (focus < kFocusSet) {
      row = kApplyRow;
      col = kApplyCols[static_cast<size_t>(focus - kFocusApply)] + 1;
    }
  }

  int HitFocus(int row, int col) const {
    if (row == kButtonRow && col >= kSetCol && col < kSetCol + 5) return kFocusSet;
    if (row == kButtonRow && col >= kCancelCol && col < kCancelCol + 8) return kFocusCancel;
    for (int f = 0; f < kFocusSet; ++f) {
      if (Skipped(f)) continue;
      int r = 0;
      int c = 0;
      MarkCell(f, r, c);
      // A box answers on its three cells only, not on its label: box 0 takes columns 25 to 27. The
      // octal field reaches three cells past its first digit, to cover all four.
      if (row == r && col >= c - 1 && col <= c + (f == kFocusOctal ? 3 : 1)) return f;
    }
    return -1;
  }

  void DrawAll() {
    for (int i = 0; i < 12; ++i) DrawBox(i);
    WriteText(sh_.con, kOctalRow, kOctalCol, boxes_.Octal());
    WriteText(sh_.con, kRuleRow, kLabelCol + 1, rule_ ? "x" : " ");
    if (!directories_) return;
    WriteText(sh_.con, kRecursiveRow, kLabelCol + 1, recursive_ ? "x" : " ");
    for (int k = 0; k < 3; ++k) {
      WriteText(sh_.con, kApplyRow, kApplyCols[static_cast<size_t>(k)] + 1,
                static_cast<int>(applyTo_) == k ? "*" : " ");
    }
  }

  void DrawBox(int i) {
    const BitState s = boxes_.State(static_cast<size_t>(i));
    WriteText(sh_.con, BoxRow(i), BoxCol(i),
              s == BitState::kOn      ? "x"
              : s == BitState::kMixed ? "?"
                                      : " ");
  }

  void Focus(int focus) {
    focus_ = focus;
    VioCursorInfo cursor = sh_.st.SavedCursor;
    int row = 0;
    int col = 0;
    MarkCell(focus, row, col);
    // Everything with a mark cell shows the cursor there; the two buttons hide it and are shown by
    // their highlight instead.
    if (row > 0) {
      PlaceCursor(sh_.con, row, col);
    } else {
      cursor.attr = kCursorHidden;
    }
    sh_.con.VioSetCurType(cursor);
    PaintAttr(sh_.con, kButtonRow, kSetCol, 5,
              focus == kFocusSet ? sh_.st.HighlightAttr : kBlackOnWhite);
    PaintAttr(sh_.con, kButtonRow, kCancelCol, 8,
              focus == kFocusCancel ? sh_.st.HighlightAttr : kBlackOnWhite);
  }

  void Move(int step) {
    int f = focus_;
    do {
      // The count is added so that a step back from 0 gives 19 rather than a negative number.
      // Without directories a step on from 13 runs past 14 to 17 and stops at 18.
      f = (f + step + kFocusCount) % kFocusCount;
    } while (Skipped(f));
    Focus(f);
  }

  void Space() {
    if (focus_ < 12) {
      boxes_.Toggle(static_cast<size_t>(focus_));
    } else if (focus_ == kFocusRule) {
      rule_ = !rule_;
    } else if (focus_ == kFocusRecursive) {
      recursive_ = !recursive_;
    } else if (focus_ >= kFocusApply && focus_ < kFocusSet) {
      applyTo_ = static_cast<ApplyTo>(focus_ - kFocusApply);
    }
    // Everything is drawn again because one toggled box can also change a digit of the octal
    // field.
    DrawAll();
    Focus(focus_);
  }

  // The octal field, edited in place; the boxes follow what it takes.
  bool OctalKeyWaiting() {
    // Blocks until there is input and only peeks at it, so other keys remain for ReadModalEvent. A
    // question mark counts as a digit here, since SetOctal accepts it, while 8 and 9 do not.
    WaitModalInput(sh_);
    KbdKeyInfo key;
    sh_.con.KbdPeek(key);
    const uint8_t c = key.chChar;
    return (key.fbStatus & kKbdFinalChar) != 0 && ((c >= '0' && c <= '7') || c == '?');
  }

  int EditOctal() {
    // Editing works on a copy of the text, and the boxes change only when SetOctal accepts it.
    std::string text = boxes_.Octal();
    bool firstKeyReplaces = true;
    bool insertMode = true;
    int exit = kFieldEnter;
    for (;;) {
      WriteTextAttr(sh_.con, kOctalRow, kOctalCol, "    ", MakeAttr(sh_.st.STROFG, sh_.st.STROBG));
      WriteText(sh_.con, kOctalRow, kOctalCol, text);
      PlaceCursor(sh_.con, kOctalRow, kOctalCol);
      EditField(sh_, FieldSize::Fixed(4), text, exit, firstKeyReplaces, insertMode);
      // Esc leaves before the check, so a wrong text can be abandoned. Each other exit, F10
      // included, has to pass it.
      if (exit == kFieldEsc) break;
      if (boxes_.SetOctal(text)) break;
      ShowMessage(sh_, "Not an octal mode: " + text + " (three or four digits 0 to 7)");
      // A refused text is replaced by what the boxes still hold, and the next key starts a new
      // value.
      text = boxes_.Octal();
      firstKeyReplaces = true;
    }
    PaintAttr(sh_.con, kOctalRow, kOctalCol, 4, kBlackOnWhite);
    DrawAll();
    return exit;
  }

  PermissionsAnswer Answer() const {
    PermissionsAnswer a{.set = true, .change = {}};
    a.change.mode = boxes_.Change();
    // Set after the line above, which assigns the whole mode change and would overwrite it.
    a.change.mode.executeIfAny = rule_;
    a.change.recursive = directories_ && recursive_;
    a.change.applyTo = applyTo_;
    return a;
  }

  Shell& sh_;
  PermissionBoxes boxes_;
  bool directories_;
  bool rule_ = false;
  bool recursive_ = false;
  ApplyTo applyTo_ = ApplyTo::kEverything;
  int focus_ = 0;
};

// A link to a directory does not count, so it alone never brings up the Recursive switch, and
// ChangeEntry is not told that it is a directory.
bool IsRealDirectory(const FileEntry& e) {
  return (e.attributes & kFileDirectory) != 0 && !e.link;
}

// What the window says it changes: the entry's name, or how many.
}  // namespace

// A single target is shown by its name; three of them give "3 selected entries".
std::string TargetsText(const PanelState& p, const std::vector<int>& targets) {
  if (targets.size() == 1) return EntryFileName(p, targets[0]);
  return std::to_string(targets.size()) + " selected entries";
}

std::vector<int> ChangeTargets(const PanelState& panel) {
  std::vector<int> targets;
  // A selection takes precedence over the cursor. Entries are numbered from 1, and bit 0 of the
  // selected field is the selection mark.
  if (panel.selectedCount > 0) {
    for (int i = 1; i <= panel.entryCount(); ++i) {
      if ((panel.Entry(i).selected & 1) != 0) targets.push_back(i);
    }
  } else if (panel.cursor >= 1 && panel.cursor <= panel.entryCount() &&
             EntryFileName(panel, panel.cursor) != "..") {
    targets.push_back(panel.cursor);
  }
  return targets;
}

int ApplyEntryChange(Shell& sh, const std::vector<int>& targets, const EntryChange& change) {
  PanelState& panel = sh.st.Active();
  OpSession session(ScreenHooks(sh, CopyMode::kChange));
  int result = kDone;
  for (int index : targets) {
    // Asked before each entry: those already done stay changed, and the rest are left alone.
    if (session.Cancelled()) {
      result = kCancelAll;
      break;
    }
    FileEntry& entry = panel.Entry(index);
    const std::string name = EntryFileName(panel, index);
    int changed = 0;
    const int rc =
        ChangeEntry({sh.sys, sh.clock}, session, name, IsRealDirectory(entry), change, changed);
    uint16_t attributes = 0;
    // Read back whatever the result was, so that the panel holds what the file system reports even
    // after a refused or cancelled change.
    if (sh.sys.DosQFileMode(name, attributes) == kNoError) entry.attributes = attributes;
    // A finished entry loses its selection, and the panel's count and byte total must be lowered
    // with it. One that was not done stays selected, so the command can be repeated on it.
    if (rc == kDone && (entry.selected & 1) != 0) {
      entry.selected &= ~1;
      --panel.selectedCount;
      panel.selectedBytes -= entry.size;
    }
    if (rc == kCancelAll) {
      result = kCancelAll;
      break;
    }
  }
  // Tells only whether the run was cancelled; an entry that failed without a cancel does not show
  // in this value.
  return result;
}

void RedrawAfterChange(Shell& sh) {
  DrawPanel(sh, true, sh.st.HomePanel);
  // Drawn after the panel, which would otherwise cover the bar.
  ShowCursorBar(sh);
  RefreshInfoPanel(sh, false);
}

bool PermissionsKeyApplies(Shell& sh) {
  // Uses the same target rule as PermissionsKey, so the key applies exactly when that function
  // would find something to change.
  return !ChangeTargets(sh.st.Active()).empty();
}

bool QueryTargets(Shell& sh, const std::vector<int>& targets, std::string_view what,
                  std::vector<FilePermissions>& all, bool& directories) {
  const PanelState& panel = sh.st.Active();
  // On success the list has one record for each target in the same order. After a failure it holds
  // only those read so far, so callers must give up on false.
  all.clear();
  directories = false;
  for (int index : targets) {
    FilePermissions perms;
    const std::string name = EntryFileName(panel, index);
    if (int rc = sh.sys.QueryPermissions(name, perms); rc != kNoError) {
      ShowMessage(
          sh, "Can't read the " + std::string(what) + " of " + name + ": " + ErrorTextWithCode(rc));
      return false;
    }
    all.push_back(perms);
    // One real directory among the targets is enough to offer the recursive switch.
    directories |= IsRealDirectory(panel.Entry(index));
  }
  return true;
}

void PermissionsKey(Shell& sh) {
  sh.st.KeyScan = 0;
  PanelState& panel = sh.st.Active();
  const std::vector<int> targets = ChangeTargets(panel);
  if (targets.empty()) return;
  std::vector<FilePermissions> all;
  bool directories = false;
  if (!QueryTargets(sh, targets, "permissions", all, directories)) return;
  std::vector<uint32_t> modes;
  // The mask drops the file type and keeps the twelve permission bits: 0100644 becomes 0644.
  for (const FilePermissions& perms : all) modes.push_back(perms.mode & 07777);
  PermissionsWindow window(sh, PermissionBoxes(modes), directories);
  window.Open(TargetsText(panel, targets));
  const PermissionsAnswer answer = window.Run();
  window.Close();
  if (!answer.set) return;
  // The result is not needed, since the panel is redrawn after a cancel too, when some entries may
  // already have changed.
  ApplyEntryChange(sh, targets, answer.change);
  RedrawAfterChange(sh);
}

}  // namespace pdk
