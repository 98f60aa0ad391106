// An app state over a temporary data folder, the platform fakes around it and a window with an
// overlay host, for the settings widget tests.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/ui_context.h"
#include "frame/ui_context_test_util.h"
#include "ops/app_state.h"
#include "testsupport/temp_dir.h"

#ifndef VARNEL_SOURCE_DIR
#error "VARNEL_SOURCE_DIR must name the source tree"
#endif

// Readable failure messages for QString values.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace varnel::testing {

class NoHttp : public HttpClient {
 public:
  void get(const QUrl&, int, std::function<void(std::optional<Response>)> done) override {
    done(std::nullopt);
  }
};

class NoUrls : public UrlOpener {
 public:
  bool open(const QUrl&) override { return false; }
};

class LightMode : public DarkModeSource {
 public:
  bool isDark() const override { return false; }
  void onChange(std::function<void(bool)>) override {}
};

class RecordingLog : public DebugLog {
 public:
  void write(const std::string& entry) override { entries.push_back(entry); }
  std::vector<std::string> entries;
};

// The app's own asset files, read from the source tree.
inline std::optional<std::string> readSourceAsset(std::string_view path) {
  std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/" + std::string(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct AppFixture {
  explicit AppFixture(std::vector<std::string> deviceLocales = {"en-US"})
      : locales(std::move(deviceLocales)) {}

  TempDir dir;
  std::vector<std::string> locales;
  AppState state{[this] {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [] { return makeLocalTime(2026, 3, 5, 9, 30); };
    s.preferredLocales = [this] { return locales; };
    s.readAsset = readSourceAsset;
    return s;
  }()};
  RecordingLog log;
  NoHttp http;
  NoUrls urls;
  LightMode dark;
  testing::FakeFileDialogs files;
  testing::FakePrintService printing;
  UiContext ctx{state, log, http, urls, dark, files, printing};

  std::string folder() const { return dir.path() + "/varnel"; }
  // The file of a document named as the store names it ("settings.json").
  std::string document(const std::string& name) const { return folder() + "/" + name + ".json"; }
  bool hasDocument(const std::string& name) const {
    return std::filesystem::exists(document(name));
  }
  void writeDocument(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder());
    writeFileBytes(document(name), text);
  }
  // The data folder stops taking writes (a file stands where it was), and takes them again.
  void breakDataFolder() {
    std::filesystem::remove_all(folder());
    writeFileBytes(folder(), "not a folder");
  }
  void mendDataFolder() {
    std::filesystem::remove(folder());
    std::filesystem::create_directories(folder());
  }
  // The debug log has an entry for an unexpected failure, starting with `text`.
  bool logged(const std::string& text) const {
    for (const std::string& entry : log.entries) {
      if (entry.rfind("Varnel error: " + text, 0) == 0) return true;
    }
    return false;
  }
};

// A press of the left button on the middle of `target`, through its window as a hand gives it,
// after scrolling it into view as a person would.
inline void press(QWidget* target) {
  for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      scroll->ensureWidgetVisible(target);
      TestWindow::settle();
      break;
    }
  }
  QWidget* window = target->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    target->mapTo(window, target->rect().center()));
  TestWindow::settle();
}

// The visible push button of `root` with the text, or null.
inline QPushButton* visibleButton(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// The widget of the open sheet (the host's top layer) with the object name, or null.
template <class T>
T* inSheet(const TestWindow& w, const QString& name) {
  QWidget* top = w.host()->topLayer();
  return top ? top->findChild<T*>(name) : nullptr;
}

}  // namespace varnel::testing
