#include "lib/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace pdk {
namespace {

// An archive panel's member may hold a path: "*" runs over its separators.
TEST(GroupPattern, AMemberWithAPathIsMatchedWhole) {
  EXPECT_TRUE(GroupPattern("sub*.txt").Matches("sub/gamma.txt"));
  EXPECT_TRUE(GroupPattern("*gamma*").Matches("sub\\gamma.txt"));
  EXPECT_FALSE(GroupPattern("gamma*").Matches("sub/gamma.txt"));
}

// Many stars over a long name that does not match: no backtracking blow-up.
TEST(GroupPattern, ManyStarsOverALongNameStayFast) {
  const GroupPattern many("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
  EXPECT_FALSE(many.Matches(std::string(250, 'a')));
  EXPECT_TRUE(many.Matches(std::string(250, 'a') + "b"));
}

}  // namespace
}  // namespace pdk
