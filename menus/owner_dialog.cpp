/*
 * Lets the user give one owner and group to the entry under the cursor or to the selected entries.
 * OwnerKey collects the targets, reads what they have now and shows the window again until it is
 * cancelled or the names typed are known. The window only gathers an answer and changes no file.
 * Its state is the two texts, the recursive switch and the focus; Run turns keys and clicks into
 * focus moves, field edits or a final answer. Targets, change and redraw come from functions
 * shared with the permissions dialog.
 */
#include "menus/owner_dialog.h"

#include <algorithm>

#include "core/bar_chooser.h"
#include "core/edit_field.h"
#include "core/modal_input.h"
#include "core/windows.h"
#include "fileops/permissions_work.h"
#include "lib/colour_names.h"
#include "lib/screen_helpers.h"
#include "menus/permissions_dialog.h"
#include "platform/error_text.h"
#include "platform/key_names.h"
#include "platform/system.h"

namespace pdk {

namespace {

// Columns 14 to 66 have their middle at 40, which is kCentre; move the sides and it must move too.
// A field covers columns 26 to 47, leaving two blank columns before "<List>" at 50.
constexpr int kTop = 6;
constexpr int kLeft = 14;
constexpr int kBottom = 17;
constexpr int kRight = 66;
constexpr int kCentre = 40;
constexpr int kOwnerRow = 10;
constexpr int kGroupRow = 12;
constexpr int kLabelCol = 18;
constexpr int kFieldCol = 26;
constexpr int kFieldWidth = 22;
constexpr int kListCol = 50;  // "<List>" after each field
constexpr int kRecursiveRow = 14;
constexpr int kButtonRow = 16;
constexpr int kSetCol = 30;
// Both buttons are written as one string from kSetCol, so this must stay kSetCol + 8: five cells
// of "<Set>" and three spaces.
constexpr int kCancelCol = 38;

// Focus positions.
constexpr int kFocusOwner = 0;
constexpr int kFocusOwnerList = 1;
constexpr int kFocusGroup = 2;
constexpr int kFocusGroupList = 3;
constexpr int kFocusRecursive = 4;
constexpr int kFocusSet = 5;
constexpr int kFocusCancel = 6;
// The positions run from 0 without a gap because Move wraps modulo this count: one step on from 6
// gives 7 % 7 = 0.
constexpr int kFocusCount = 7;

// The chooser of the names of `accounts`, over the window; the chosen
// name, or empty.
std::string ChooseAccount(Shell& sh, const std::vector<AccountName>& accounts,
                          std::string_view title) {
  // With no accounts the chooser is not opened, and the caller sees the same empty name as after a
  // cancel.
  if (accounts.empty()) return {};
  const std::vector<std::string> labels = AccountLabels(accounts);
  const int visible = std::min(static_cast<int>(labels.size()), 10);
  constexpr int kListTop = 8;
  constexpr int kListLeft = 30;
  constexpr int kListWidth = 30;
  OpenBox(sh, 2, kListTop - 1, kListLeft - 2, kListTop + visible, kListLeft + kListWidth + 1, 0, 3,
          kFrameSingle, title);
  BarList list{.count = static_cast<int>(labels.size()),
               .top = kListTop,
               .left = kListLeft,
               .width = kListWidth,
               .visible = visible,
               .normalAttr = MakeAttr(0, 3),
               .highlightAttr = kBrightWhiteOnBlue,
               .homeEnd = true,
               .pageKeys = true,
               .wheel = true};
  list.drawItem = DrawTextLines(sh, labels, kListLeft, kListWidth, MakeAttr(0, 3));
  // The result counts from 1, so choice 1 is accounts[0]. This works because AccountLabels keeps
  // the order and the number of the accounts; the bare name is returned, not the label with its
  // number.
  const int chosen = ChooseFromList(sh, list, 1);
  CloseBox(sh, 2);
  return chosen == kChooserCancel ? std::string() : accounts[static_cast<size_t>(chosen - 1)].name;
}

// What the window was left with.
struct OwnerAnswer {
  // A default answer means cancelled, which is why the exits without a change simply return an
  // empty one.
  bool set = false;
  std::string owner;
  std::string group;
  bool recursive = false;
};

// Used in the order Open, Run, Close. It edits its own copies of the two texts, so a cancelled
// window leaves the caller's strings alone. The directories flag decides whether the Recursive box
// is drawn, clickable and reachable by keys.
class OwnerWindow {
 public:
  OwnerWindow(Shell& sh, std::string owner, std::string group, bool directories)
      : sh_(sh), owner_(std::move(owner)), group_(std::move(group)), directories_(directories) {}

