/*
 * Reads the passwd and group databases through the C library: whole lists by iteration, single
 * entries by the reentrant lookups into a local buffer. Names are converted between the host's
 * text form and the program's on the way. Finding falls back from a name to a number, and naming
 * falls back from a missing name to the digits.
 */
#include "platform/user_database.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/host_path.h"

namespace pdk {

namespace {

std::vector<AccountName> Sorted(std::vector<AccountName> list) {
  std::sort(list.begin(), list.end(), [](const AccountName& a, const AccountName& b) {
    // The id breaks ties, and unique keeps the first of equal names, so the lowest number stays:
    // "ops" with 500 and "ops" with 20 leave 20.
    return a.name != b.name ? a.name < b.name : a.id < b.id;
  });
  list.erase(
      std::unique(list.begin(), list.end(),
                  [](const AccountName& a, const AccountName& b) { return a.name == b.name; }),
      list.end());
  return list;
}

bool ParseId(std::string_view text, uint32_t& id) {
  if (text.empty()) return false;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number in range: "12x" stops early, "-1" and "4294967296" fail to
  // parse. 0xFFFFFFFF is refused because chown takes that value, -1 as an id, to mean no change.
  // On failure `id` stays as it was.
  if (ec != std::errc() || end != text.data() + text.size() || value == 0xFFFFFFFFu) return false;
  id = value;
  return true;
}

// A lookup buffer large enough for the entries of the name service.
constexpr size_t kLookupBuffer = 16384;

}  // namespace

std::vector<AccountName> ListUsers() {
  std::vector<AccountName> list;
  setpwent();
  while (const struct passwd* pw = getpwent()) {
    // The entry lives in storage the next getpwent may overwrite, so its name is converted before
    // the loop goes on.
    list.push_back({HostTextToProgram(pw->pw_name), static_cast<uint32_t>(pw->pw_uid)});
  }
  endpwent();
  return Sorted(std::move(list));
}

std::vector<AccountName> ListGroups() {
  std::vector<AccountName> list;
  setgrent();
  while (const struct group* gr = getgrent()) {
    list.push_back({HostTextToProgram(gr->gr_name), static_cast<uint32_t>(gr->gr_gid)});
  }
  endgrent();
  return Sorted(std::move(list));
}

bool FindUser(std::string_view text, uint32_t& uid) {
  const std::string host = ProgramTextToHost(text);
  std::vector<char> buf(kLookupBuffer);
  struct passwd pw;
  struct passwd* found = nullptr;
  // The name goes first: a user named "100" wins over the number 100. A failed lookup, such as an
  // entry too large for the buffer, is treated like an unknown name.
  if (!host.empty() && getpwnam_r(host.c_str(), &pw, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr) {
    uid = static_cast<uint32_t>(found->pw_uid);
    return true;
  }
  return ParseId(text, uid);
}

bool FindGroup(std::string_view text, uint32_t& gid) {
  const std::string host = ProgramTextToHost(text);
  std::vector<char> buf(kLookupBuffer);
  struct group gr;
  struct group* found = nullptr;
  if (!host.empty() && getgrnam_r(host.c_str(), &gr, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr) {
    gid = static_cast<uint32_t>(found->gr_gid);
    return true;
  }
  return ParseId(text, gid);
}

std::string UserName(uint32_t uid) {
  std::vector<char> buf(kLookupBuffer);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr) {
    return HostTextToProgram(found->pw_name);
  }
  return std::to_string(uid);
}

std::string GroupName(uint32_t gid) {
  std::vector<char> buf(kLookupBuffer);
  struct group gr;
  struct group* found = nullptr;
  if (getgrgid_r(static_cast<gid_t>(gid), &gr, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr) {
    return HostTextToProgram(found->gr_name);
  }
  return std::to_string(gid);
}

bool IsSuperUser() {
  return geteuid() == 0;
}

std::vector<uint32_t> OwnGroups() {
  // POSIX leaves open whether getgroups reports the effective group, so it is put in first; the
  // set sorts and drops a repeat.
  std::set<uint32_t> ids{static_cast<uint32_t>(getegid())};
  const int n = getgroups(0, nullptr);
  if (n > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    // If the second call fails, got is -1 and the effective group alone is returned.
    for (int i = 0; i < got; ++i) ids.insert(static_cast<uint32_t>(groups[static_cast<size_t>(i)]));
  }
  return {ids.begin(), ids.end()};
}

}  // namespace pdk
