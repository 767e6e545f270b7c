#include "core/program.h"

#include <cstdio>
#include <cstring>

namespace pdk {

int RunProgram(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::fprintf(stderr, "pandek: unknown argument: %s\n", argv[i]);
    return 2;
  }
  std::fprintf(stderr, "pandek: the file manager is not built yet\n");
  return 1;
}

}  // namespace pdk