  void Open(const std::string& what) {
    Console& con = sh_.con;
    OpenBox(sh_, 1, kTop, kLeft, kBottom, kRight, 0, 7, kFrameDouble, "Owner and group");
    constexpr std::string_view kHead = "Change the owner and group of";
    WriteText(con, kTop + 1, CentredColumn(con, kCentre, kHead), kHead);
    // The frame leaves 51 cells inside (columns 15 to 65); 66 - 14 - 3 = 49 keeps a blank cell on
    // each side of the longest name.
    const std::string shown = FitName(what, kRight - kLeft - 3, DisplayModeOf(con));
    WriteHostText(con, kTop + 2, CentredColumn(con, kCentre, shown), shown, kYellowOnWhite);
    WriteText(con, kOwnerRow, kLabelCol, "Owner:");
    WriteText(con, kGroupRow, kLabelCol, "Group:");
    WriteText(con, kOwnerRow, kListCol, "<List>");
    WriteText(con, kGroupRow, kListCol, "<List>");
    if (directories_) WriteText(con, kRecursiveRow, kLabelCol, "[ ] Recursive");
    WriteText(con, kButtonRow, kSetCol, "<Set>   <Cancel>");
    // The values go on after the fixed text, since the Recursive mark is written between brackets
    // already drawn; Focus comes last to place the cursor and paint the buttons.
    DrawFields();
    Focus(kFocusOwner);
  }

  OwnerAnswer Run() {
    for (;;) {
      // A character typed on a field is the field's first key.
      if ((focus_ == kFocusOwner || focus_ == kFocusGroup) && TextKeyWaiting()) {
        if (std::optional<OwnerAnswer> a = Edit(focus_ == kFocusOwner ? owner_ : group_, true)) {
          return *a;
        }
        // Edit has already moved the focus on, so the loop starts again and looks at the next key
        // from the new position.
        continue;
      }
      const ModalEvent e = ReadModalEvent(sh_);
      if (e.IsLeftClick()) {
        const int hit = HitFocus(e.row, e.col);
        if (hit < 0) continue;
        Focus(hit);
        if (std::optional<OwnerAnswer> a = Activate()) return *a;
        continue;
      }
      // Pasted keys that get this far are dropped, so they cannot press a button or move the focus
      // here.
      if (!e.IsKey() || e.pasted) continue;
      if (e.IsChar(kCharEsc)) return {};
      const bool ext = IsExtendedChar(e.key.chChar);
      if (e.IsChar(kCharEnter) || e.IsChar(kCharSpace)) {
        if (std::optional<OwnerAnswer> a = Activate()) return *a;
      } else if (e.IsChar(kCharTab) || (ext && (e.IsScan(kScanDown) || e.IsScan(kScanRight)))) {
        Move(1);
      } else if (ext && (e.IsScan(kScanUp) || e.IsScan(kScanLeft) || e.IsScan(kScanTab))) {
        // The scan code of Tab together with an extended character is Shift+Tab, the step back.
        Move(-1);
      } else if (!ext && (focus_ == kFocusOwner || focus_ == kFocusGroup) && e.key.chChar >= 32) {
        // Typing on a field starts its editing with that character.
        std::string& text = focus_ == kFocusOwner ? owner_ : group_;
        // This character has already been read, so it is put into the text by hand, and Edit is
        // told not to let the next key replace it.
        text = std::string(1, static_cast<char>(e.key.chChar));
        if (std::optional<OwnerAnswer> a = Edit(text, false)) return *a;
      }
    }
  }

  void Close() {
    // Only a copy of the saved cursor is changed; the shape in SavedCursor stays as it was for
    // later use.
    VioCursorInfo hidden = sh_.st.SavedCursor;
    hidden.attr = kCursorHidden;
    sh_.con.VioSetCurType(hidden);
    CloseBox(sh_, 1);
    sh_.st.TextAttr = MakeAttr(sh_.st.STROFG, sh_.st.STROBG);
  }

 private:
  bool Skipped(int f) const { return f == kFocusRecursive && !directories_; }

  // The widths are those of the drawn texts: 5 for "<Set>", 8 for "<Cancel>", 6 for "<List>" and
  // 13 for "[ ] Recursive", whose label can be clicked too. A click on column 34 of the button row
  // is <Set>, while 35 lies in the gap and gives -1.
  int HitFocus(int row, int col) const {
    if (row == kButtonRow && col >= kSetCol && col < kSetCol + 5) return kFocusSet;
    if (row == kButtonRow && col >= kCancelCol && col < kCancelCol + 8) return kFocusCancel;
    const bool field = col >= kFieldCol && col < kFieldCol + kFieldWidth;
    const bool list = col >= kListCol && col < kListCol + 6;
    if (row == kOwnerRow && (field || list)) return field ? kFocusOwner : kFocusOwnerList;
    if (row == kGroupRow && (field || list)) return field ? kFocusGroup : kFocusGroupList;
    if (directories_ && row == kRecursiveRow && col >= kLabelCol && col < kLabelCol + 13) {
      return kFocusRecursive;
    }
    return -1;
  }

