#include "testsupport/test_shell.h"

namespace pdk {

TestShell::TestShell(int rows, int cols)
    : con(clock, rows, cols),
      system_([this] {
        box.MakeDir("c");
        return box.MakeSystem("C=c", "c", "home");
      }()),
      sys(*system_),
      sh{st, con, sys, clock} {
  st.ScreenRows = rows;
  // As start-up does: without an open mouse the console drops mouse events.
  con.MouOpen(st.MouseHandle);
}

}  // namespace pdk
