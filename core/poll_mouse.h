// Reading the mouse queue without waiting, as the main loop and every modal
// loop do between key reads.
#pragma once

#include "platform/console.h"

namespace pdk {

// How long a modal loop waits for input when none is queued. The wait ends
// as soon as input arrives, so the loops stay as quick as a 10 ms tick
// while an idle program wakes at most once a second.
inline constexpr int kModalPollWaitMs = 1000;

// Entries a list scrolls by for one notch of the mouse wheel.
inline constexpr int kWheelEntries = 3;

// Reads one mouse event without waiting. When there was one, `row` and `col`
// get its 1-based cell, `left` whether button 1 is pressed or held in a
// motion, `right` the same for button 2, `drag` (when given) whether the
// event is a motion with a button held, and `wheel` (when given) the entries
// the wheel scrolls by: -kWheelEntries for a notch up, kWheelEntries down, 0
// for any other event; returns true. An empty queue changes nothing and
// returns false.
bool PollMouse(Console& con, int& row, int& col, bool& left, bool& right, bool* drag = nullptr,
               int* wheel = nullptr);

// Scrolls a list of `count` entries shown `rows` at a time by `lines`
// entries (negative: towards the first), as the wheel does: the first shown
// entry `top` moves by as much as the list allows, the cursor by `lines`,
// kept on the list and on the screen. Returns false when nothing moved.
bool ScrollListView(int count, int rows, int lines, int& top, int& cursor);

}  // namespace pdk
