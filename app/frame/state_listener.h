// Follows the app state's notifications for a widget, and stops following when its owner is gone.
//
// A screen takes them coalesced: however many notifications come in one turn of the event loop,
// the callback runs once, after that turn, and never after the owner is gone. The owner may also
// ask for the callback itself (a keystroke), coalesced the same way, or run it at once in place of
// a scheduled run; `notified` tells the callback whether the data changed since it last ran.
//
// The root view, the shell and a few others take each notification at once
// (`Delivery::immediate`): the language, the layout direction and the page shown change before any
// screen's coalesced refresh runs. Such a callback runs inside the notification, so an owner whose
// children may notify while they are destroyed holds the listener as a member, without a parent:
// it stops listening before they go.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>

#include "ops/app_state.h"

namespace varnel {

class StateListener : public QObject {
 public:
  enum class Delivery { coalesced, immediate };

  StateListener(AppState& state, QObject* owner, std::function<void()> onChange,
                Delivery delivery = Delivery::coalesced)
      : QObject(owner), state_(state), onChange_(std::move(onChange)) {
    id_ = state_.addListener([this, delivery] {
      notified_ = true;
      if (delivery == Delivery::immediate) {
        runNow();
      } else {
        schedule();
      }
    });
  }
  ~StateListener() override { state_.removeListener(id_); }

  // True while a notification has come since the callback last ran (inside the callback: before
  // this run began).
  bool notified() const { return notified_ || runNotified_; }
  // True while a run is scheduled.
  bool pending() const { return pending_; }

  // Runs the callback after this turn of the event loop, once however often it is asked.
  void schedule() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      if (pending_) runNow();
    });
  }

  // Runs the callback now; a run scheduled before is done by this one.
  void runNow() {
    pending_ = false;
    // A notification that comes while the callback runs counts for the next run.
    const bool outer = runNotified_;
    runNotified_ = notified_;
    notified_ = false;
    // The callback may close the owner, and this with it.
    QPointer<StateListener> alive(this);
    if (onChange_) onChange_();
    if (alive) runNotified_ = outer;
  }

 private:
  AppState& state_;
  std::function<void()> onChange_;
  int id_ = 0;
  bool pending_ = false;
  bool notified_ = false;
  bool runNotified_ = false;
};

}  // namespace varnel
