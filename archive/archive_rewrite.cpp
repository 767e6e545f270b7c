#include "archive/archive_rewrite.h"

#include <map>
#include <set>

#include "core/directory_walk.h"
#include "core/result_codes.h"
#include "lib/program_path.h"
#include "platform/host_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

// A stored name as members are compared: without a leading "./" or a
// trailing "/".
std::string MemberKey(std::string_view stored) {
  while (stored.starts_with("./")) stored.remove_prefix(2);
  while (stored.size() > 1 && stored.ends_with('/')) stored.remove_suffix(1);
  return std::string(stored);
}

bool Removed(const std::vector<std::string>& removeKeys, const std::string& key) {
  for (const std::string& r : removeKeys) {
    if (key == r || (key.size() > r.size() && key.starts_with(r) && key[r.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// True for a name an archive may hold for a member: relative, and no part
// of it "..", so that no extraction of it lands outside its target.
bool SafeMemberName(std::string_view key) {
  if (key.empty() || key.starts_with('/')) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = key.find('/', start);
    if (key.substr(start, end - start) == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// One host entry to go into the archive.
struct Planned {
  std::string source;
  std::string name;  // its key in the archive
  bool directory = false;
  bool skip = false;  // a member of that name stays instead
};

// Lists what an added directory holds, in the walk's order: each
// directory before what it holds.
class AddPlanner : public WalkVisitor {
 public:
  AddPlanner(OpSession& session, std::vector<Planned>& plan, std::string top)
      : session_(session), plan_(plan) {
    names_.push_back(std::move(top));
  }
  bool cancelled = false;

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    if (dir.failed != kNoError) {
      const OpAction action = dir.step == WalkStep::kList ? OpAction::kList : OpAction::kEnter;
      const std::optional<int> answer =
          session_.Failed({.action = action, .code = dir.failed, .path = dir.path});
      if (!answer) return WalkAnswer::kContinue;
      if (*answer == kCancelAll) {
        cancelled = true;
        return WalkAnswer::kStop;
      }
      return WalkAnswer::kSkip;
    }
    if (dir.depth > 0) names_.push_back(Child(names_.back(), dir.entry->name));
    plan_.push_back({dir.path, names_.back(), true});
    return WalkAnswer::kContinue;
  }
  WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) override {
    plan_.push_back({JoinPath(dir.path, file.name), Child(names_.back(), file.name), false});
    return WalkAnswer::kContinue;
  }
  WalkAnswer LeaveDirectory(WalkDirectory& dir) override {
    if (dir.depth > 0) names_.pop_back();
    return WalkAnswer::kContinue;
  }

 private:
  // The stored name of `programName` (a host name in the program's form)
  // inside the directory `parent`.
  static std::string Child(const std::string& parent, const std::string& programName) {
    std::string host;
    if (!ProgramNameToHost(programName, host)) host = programName;
    return parent + "/" + host;
  }
  OpSession& session_;
  std::vector<Planned>& plan_;
  std::vector<std::string> names_;
};

// Everything the additions bring, directories walked; false when the user
// cancelled.
bool PlanAdditions(OpContext ctx, OpSession& session, const std::vector<ArchiveAddition>& add,
                   std::vector<Planned>& plan) {
  for (const ArchiveAddition& a : add) {
    const std::string key = MemberKey(a.name);
    std::string linkTarget;
    uint16_t attribute = 0;
    const bool link = ctx.sys.ReadLink(a.source, linkTarget) == kNoError;
    if (!link && ctx.sys.DosQFileMode(a.source, attribute) == kNoError &&
        (attribute & kFileDirectory) != 0) {
      WalkDirectory start;
      start.path = a.source;
      WalkOptions options;
      options.heldLevels = false;
      AddPlanner planner(session, plan, key);
      WalkTree(ctx.sys, start, options, planner);
      if (planner.cancelled) return false;
    } else {
      plan.push_back({a.source, key, false});
    }
  }
  return true;
}

}  // namespace

int RewriteArchive(OpContext ctx, OpSession& session, std::string_view archive,
                   const ArchiveChange& change, PasswordAsk askPassword, std::string* detail) {
  std::vector<std::string> removeKeys;
  for (const std::string& r : change.remove) removeKeys.push_back(MemberKey(r));
  for (const ArchiveAddition& a : change.add) {
    if (!SafeMemberName(MemberKey(a.name))) return kErrorInvalidName;
  }
  std::vector<Planned> plan;
  if (!PlanAdditions(ctx, session, change.add, plan)) return kCancelAll;
  std::map<std::string, size_t> planned;
  for (size_t i = 0; i < plan.size(); ++i) planned.emplace(plan[i].name, i);

  ArchiveRewriteIo io(ctx.sys);
  auto failed = [&](int rc) {
    if (detail != nullptr) *detail = io.Detail();
    return rc == kRewritePasswordDeclined ? kCancelAll : rc;
  };
  int rc = io.Open(archive, std::move(askPassword));
  if (rc != kNoError) return failed(rc);

  bool changed = false;
  bool overwriteAll = false;
  std::set<std::string> dropped;  // members left out so far
  RewriteEntry entry;
  for (;;) {
    if (session.Cancelled()) return kCancelAll;
    if (!io.Next(entry, rc)) {
      if (rc != kNoError) return failed(rc);
      break;
    }
    const std::string key = MemberKey(entry.stored);
    // A hard link holds no data of its own: the member it links to must
    // stay, or the link would be left empty.
    if (!entry.directory && !entry.hardlink.empty() &&
        dropped.contains(MemberKey(entry.hardlink))) {
      if (detail != nullptr) *detail = key + " is a hard link to a member deleted";
      return kErrorArchiveCannotHold;
    }
    if (Removed(removeKeys, key)) {
      dropped.insert(key);
      changed = true;
      continue;
    }
    if (auto it = planned.find(key); it != planned.end() && !plan[it->second].skip) {
      Planned& p = plan[it->second];
      if (p.directory && entry.directory) {
        p.skip = true;  // the directory is there already; what goes into it is asked about
      } else {
        const int answer = overwriteAll ? kOverwriteAll : session.ConfirmOverwrite(key);
        if (answer == kOverwriteCancel) return kCancelAll;
        if (answer == kOverwriteAll) overwriteAll = true;
        if (answer == kOverwriteSkip) {
          p.skip = true;
        } else {
          dropped.insert(key);
          changed = true;
          continue;
        }
      }
    }
    const auto total = static_cast<uint64_t>(entry.size > 0 ? entry.size : 0);
    auto bytes = [&](uint64_t done) {
      session.Progress({.source = key,
                        .target = archive,
                        .bytesDone = done,
                        .bytesTotal = total,
                        .filesDone = session.filesDone});
    };
    bytes(0);
    rc = io.Keep(bytes);
    if (rc != kNoError) return failed(rc);
    ++session.filesDone;
    session.Progress({.source = key,
                      .target = archive,
                      .bytesDone = total,
                      .bytesTotal = total,
                      .filesDone = session.filesDone,
                      .ended = true});
  }

  for (const Planned& p : plan) {
    if (p.skip) continue;
    for (;;) {
      if (session.Cancelled()) return kCancelAll;
      uint64_t total = 0;
      auto bytes = [&](uint64_t done) {
        total = done;
        session.Progress({.source = p.source,
                          .target = p.name,
                          .bytesDone = done,
                          .filesDone = session.filesDone});
      };
      bool started = false;
      rc = io.Add(p.source, p.name, bytes, started);
      if (rc == kNoError) {
        changed = true;
        ++session.filesDone;
        session.Progress({.source = p.source,
                          .target = p.name,
                          .bytesDone = total,
                          .bytesTotal = total,
                          .filesDone = session.filesDone,
                          .ended = true});
        break;
      }
      if (started) return failed(rc);
      // Nothing of the file went in: it may be tried again or left out.
      const std::optional<int> answer = session.Failed(
          {.action = OpAction::kOpenSource, .code = rc, .path = p.source, .target = p.name});
      if (!answer) continue;
      if (*answer == kCancelAll) return kCancelAll;
      break;
    }
  }
  if (!changed) return kNothingDone;
  rc = io.Commit();
  if (rc != kNoError) return failed(rc);
  return kDone;
}

}  // namespace pdk
