// What every benchmark that drives widgets needs: platform stand-ins (a benchmark touches no
// network, dialog or printer and logs nothing) and an app state over a data folder, loaded as at
// start-up at the generator's clock, with the context that screens are built on.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/qt_services.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "ops/app_state.h"
#include "shop_generator.h"

namespace varnel::bench {

class NoLog : public DebugLog {
 public:
  void write(const std::string&) override {}
};
class NoHttp : public HttpClient {
 public:
  void get(const QUrl&, int, std::function<void(std::optional<Response>)> done) override {
    if (done) done(std::nullopt);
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
class NoFiles : public FileDialogs {
 public:
  void pickFile(const std::string&, const std::vector<std::string>&,
                std::function<void(std::optional<ChosenFile>)> done) override {
    done(std::nullopt);
  }
  void pickSavePath(const std::string&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void saveFile(const std::string&, std::string, std::function<void(SaveFileOutcome)> done) override {
    done(SaveFileOutcome{});
  }
};
class NoPrinting : public PrintService {
 public:
  void printPdf(const std::string&, std::string, std::function<void(Outcome)> done) override {
    done(Outcome{});
  }
};

#ifdef VARNEL_SOURCE_DIR
// The app's assets (language files) as the source tree holds them.
inline std::optional<std::string> readSourceAsset(std::string_view path) {
  QFile file(QString::fromStdString(std::string(VARNEL_SOURCE_DIR) + "/" + std::string(path)));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}
#endif

// An app state over the data folder under `supportDir`, loaded as the app loads it, in English,
// and a context over it with the stand-ins. `readAsset` gives the language files (none: English
// only).
class BenchApp {
 public:
  explicit BenchApp(const std::string& supportDir,
                    std::function<std::optional<std::string>(std::string_view)> readAsset = {}) {
    AppServices services;
    services.appSupportFolder = [supportDir]() -> std::optional<std::string> { return supportDir; };
    services.clock = [] { return generatedNow(); };
    services.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    if (readAsset) services.readAsset = std::move(readAsset);
    services.debugLog = [](const std::string&) {};
    state = std::make_unique<AppState>(std::move(services));
    state->startLoad();
    context = std::make_unique<UiContext>(UiContext{*state, log, http, urls, dark, files, printing});
  }
  ~BenchApp() {
    context.reset();
    state.reset();
  }
  BenchApp(const BenchApp&) = delete;
  BenchApp& operator=(const BenchApp&) = delete;

  NoLog log;
  NoHttp http;
  NoUrls urls;
  LightMode dark;
  NoFiles files;
  NoPrinting printing;
  std::unique_ptr<AppState> state;
  std::unique_ptr<UiContext> context;
};

// The main of a widget benchmark: a light-themed application on the offscreen platform (unless
// another is asked for) with the bundled fonts, then the benchmarks named on the command line.
// "--smoke" picks the small shop; "--shots DIR" runs `shots` with DIR instead, for the programs
// that also write screenshots of their screens.
inline int runWidgetBenchmarks(int argc, char** argv, const std::function<int(const QString&)>& shots = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args;
  QString shotsFolder;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      setSmokeRun(true);
      continue;
    }
    if (shots && std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
      shotsFolder = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    args.push_back(argv[i]);
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
#ifdef VARNEL_SOURCE_DIR
  loadBundledFonts(QStringLiteral(VARNEL_SOURCE_DIR));
#endif
  applyTheme(lightTheme());
  if (!shotsFolder.isEmpty()) return shots(shotsFolder);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace varnel::bench
