// A window with an overlay host, as the app's main window has, for the widget tests.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>

#include "frame/overlay.h"
#include "io/translation.h"

namespace varnel::testing {

// Lets posted events (layout requests, deferred deletes, work queued for the next turn) run, as
// the event loop does between two things a person does.
inline void settleEvents() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Clicks through the window's own queue, each press and release stamped with the time a platform
// would give it, so that a test sends a double-click, or two clicks as far apart in time as it
// likes, without waiting. The times continue those of QTest's own mouse functions (which add a
// millisecond before each press, and half a second after each release so that no two of their
// clicks make a double-click).

// A click at `at`, `afterMs` after the last mouse event sent to any window. It leaves the clock at
// its own time, so that a click that follows it soon is the second of a double-click.
inline void clickAt(QWindow* window, QPoint at, int afterMs = 2 * QTest::mouseDoubleClickInterval) {
  QTest::lastMouseTimestamp += afterMs;
  const QPointF global = window->mapToGlobal(QPointF(at));
  qt_handleMouseEvent(window, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, QTest::lastMouseTimestamp);
  qt_handleMouseEvent(window, QPointF(at), global, Qt::NoButton, Qt::LeftButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, QTest::lastMouseTimestamp);
  settleEvents();
}

// Two clicks at `at`, `gapMs` apart, well after anything before them and well before anything
// after them.
inline void doubleClickAt(QWindow* window, QPoint at, int gapMs = 100) {
  clickAt(window, at);
  clickAt(window, at, gapMs);
  QTest::lastMouseTimestamp += 2 * QTest::mouseDoubleClickInterval;
}

class TestWindow {
 public:
  explicit TestWindow(int width = 1280, int height = 720, const Translator* translator = nullptr)
      : window_(std::make_unique<QWidget>()) {
    auto* column = new QVBoxLayout(window_.get());
    screen_ = new QLabel(QStringLiteral("screen"), window_.get());
    column->addWidget(screen_);
    host_ = new OverlayHost(window_.get(), translator);
    window_->resize(width, height);
    window_->show();
    (void)QTest::qWaitForWindowExposed(window_.get());
    settle();
  }

  QWidget* window() const { return window_.get(); }
  OverlayHost* host() const { return host_; }
  // A widget of the window's content, standing for the screen that asks.
  QWidget* screen() const { return screen_; }

  void resize(int width, int height) {
    window_->resize(width, height);
    settle();
  }

  // Lets posted events (layout requests, deferred deletes) run.
  static void settle() { settleEvents(); }

 private:
  std::unique_ptr<QWidget> window_;
  QLabel* screen_ = nullptr;
  OverlayHost* host_ = nullptr;
};

// A translator for German with the given JSON entries.
inline std::unique_ptr<Translator> germanTranslator(const std::string& json) {
  auto translator = std::make_unique<Translator>();
  translator->loadTranslations("de", [json](std::string_view) { return std::optional(json); });
  return translator;
}

}  // namespace varnel::testing
