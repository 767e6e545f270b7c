/*
 * Two threads pass one turn through a mutex, a condition variable and the flag workTurn: Give sets
 * the flag and waits until it clears, Yield clears it and waits until it is set. The thread starts
 * at the first Give and is joined by the destructor.
 */
#include "platform/turn_taking.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace pdk {

struct TurnTaking::State {
  std::function<void(TurnTaking&)> work;
  mutable std::mutex mutex;
  std::condition_variable turn;
  bool workTurn = false;
  bool ended = false;
  bool abandoned = false;
  std::thread thread;
};

TurnTaking::TurnTaking(std::function<void(TurnTaking&)> work) : state_(std::make_unique<State>()) {
  state_->work = std::move(work);
}

TurnTaking::~TurnTaking() {
  State& s = *state_;
  {
    std::unique_lock lock(s.mutex);
    s.abandoned = true;
    // Yield's wait tests workTurn alone, so abandoned by itself would not wake the work and the
    // join below would hang.
    s.workTurn = true;
  }
  s.turn.notify_all();
  if (s.thread.joinable()) s.thread.join();
}

bool TurnTaking::Give() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  if (s.ended) return true;
  if (!s.thread.joinable()) {
    s.thread = std::thread([this] {
      {
        std::unique_lock start(state_->mutex);
        state_->turn.wait(start, [this] { return state_->workTurn; });
        if (state_->abandoned) {
          state_->ended = true;
          return;
        }
      }
      state_->work(*this);
      std::unique_lock end(state_->mutex);
      // Set under the same lock that hands back the turn, so the Give waiting for it returns true.
      state_->ended = true;
      state_->workTurn = false;
      state_->turn.notify_all();
    });
  }
  s.workTurn = true;
  s.turn.notify_all();
  s.turn.wait(lock, [&s] { return !s.workTurn; });
  return s.ended;
}

bool TurnTaking::Ended() const {
  std::unique_lock lock(state_->mutex);
  return state_->ended;
}

bool TurnTaking::Yield() {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  s.workTurn = false;
  s.turn.notify_all();
  s.turn.wait(lock, [&s] { return s.workTurn; });
  return !s.abandoned;
}

}  // namespace pdk
