// Holding off the user's input while work on another thread uses what an action would change (the
// data folder): no click, key, wheel, touch or shortcut reaches any widget of the application
// until the hold is let go. The windows keep painting, timers keep running; what the user did
// meanwhile is dropped, never queued to run later against changed data.
#pragma once

#include <functional>

class QEvent;

namespace varnel {

// Whether the event is input a person gives: a key, a shortcut, a press, a wheel turn, a touch or
// a context-menu request.
bool isUserInput(const QEvent* event);

// Starts holding input; the returned function lets go (calling it again does nothing more).
std::function<void()> holdInput();

}  // namespace varnel
