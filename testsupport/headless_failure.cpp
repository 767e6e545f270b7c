// The test binary's report of a headless console's failure: it fails the
// running test through GoogleTest and lets it go on.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/headless_console.h"

namespace pdk {

void FailHeadlessTest(const std::string& why) {
  ADD_FAILURE() << why;
}

}  // namespace pdk
