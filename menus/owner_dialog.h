// The owner and group window (Ctrl+X O): the owner and the group of the
// entry under the cursor, or of the selection, as typed names or numbers
// or chosen from the system's user and group databases, with a recursive
// switch for a directory; the change goes through the engine, each
// refusal asked about with its reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell.h"
#include "platform/user_database.h"

namespace pdk {

// The chooser's lines for `accounts`: "name (number)", in their order.
std::vector<std::string> AccountLabels(const std::vector<AccountName>& accounts);

// The groups a user who is not root may give: their own, by name.
std::vector<AccountName> OwnGroupNames();

// The Ctrl+X O row: the window; on <Set>, the owner and group given to
// every entry (an empty field keeps each entry's own), the entries done
// unselected and the panel drawn again.
void OwnerKey(Shell& sh);

}  // namespace pdk
