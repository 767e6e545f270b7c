#include "fileops/permissions_work.h"

#include <optional>
#include <string>
#include <vector>

#include "core/directory_walk.h"
#include "lib/program_path.h"
#include "platform/system.h"

namespace pdk {

namespace {

constexpr uint32_t kPermissionBits = 07777;
constexpr uint32_t kExecuteBits = 0111;

bool Reaches(ApplyTo applyTo, bool directory) {
  return applyTo == ApplyTo::kEverything || (applyTo == ApplyTo::kDirectories) == directory;
}

// One entry's change: its status read, the new bits or owners worked out
// and set, each failure asked about. Counts what it changed.
class EntryChanger {
 public:
  EntryChanger(const OpContext& cx, OpSession& session, const EntryChange& change, int& changed)
      : cx_(cx), session_(session), change_(change), changed_(changed) {}

  // Changes `path` (`link`: a link of a walk, which gets owners, never
  // bits). Returns kDone, a skipped failure's code or kCancelAll.
  int Change(const std::string& path, bool link) {
    FilePermissions now;
    if (!change_.owner) {
      if (link) return kDone;
      // One lookup of the name reads the bits and sets them.
      bool set = false;
      const auto plan = [&](const FilePermissions& p) {
        const uint32_t want =
            p.IsLink() ? p.mode : ChangedMode(p.mode, p.IsDirectory(), change_.mode);
        set = want != (p.mode & kPermissionBits);
        return want;
      };
      const int rc = Retry(path, OpAction::kSetPermissions,
                           [&] { return cx_.sys.ChangePermissions(path, plan, now); });
      return set ? Counted(rc) : rc;
    }
    if (int rc = Query(path, now); rc != kDone) return rc;
    return SetOwner(path, now);
  }

  // Reads the status of `path`; a failure is asked about as the change's.
  int Query(const std::string& path, FilePermissions& now) {
    const OpAction action = change_.owner ? OpAction::kSetOwner : OpAction::kSetPermissions;
    return Retry(path, action, [&] { return cx_.sys.QueryPermissions(path, now); });
  }

  // Gives `path`, whose status is `now`, the bits `want`.
  int SetMode(const std::string& path, const FilePermissions& now, uint32_t want) {
    if ((now.mode & kPermissionBits) == want) return kDone;
    return Counted(Retry(path, OpAction::kSetPermissions,
                         [&] { return cx_.sys.SetPermissions(path, want, now); }));
  }

 private:
  int SetOwner(const std::string& path, const FilePermissions& now) {
    const uint32_t uid =
        change_.uid == System::kKeepId || change_.uid == now.uid ? System::kKeepId : change_.uid;
    const uint32_t gid =
        change_.gid == System::kKeepId || change_.gid == now.gid ? System::kKeepId : change_.gid;
    if (uid == System::kKeepId && gid == System::kKeepId) return kDone;
    const OpAction action = uid != System::kKeepId ? OpAction::kSetOwner : OpAction::kSetGroup;
    return Counted(Retry(path, action, [&] { return cx_.sys.SetOwner(path, uid, gid); }));
  }

  int Counted(int rc) {
    if (rc == kDone) ++changed_;
    return rc;
  }

  template <typename Call>
  int Retry(const std::string& path, OpAction action, const Call& call) {
    for (;;) {
      const int rc = call();
      if (rc == kNoError) return kDone;
      if (auto answer =
              session_.Failed({.action = action, .code = rc, .path = FullName(cx_.sys, path)})) {
        return *answer;
      }
    }
  }

  const OpContext& cx_;
  OpSession& session_;
  const EntryChange& change_;
  int& changed_;
};

// Tells the hooks of the entry under way and, at once, that it is done.
void Progress(OpSession& session, std::string_view path) {
  session.Progress({.source = path, .target = {}, .filesDone = session.filesDone});
  session.Progress({.source = path, .target = {}, .filesDone = ++session.filesDone, .ended = true});
}

// The recursive change as a visitor of the walk. A directory that is to
// lose bits keeps what lets the walk list and enter it until it is left;
// one that cannot be listed gets the bits it is to gain first and is
// tried again.
class TreeChange : public WalkVisitor {
 public:
  TreeChange(OpSession& session, const EntryChange& change, EntryChanger& changer,
             std::string_view top)
      : session_(session), change_(change), changer_(changer), top_(top) {}

  int Result() const { return cancelled_ ? kCancelAll : result_; }

  // Gives the start directory `path` the bits it gains before it is
  // opened, which may be what it lacks to be opened.
  int GrantStart() {
    if (change_.owner || !Reaches(change_.applyTo, true)) return kDone;
    bool gained = false;
    const int rc = Grant(top_, granted_, gained);
    startGranted_ = rc == kDone;
    return rc;
  }
  // The start could not be opened after all: it gets its final bits.
  int StartFailed() {
    return startGranted_ && granted_.reached ? changer_.SetMode(top_, granted_.now, granted_.final)
                                             : kDone;
  }