  // Enter, Space or a click on the focus: a result ends the window.
  std::optional<OwnerAnswer> Activate() {
    switch (focus_) {
      case kFocusOwner:
      case kFocusGroup:
        // A field is changed by typing over it; Enter on it goes on.
        NextAfterField();
        return std::nullopt;
      case kFocusOwnerList: {
        const std::string name = ChooseAccount(sh_, ListUsers(), "Users");
        // An empty name means nothing was chosen, and the field keeps its text.
        if (!name.empty()) owner_ = name;
        DrawFields();
        // Focusing the same position again puts the highlight and the cursor state back after the
        // chooser.
        Focus(focus_);
        return std::nullopt;
      }
      case kFocusGroupList: {
        // Only root may give a file to any group; another user may give it only to a group they
        // belong to, so only those are offered.
        const std::string name =
            ChooseAccount(sh_, IsSuperUser() ? ListGroups() : OwnGroupNames(), "Groups");
        if (!name.empty()) group_ = name;
        DrawFields();
        Focus(focus_);
        return std::nullopt;
      }
      case kFocusRecursive:
        // Enter toggles here just as Space does; unlike in the permissions window, it does not
        // confirm the whole dialog.
        recursive_ = !recursive_;
        DrawFields();
        return std::nullopt;
      case kFocusSet:
        // The texts go out as typed; OwnerKey looks them up after the window has closed.
        return OwnerAnswer{.set = true, .owner = owner_, .group = group_, .recursive = recursive_};
      default:
        return OwnerAnswer{};
    }
  }

  bool TextKeyWaiting() {
    // Waits for input, then peeks without taking the key, so that EditField can still read it as
    // its first one. Space and the control characters below it are left out because Run handles
    // Space, Enter, Tab and Esc itself.
    WaitModalInput(sh_);
    KbdKeyInfo key;
    sh_.con.KbdPeek(key);
    return (key.fbStatus & kKbdFinalChar) != 0 && !IsExtendedChar(key.chChar) &&
           key.chChar > kCharSpace;
  }

  // Edits a field; Enter moves to the next field (or on from the last),
  // Esc ends the window, F10 sets.
  std::optional<OwnerAnswer> Edit(std::string& text, bool firstKeyReplaces) {
    // The focus must be on one of the two fields and the text must be that field's own string,
    // since the row is taken from the focus alone.
    const int row = focus_ == kFocusOwner ? kOwnerRow : kGroupRow;
    bool insertMode = true;
    int exit = kFieldEnter;
    WriteHostTextFit(sh_.con, row, kFieldCol, text, kFieldWidth,
                     MakeAttr(sh_.st.STROFG, sh_.st.STROBG));
    PlaceCursor(sh_.con, row, kFieldCol);
    // The text is edited in place, so the member already holds the new value when F10 answers
    // below. After Esc the empty answer discards it.
    EditField(sh_, FieldSize::Fixed(kFieldWidth), text, exit, firstKeyReplaces, insertMode);
    DrawFields();
    if (exit == kFieldEsc) return OwnerAnswer{};
    if (exit == kFieldF10) {
      return OwnerAnswer{.set = true, .owner = owner_, .group = group_, .recursive = recursive_};
    }
    NextAfterField();
    return std::nullopt;
  }

  void NextAfterField() {
    // Goes past the "<List>" buttons, which only Move and a click reach: Owner leads to Group, and
    // Group to Recursive, or straight to <Set> when no directory is among the targets.
    Focus(focus_ == kFocusOwner ? kFocusGroup : directories_ ? kFocusRecursive : kFocusSet);
  }

  void DrawFields() {
    WriteHostTextFit(sh_.con, kOwnerRow, kFieldCol, owner_, kFieldWidth, kBlackOnCyan);
    WriteHostTextFit(sh_.con, kGroupRow, kFieldCol, group_, kFieldWidth, kBlackOnCyan);
    if (directories_) WriteText(sh_.con, kRecursiveRow, kLabelCol + 1, recursive_ ? "x" : " ");
  }

