// Work on a thread of its own that never runs beside its caller: the two
// hand one turn to and fro, so that the work keeps its place (a walk deep
// in a tree) between its turns while only one of them uses what they
// share. The work may use anything the caller may.
#pragma once

#include <functional>
#include <memory>

namespace pdk {

class TurnTaking {
 public:
  // `work` runs at the first Give; it calls Yield to hand the turn back.
  explicit TurnTaking(std::function<void(TurnTaking&)> work);
  // Abandons work that has not ended: its Yield returns false, and it is
  // waited for.
  ~TurnTaking();
  TurnTaking(const TurnTaking&) = delete;
  TurnTaking& operator=(const TurnTaking&) = delete;

  // The caller's side: runs the work until it yields or ends; true once it
  // has ended.
  bool Give();
  bool Ended() const;
  // The work's side: hands the turn back until the next Give; false when
  // the work is abandoned and is to return at once.
  bool Yield();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pdk
