// The system's user and group databases (passwd and group through the
// name service) and what the running user may do with owners: the owner
// window's names, chooser and checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdk {

// One account of a database: its name (the program's form) and number.
struct AccountName {
  std::string name;
  uint32_t id = 0;
};

// Every user, and every group, the databases list, sorted by name, each
// name once.
std::vector<AccountName> ListUsers();
std::vector<AccountName> ListGroups();

// The number of a typed user or group: a name the database knows, or a
// number. False when it is neither.
bool FindUser(std::string_view text, uint32_t& uid);
bool FindGroup(std::string_view text, uint32_t& gid);

// The name of a user or group number, or the number itself as text when
// the database has none.
std::string UserName(uint32_t uid);
std::string GroupName(uint32_t gid);

// Whether the program runs as the superuser, who alone may give a file
// to another owner.
bool IsSuperUser();

// The groups the running user may give a file of theirs: the effective
// group and the supplementary ones, sorted, each once.
std::vector<uint32_t> OwnGroups();

}  // namespace pdk
