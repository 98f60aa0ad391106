/*
 * Drops input through an event filter on the application object, which sees events before their
 * receivers do. holdInput() installs the filter and returns a function that deletes it;
 * isUserInput() picks the events to stop.
 */
#include "frame/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace varnel {

namespace {

class InputHold : public QObject {
 public:
  InputHold() { QCoreApplication::instance()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isUserInput(event)) return false;
    // A shortcut is delivered to an action or shortcut object rather than a widget, so it is
    // stopped before the widget test below.
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    // Only what reaches a widget: the window's own handling of the platform's events (a resize, a
    // close) goes on.
    return watched->isWidgetType();
  }
};

}  // namespace

bool isUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

std::function<void()> holdInput() {
  if (!QCoreApplication::instance()) return [] {};
  QPointer<InputHold> hold(new InputHold());
  return [hold]() mutable {
    // Deleting the filter uninstalls it and nulls the QPointer in each copy of this function, so
    // no copy deletes it twice.
    if (hold) delete hold.data();
    hold = nullptr;
  };
}

}  // namespace varnel
