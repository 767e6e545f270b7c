// The command table: one row per key of the panels, tried top to bottom
// for every key the main loop reads (and again for every key a click or a
// menu choice stands for). Rows of the other subsystems sit here too, with
// their handlers declared in their own headers.
#pragma once

#include <array>
#include <span>

#include "core/shell.h"

namespace pdk {

// One row of the command table. A row applies when KeyScan is one of the
// non-zero `scans` by the keypad rule (IsKey: not the digit the key types
// with NumLock on) if any are given, KeyChar equals `character` (if >= 0),
// Ctrl is held when `needsCtrl`, the active panel is a file list when
// `listOnly`, and `condition` (if any) agrees. A row with neither scans nor
// character is decided by its condition alone. A row without an action
// stands for a command not built yet: it leaves the key to later rows.
struct CommandRow {
  const char* name = "";
  std::array<int, 3> scans{};
  int character = -1;
  bool needsCtrl = false;
  bool listOnly = false;
  bool (*condition)(Shell&) = nullptr;
  void (*action)(Shell&) = nullptr;
};

// The table in the order its rows are tried.
std::span<const CommandRow> CommandTable();

// Whether `row` applies to the current KeyChar/KeyScan.
bool RowApplies(Shell& sh, const CommandRow& row);

// Runs the current KeyChar/KeyScan through the command table from its top.
void DispatchKey(Shell& sh);

}  // namespace pdk
