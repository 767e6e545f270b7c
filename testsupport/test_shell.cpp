#include "testsupport/test_shell.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pdk {

TestShell::TestShell(int rows, int cols)
    : con(clock, rows, cols), sys(Options()), sh{st, con, sys, clock} {
  st.ScreenRows = rows;
  // As start-up does: without an open mouse the console drops mouse events.
  con.MouOpen(st.MouseHandle);
}

SystemOptions TestShell::Options() const {
  std::filesystem::create_directories(DriveC());
  SystemOptions o;
  o.drives = "C=" + DriveC();
  o.home = Home();
  o.startDir = DriveC();
  return o;
}

void TestShell::WriteFile(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path p = Root() + "/" + std::string(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TestShell::ReadFile(std::string_view relative) const {
  std::ifstream in(Root() + "/" + std::string(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TestShell::MakeDir(std::string_view relative) const {
  std::filesystem::create_directories(Root() + "/" + std::string(relative));
}

}  // namespace pdk
