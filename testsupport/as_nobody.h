// Runs a piece of a test as the unprivileged user nobody (65534), in a
// child process: root ignores permission bits, so a refusal the platform
// leaves to them can only be seen so.
#pragma once

#include <functional>

namespace pdk {

inline constexpr unsigned kNobodyId = 65534;

// Forks; the child drops every group and takes nobody's user and group,
// runs `body` and ends. True when the child got that far and `body`
// returned true. The child shares nothing with the parent afterwards: check
// what it did to files in the parent, and let `body` check the rest.
bool AsNobody(const std::function<bool()>& body);

}  // namespace pdk
