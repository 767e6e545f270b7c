#include "app/mouse_actions.h"

#include <gtest/gtest.h>

namespace pdk {
namespace {

TEST(ScrollListView, TheViewMovesAndTheCursorKeepsItsRowUntilAnEnd) {
  struct Case {
    const char* what;
    int count, rows, lines;
    int top, cursor;          // before
    int wantTop, wantCursor;  // after
    bool moved;
  } cases[] = {
      {"down in a long list", 100, 16, 3, 1, 5, 4, 8, true},
      {"up in a long list", 100, 16, -3, 10, 12, 7, 9, true},
      {"down near the end: the view stops, the bar goes on", 100, 16, 3, 84, 90, 85, 93, true},
      {"down at the end page moves only the bar", 100, 16, 3, 85, 99, 85, 100, true},
      {"down on the last entry does nothing", 100, 16, 3, 85, 100, 85, 100, false},
      {"up at the top moves only the bar", 100, 16, -3, 1, 2, 1, 1, true},
      {"up on the first entry does nothing", 100, 16, -3, 1, 1, 1, 1, false},
      {"a list that fits moves the bar", 10, 16, 3, 1, 9, 1, 10, true},
      {"an empty list", 0, 16, 3, 1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int top = c.top, cursor = c.cursor;
    EXPECT_EQ(ScrollListView(c.count, c.rows, c.lines, top, cursor), c.moved);
    EXPECT_EQ(top, c.wantTop);
    EXPECT_EQ(cursor, c.wantCursor);
  }
}

}  // namespace
}  // namespace pdk