  WalkAnswer EnterDirectory(WalkDirectory& dir) override {
    if (session_.Cancelled()) return Stop();
    if (dir.depth == 0 && startGranted_) {
      grantedFor_ = dir.path;
      startGranted_ = false;
    }
    const bool own = Reaches(change_.applyTo, true);
    if (dir.failed != kNoError) {
      if (own && !change_.owner && grantedFor_ != dir.path) {
        grantedFor_ = dir.path;
        bool gained = false;
        const int rc = Grant(PathOf(dir), granted_, gained);
        if (rc == kCancelAll) return Stop();
        if (rc == kDone && gained) return WalkAnswer::kContinue;
      }
      const OpAction action = dir.step == WalkStep::kList ? OpAction::kList : OpAction::kEnter;
      const std::optional<int> answer =
          session_.Failed({.action = action, .code = dir.failed, .path = dir.path});
      if (!answer) return WalkAnswer::kContinue;
      // What it was given for the walk goes again.
      if (grantedFor_ == dir.path && granted_.reached) {
        Done(changer_.SetMode(PathOf(dir), granted_.now, granted_.final));
      }
      grantedFor_.clear();
      if (*answer == kCancelAll) return Stop();
      result_ = *answer;
      return WalkAnswer::kSkip;
    }
    Pending p;
    if (grantedFor_ == dir.path) {
      p = granted_;
    } else if (own) {
      bool gained = false;
      const int rc = Grant(PathOf(dir), p, gained);
      if (rc == kCancelAll) return Stop();
      if (rc != kDone) result_ = rc;
    }
    grantedFor_.clear();
    pending_.push_back(p);
    Progress(session_, dir.path);
    return WalkAnswer::kContinue;
  }

  WalkAnswer File(WalkDirectory& dir, const WalkEntry& file) override {
    if (session_.Cancelled()) return Stop();
    if (!Reaches(change_.applyTo, false)) return WalkAnswer::kContinue;
    if (file.link && !change_.owner) return WalkAnswer::kContinue;
    const std::string path = JoinPath(dir.path, file.name);
    Progress(session_, path);
    return Done(changer_.Change(path, file.link));
  }

  WalkAnswer LeaveDirectory(WalkDirectory& dir) override {
    const Pending p = pending_.back();
    pending_.pop_back();
    if (!p.reached) return WalkAnswer::kContinue;
    return Done(changer_.SetMode(PathOf(dir), p.now, p.final));
  }

 private:
  struct Pending {
    bool reached = false;  // its bits are still to become `final`
    FilePermissions now;   // its status as the walk left it
    uint32_t final = 0;
  };

  std::string PathOf(const WalkDirectory& dir) const { return dir.depth == 0 ? top_ : dir.path; }

  // Gives the directory its owners, or the bits it gains (`gained` tells
  // whether there were any), leaving in `p` what it is to have once left.
  int Grant(const std::string& path, Pending& p, bool& gained) {
    p = Pending();
    if (change_.owner) return changer_.Change(path, false);
    FilePermissions now;
    if (int rc = changer_.Query(path, now); rc != kDone) return rc;
    const uint32_t old = now.mode & kPermissionBits;
    p.final = ChangedMode(old, true, change_.mode);
    const uint32_t interim = old | p.final;
    gained = interim != old;
    if (gained) {
      if (int rc = changer_.SetMode(path, now, interim); rc != kDone) return rc;
      now.mode = (now.mode & ~kPermissionBits) | interim;
    }
    p.now = now;
    p.reached = true;
    return kDone;
  }

  WalkAnswer Done(int rc) {
    if (rc == kCancelAll) return Stop();
    if (rc != kDone) result_ = rc;
    return WalkAnswer::kContinue;
  }
  WalkAnswer Stop() {
    cancelled_ = true;
    return WalkAnswer::kStop;
  }

  OpSession& session_;
  const EntryChange& change_;
  EntryChanger& changer_;
  std::string top_;
  std::vector<Pending> pending_;
  std::string grantedFor_;  // the directory given bits to be listed
  Pending granted_;
  int result_ = kDone;
  bool cancelled_ = false;
  bool startGranted_ = false;
};

}  // namespace

uint32_t ChangedMode(uint32_t mode, bool directory, const ModeChange& change) {
  mode &= kPermissionBits;
  uint32_t set = change.set & kPermissionBits;
  if (change.executeIfAny && !directory && (mode & kExecuteBits) == 0) set &= ~kExecuteBits;
  return (mode & ~(change.clear & kPermissionBits)) | set;
}

int ChangeEntry(const OpContext& cx, OpSession& session, std::string_view name, bool directory,
                const EntryChange& change, int& changed) {
  EntryChanger changer(cx, session, change, changed);
  const std::string path(name);
  if (!directory || !change.recursive) {
    Progress(session, path);
    return changer.Change(path, false);
  }
  TreeChange work(session, change, changer, path);
  if (int rc = work.GrantStart(); rc != kDone) return rc;
  DirectoryHandle start;
  for (;;) {
    const int rc = cx.sys.OpenDirectory(path, start);
    if (rc == kNoError) break;
    if (auto answer = session.Failed(
            {.action = OpAction::kEnter, .code = rc, .path = FullName(cx.sys, path)})) {
      const int restored = work.StartFailed();
      return *answer == kCancelAll || restored == kDone ? *answer : restored;
    }
  }
  WalkDirectory top;
  top.path = start.Path();
  top.handle = std::move(start);
  WalkTree(cx.sys, top, {.heldLevels = true, .hidden = true}, work);
  return work.Result();
}

}  // namespace pdk