  void Focus(int focus) {
    focus_ = focus;
    VioCursorInfo cursor = sh_.st.SavedCursor;
    if (focus == kFocusOwner || focus == kFocusGroup) {
      PlaceCursor(sh_.con, focus == kFocusOwner ? kOwnerRow : kGroupRow, kFieldCol);
    } else if (focus == kFocusRecursive) {
      PlaceCursor(sh_.con, kRecursiveRow, kLabelCol + 1);
    } else {
      cursor.attr = kCursorHidden;
    }
    sh_.con.VioSetCurType(cursor);
    // All four buttons are repainted on each call, so the one that had the highlight loses it
    // without being remembered.
    const auto paint = [&](int row, int col, int width, int f) {
      PaintAttr(sh_.con, row, col, width, focus == f ? sh_.st.HighlightAttr : kBlackOnWhite);
    };
    paint(kOwnerRow, kListCol, 6, kFocusOwnerList);
    paint(kGroupRow, kListCol, 6, kFocusGroupList);
    paint(kButtonRow, kSetCol, 5, kFocusSet);
    paint(kButtonRow, kCancelCol, 8, kFocusCancel);
  }

  void Move(int step) {
    int f = focus_;
    do {
      // Adding the count keeps a step back from going negative: from 0, (0 - 1 + 7) % 7 = 6. The
      // loop ends because at most one position is skipped; without directories a step on from 3
      // passes 4 and stops at 5.
      f = (f + step + kFocusCount) % kFocusCount;
    } while (Skipped(f));
    Focus(f);
  }

  Shell& sh_;
  std::string owner_;
  std::string group_;
  bool directories_;
  bool recursive_ = false;
  int focus_ = kFocusOwner;
};

}  // namespace

// An account named root with the number 0 becomes "root (0)". There must be exactly one label for
// each account, since the chooser uses the label's position as an index into the accounts.
std::vector<std::string> AccountLabels(const std::vector<AccountName>& accounts) {
  std::vector<std::string> labels;
  for (const AccountName& a : accounts)
    labels.push_back(a.name + " (" + std::to_string(a.id) + ")");
  return labels;
}

std::vector<AccountName> OwnGroupNames() {
  std::vector<AccountName> list;
  for (uint32_t gid : OwnGroups()) list.push_back({GroupName(gid), gid});
  return list;
}

void OwnerKey(Shell& sh) {
  // Cleared before anything else, so the key counts as handled on each early return as well.
  sh.st.KeyScan = 0;
  PanelState& panel = sh.st.Active();
  const std::vector<int> targets = ChangeTargets(panel);
  if (targets.empty()) return;
  std::vector<FilePermissions> all;
  bool directories = false;
  // One entry that cannot be read stops the command before the window opens; QueryTargets has
  // already shown why.
  if (!QueryTargets(sh, targets, "owner", all, directories)) return;
  // A field shows what every entry has in common; empty keeps each one's.
  const bool oneOwner = std::all_of(all.begin(), all.end(),
                                    [&](const FilePermissions& p) { return p.uid == all[0].uid; });
  const bool oneGroup = std::all_of(all.begin(), all.end(),
                                    [&](const FilePermissions& p) { return p.gid == all[0].gid; });
  const std::string what = TargetsText(panel, targets);
  // There is one record for each target and at least one target, so all[0] exists. Two files with
  // the owners 0 and 1000 start with an empty Owner field.
  std::string owner = oneOwner ? UserName(all[0].uid) : std::string();
  std::string group = oneGroup ? GroupName(all[0].gid) : std::string();
  // After an unknown name the window opens again with the texts as they were typed, so that they
  // can be corrected.
  for (;;) {
    OwnerWindow window(sh, owner, group, directories);
    window.Open(what);
    const OwnerAnswer answer = window.Run();
    window.Close();
    if (!answer.set) return;
    owner = answer.owner;
    group = answer.group;
    // Built afresh on each round, so a number found for a rejected answer is not carried over. An
    // empty field is not looked up and leaves its number at the default.
    EntryChange change{.owner = true, .recursive = answer.recursive};
    if (!owner.empty() && !FindUser(owner, change.uid)) {
      ShowMessage(sh, "No such user: " + owner);
      continue;
    }
    // Both names are looked up before any entry is touched, so an unknown group holds back the new
    // owner as well.
    if (!group.empty() && !FindGroup(group, change.gid)) {
      ShowMessage(sh, "No such group: " + group);
      continue;
    }
    ApplyEntryChange(sh, targets, change);
    // Redrawn whatever the result was, because entries done before a cancel stay changed.
    RedrawAfterChange(sh);
    return;
  }
}

}  // namespace pdk
