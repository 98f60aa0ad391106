// Follows the app state's notifications for a widget: however many notifications come in one turn
// of the event loop, the callback runs once, after that turn, and never after the owner is gone.
// The owner may also ask for the callback itself (a keystroke), coalesced the same way; `notified`
// tells the callback whether the data changed since it last ran.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <utility>

#include "ops/app_state.h"

namespace varnel {

class StateListener : public QObject {
 public:
  StateListener(AppState& state, QObject* owner, std::function<void()> onChange)
      : QObject(owner), state_(state), onChange_(std::move(onChange)) {
    id_ = state_.addListener([this] {
      notified_ = true;
      schedule();
    });
  }
  ~StateListener() override { state_.removeListener(id_); }

  // True while a notification has come since the callback last ran.
  bool notified() const { return notified_; }

  // Runs the callback after this turn of the event loop, once however often it is asked.
  void schedule() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      if (onChange_) onChange_();
      notified_ = false;
    });
  }

 private:
  AppState& state_;
  std::function<void()> onChange_;
  int id_ = 0;
  bool pending_ = false;
  bool notified_ = false;
};

}  // namespace varnel
