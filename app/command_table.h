// The command table: one row per key of the panels, tried top to bottom
// for every key the main loop reads (and again for every key a click or a
// menu choice stands for). Rows of the other subsystems sit here too, with
// their handlers declared in their own headers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/shell.h"
#include "menus/pull_down_menus.h"

namespace pdk {

// A key that a row passes on, to be tried through the table next.
struct PassedKey {
  uint8_t ch = 0;
  int scan = 0;
  bool ctrl = false;  // Ctrl is held for the key
};

// One row of the command table. A row applies when KeyScan is one of the
// non-zero `scans` by the keypad rule (IsKey: not the digit the key types
// with NumLock on) if any are given, KeyChar equals `character` (if >= 0),
// Ctrl is held when `needsCtrl`, the active panel is a file list when
// `listOnly`, and `condition` (if any) agrees. A row with neither scans nor
// character is decided by its condition alone. Every row that applies runs,
// in order. A row that can pass its key on as another one (Ins goes on as
// Down, a menu's choice as the key it stands for) has `passOn` in place of
// `action`: the key it returns ends this pass and goes through the table
// from its top; when it returns none the later rows see the key as it is.
// A row with neither stands for a command not built yet.
struct CommandRow {
  const char* name = "";
  std::array<int, 3> scans{};
  int character = -1;
  bool needsCtrl = false;
  bool listOnly = false;
  bool (*condition)(Shell&) = nullptr;
  void (*action)(Shell&) = nullptr;
  std::optional<PassedKey> (*passOn)(Shell&) = nullptr;
};

// The table in the order its rows are tried.
std::span<const CommandRow> CommandTable();

// Whether `row` applies to the current KeyChar/KeyScan.
bool RowApplies(Shell& sh, const CommandRow& row);

// Runs the current KeyChar/KeyScan through the command table from its top,
// and each key a row passes on after it. Once a passed key is done, KeyChar
// and KeyScan are 0 and CtrlHeld is as before.
void DispatchKey(Shell& sh);

// The key that result `result` of menu `menu` stands for (the Files
// menu's "View" is F3, a panel menu's "change drive" that panel's drive
// key), or nullopt for a result the menu rows act on themselves.
std::optional<PassedKey> MenuResultKey(BarMenu menu, int result);

// Opens `menu`, and the menus the user moves on to from there, and acts on
// the choice, or returns the key it stands for. Leaves KeyChar and KeyScan
// 0 and MenuPanel 0.
std::optional<PassedKey> RunMenuBar(Shell& sh, BarMenu menu);

}  // namespace pdk
