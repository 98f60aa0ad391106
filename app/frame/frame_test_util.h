// A window with an overlay host, as the app's main window has, for the widget tests.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "frame/overlay.h"
#include "io/translation.h"

namespace varnel::testing {

// A person cannot open a sheet and press its button again within a double-click of the press that
// closed the last one; a test that does so waits that long, or its press is taken as the rest of a
// double-click and swallowed.
inline void waitPastDoubleClick() {
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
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
  static void settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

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
