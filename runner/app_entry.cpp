#include "app_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine_api.h"
#include "storage/folder_lock.h"

#include "frame/app_root.h"
#include "frame/background_work.h"
#include "frame/error_display.h"
#include "frame/logo.h"
#include "frame/qt_services.h"
#include "frame/ui_context.h"
#include "io/translation.h"
#include "ops/app_state.h"

#include "customers/customers_screen.h"
#include "customers/party_sheets.h"
#include "products/products_screen.h"
#include "receipt/pdf_printing.h"
#include "reports/reports_screen.h"
#include "sales/sales_screen.h"
#include "settings/settings_screen.h"
#include "settings/setup_screen.h"
#include "till/sell_screen.h"

namespace varnel {

namespace {

// The folders searched for "assets": the project folder a host names, beside the executable (an
// installed app), then the source tree this build was made from (running from the build folder).
QStringList assetCandidates(const QString& projectFolder) {
  QStringList folders;
  if (!projectFolder.isEmpty()) folders << projectFolder;
  folders << QCoreApplication::applicationDirPath();
#ifdef VARNEL_SOURCE_DIR
  folders << QStringLiteral(VARNEL_SOURCE_DIR);
#endif
  return folders;
}

// The set-up screen and the page of every tab.
ScreenFactories appScreens() {
  ScreenFactories screens;
  screens.setup = createSetupScreen;
  screens.tabs[0] = createSellScreen;
  screens.tabs[1] = createSalesScreen;
  screens.tabs[2] = createProductsScreen;
  screens.tabs[3] = createCustomersScreen;
  screens.tabs[4] = createReportsScreen;
  screens.tabs[5] = createSettingsScreen;
  return screens;
}

// Calls back once, after the first paint in the watched window has been handled. Any widget of the
// window counts: the window's own widget gets no paint where its children cover it whole (the
// home shell or the set-up screen, when the load is in before the first frame).
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, std::function<void()> callback)
      : QObject(window), window_(window), callback_(std::move(callback)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && callback_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      QCoreApplication::instance()->removeEventFilter(this);
      auto callback = std::move(callback_);
      callback_ = nullptr;
      QTimer::singleShot(0, this, [callback] { callback(); });
    }
    return false;
  }

 private:
  QWidget* window_;
  std::function<void()> callback_;
};

}  // namespace

// The program's application object. Qt does not carry an exception out of an event handler or a
// slot: one that leaves them ends the process. Every event the loop delivers passes here, so a
// failure that a screen did not catch is caught where it was delivered, logged and shown by the
// session's error display, and the program goes on with the next event.
class GuardedApplication : public QApplication {
 public:
  using FailureHandler = std::function<void(std::exception_ptr)>;

  GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // The application of this process, or none when a host made a plain one.
  static GuardedApplication* instance() {
    return dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
  }
  // Who is told of a failure: the session, while it lasts. Without one the failure is only
  // logged.
  void setFailureHandler(FailureHandler handler) { handler_ = std::move(handler); }

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      report(std::current_exception());
      return false;
    }
  }

 private:
  void report(std::exception_ptr failure) noexcept {
    try {
      if (handler_) {
        handler_(failure);
        return;
      }
      QtDebugLog log;
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        log.write(std::string("Varnel error: ") + e.what() + "\n" + stackTraceText());
      } catch (...) {
        log.write("Varnel error: unknown error\n" + stackTraceText());
      }
    } catch (...) {
      // Reporting failed as well (out of memory): the program still goes on.
    }
  }

  FailureHandler handler_;
};

namespace {

// Puts the global translator back to plain placeholder filling before the app state that it
// translates through is gone.
struct TranslatorHookReset {
  ~TranslatorHookReset() { TranslatorHook::reset(); }
};

// Tells the user, in the device's language, why the shop is not opened: another copy of the app
// has the data folder, or its lock could not be taken.
void tellNotOpened(const QString& assetRoot, const AppRunOptions& options, FolderLock::Result result) {
  Translator translator;
  translator.loadTranslations(pickDeviceLanguage(qtPreferredLocales()), qtAssetReader(assetRoot));
  const bool otherCopy = result == FolderLock::Result::heldElsewhere;
  const std::string text =
      otherCopy ? translator.translate("Varnel is already open.")
                : translator.translate(
                      "Varnel cannot open the shop's data folder. Another program may be using it: close that "
                      "program, then start Varnel again.");
  if (options.showNotOpened) {
    options.showNotOpened(text);
    return;
  }
  if (otherCopy) QMessageBox::information(nullptr, QStringLiteral("Varnel"), QString::fromStdString(text));
  else QMessageBox::warning(nullptr, QStringLiteral("Varnel"), QString::fromStdString(text));
}

}  // namespace

// Everything the app runs on, over the QApplication of the process: the fonts, the platform's
// services, the app state, the lock on the data folder and the main window.
class AppSession {
 public:
  // Gives none, after telling the user, when another copy of the app holds the data folder or its
  // lock cannot be taken.
  static std::unique_ptr<AppSession> open(const AppRunOptions& options, const QString& projectFolder) {
    const QString assetRoot = findAssetRoot(assetCandidates(projectFolder));
    const AppSupportLocator locator =
        options.appSupportFolder ? options.appSupportFolder : qtAppSupportLocator();
    // Two copies writing one folder would each rewrite the documents from their own memory and
    // lose the other's sales: the second copy stops before it reads or writes anything. A copy
    // that cannot take the lock (another program holds its file without sharing for longer than
    // the app waits) stops too: going on without it would let a later copy open the folder beside
    // this one.
    FolderLock lock;
    if (const std::optional<std::string> support = locator()) {
      const FolderLock::Result result = lock.acquire(dataFolderLockPath(*support), kFolderLockPatience);
      if (result != FolderLock::Result::acquired) {
        if (result == FolderLock::Result::failed)
          QtDebugLog().write("Varnel error: the lock file " + dataFolderLockPath(*support) + " could not be locked");
        tellNotOpened(assetRoot, options, result);
        return nullptr;
      }
    }
    return std::unique_ptr<AppSession>(new AppSession(options, assetRoot, locator, std::move(lock)));
  }

  // Closed while loading (the window shut at once): the worker reads through the app state, so it
  // ends before anything is torn down, and its result, still on its way, finds the session gone.
  ~AppSession() {
    if (GuardedApplication* app = GuardedApplication::instance()) app->setFailureHandler({});
    alive_.reset();
    if (loadFinished_.valid()) loadFinished_.wait();
  }

  AppRoot& root() { return *root_; }

  // Once the window is shown: what its first frame does not need waits for that frame, the
  // window's icon and the network (the update check's request). The harness hears of the first
  // frame once it has been painted.
  void watchFirstFrame(const AppRunOptions& options) {
    new FirstPaintWatcher(root_.get(), [this, hear = options.onLoadingFrameDrawn] {
      if (hear) hear(root_.get());
      QApplication::setWindowIcon(appIcon());
      root_->setWindowIcon(QApplication::windowIcon());
      platformHttp_.release();
    });
  }

 private:
  // The data folder is read on a worker thread from the moment the app state exists, while the
  // window with its loading screen is made and drawn (nothing else touches the folder before the
  // load is in: no screen that changes data is shown until then). The result is put in place on
  // this thread, from its event loop, so after the window is up.
  void startLoad(const AppRunOptions& options) {
    auto finished = std::make_shared<std::promise<void>>();
    loadFinished_ = finished->get_future();
    runInBackground<AppState::FolderLoad>(
        [state = state_.get(), finished] {
          // Told however the load ends, so that the session never waits for nothing.
          struct Tell {
            std::promise<void>& promise;
            ~Tell() { promise.set_value(); }
          } tell{*finished};
          return state->loadFolder();
        },
        [this, alive = std::weak_ptr<char>(alive_),
         onLoaded = options.onLoadedFrameDrawn](WorkOutcome<AppState::FolderLoad> outcome) {
          if (alive.expired()) return;  // the session closed while the load ran
          try {
            AppState::FolderLoad load;
            if (outcome.value) load = std::move(*outcome.value);
            if (outcome.error) load.error = "the load stopped unexpectedly";
            state_->finishLoad(std::move(load));
          } catch (const std::exception& e) {
            log_.write(std::string("Varnel error: ") + e.what() + "\n" + stackTraceText());
          }
          if (!onLoaded) return;
          QTimer::singleShot(0, root_.get(), [this, onLoaded] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            root_->repaint();
            onLoaded(root_.get());
          });
        });
  }

  AppSession(const AppRunOptions& options, const QString& assetRoot, AppSupportLocator locator,
             FolderLock lock)
      : lock_(std::move(lock)) {
    // Before the first theme is applied, so that it reads the platform's own palette; first of
    // all, so that the desktop is asked for its setting while the rest is made.
    darkMode_ = std::make_unique<QtDarkModeSource>();

    AppServices services;
    services.appSupportFolder = std::move(locator);
    services.clock = options.clock;
    services.preferredLocales = [] { return qtPreferredLocales(); };
    services.readAsset = qtAssetReader(assetRoot);
    services.debugLog = [this](const std::string& entry) { log_.write(entry); };
    state_ = std::make_unique<AppState>(std::move(services));
    TranslatorHook::set(translateHook(state_->translator()));
    startLoad(options);
    loadBundledFonts(assetRoot);

    platformHttp_.hold();
    HttpClient& http = options.http ? *options.http : platformHttp_;
    context_ = std::make_unique<UiContext>(
        UiContext{*state_, log_, http, urls_, *darkMode_, files_, printing_});
    context_->sheets.newCustomer = newCustomerSheet();
    context_->sheets.newSupplier = newSupplierSheet();

    root_ = std::make_unique<AppRoot>(*context_, appScreens());
    files_.setParent(root_.get());
    printing_.setParent(root_.get());
    root_->setWindowTitle(QStringLiteral("Varnel"));
    // A failure no screen caught is logged and shown over the window, as the error display does.
    if (GuardedApplication* app = GuardedApplication::instance()) {
      app->setFailureHandler([this](std::exception_ptr failure) {
        displayFailure(root_.get(), state_->translator(), log_, failure);
      });
    }
  }

  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::future<void> loadFinished_;
  // Declared in the order they are made; destroyed the other way round, the window first and the
  // lock last.
  FolderLock lock_;
  std::unique_ptr<QtDarkModeSource> darkMode_;
  QtDebugLog log_;
  std::unique_ptr<AppState> state_;
  TranslatorHookReset hookReset_;
  QtHttpClient platformHttp_;
  QtUrlOpener urls_;
  QtFileDialogs files_;
  QtPdfPrinter printing_;
  std::unique_ptr<UiContext> context_;
  std::unique_ptr<AppRoot> root_;
};

namespace {

void setApplicationNames() {
  // The organisation and application names place the data folder; they are set before anything
  // asks for a folder.
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
}

}  // namespace

int varnelRunWith(int argc, char** argv, const AppRunOptions& options) {
  setApplicationNames();
  GuardedApplication app(argc, argv);
  std::unique_ptr<AppSession> session = AppSession::open(options, QString());
  if (!session) return 1;
  session->root().resize(1280, 720);
  session->root().move(10, 10);
  session->root().show();
  session->watchFirstFrame(options);
  return app.exec();
}

}  // namespace varnel

// ---- The engine interface ---------------------------------------------------------------------

struct VarnelEngine {
  // The arguments outlive the QApplication, which keeps pointers to them.
  std::vector<std::string> arguments;
  std::vector<char*> argv;
  int argc = 0;
  std::unique_ptr<varnel::GuardedApplication> ownApp;
  std::unique_ptr<varnel::AppSession> session;
  VarnelPluginRegistrar registrar{};
  std::vector<std::string> services;  // the platform services whose plugins registered
};

namespace {

using varnel::AppSession;

void registerService(void* engineData, const char* name) {
  static_cast<VarnelEngine*>(engineData)->services.emplace_back(name != nullptr ? name : "");
}

VarnelEngine* engineCreate(const char* projectFolder, int argc, const char* const* argv, int width, int height) {
  auto engine = std::make_unique<VarnelEngine>();
  engine->arguments.emplace_back("varnel");
  for (int i = 0; i < argc; ++i) engine->arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  for (std::string& argument : engine->arguments) engine->argv.push_back(argument.data());
  engine->argv.push_back(nullptr);
  engine->argc = static_cast<int>(engine->arguments.size());
  varnel::setApplicationNames();
  // The project folder holds Qt's libraries and plugins beside the app (on Windows
  // data\platforms\qwindows.dll): Qt looks there too, and must know before the application
  // object loads its platform plugin.
  if (projectFolder != nullptr && *projectFolder != '\0')
    QCoreApplication::addLibraryPath(QString::fromUtf8(projectFolder));
  if (QApplication::instance() == nullptr) {
    engine->ownApp = std::make_unique<varnel::GuardedApplication>(engine->argc, engine->argv.data());
  }
  engine->session = AppSession::open({}, QString::fromUtf8(projectFolder != nullptr ? projectFolder : ""));
  if (!engine->session) return nullptr;
  varnel::AppRoot& root = engine->session->root();
  root.resize(std::max(1, width), std::max(1, height));
  root.move(10, 10);
  root.show();
  engine->session->watchFirstFrame({});
  engine->registrar.engineData = engine.get();
  engine->registrar.registerService = registerService;
  return engine.release();
}

uintptr_t engineViewWindow(VarnelEngine* engine) {
  return engine != nullptr && engine->session ? static_cast<uintptr_t>(engine->session->root().winId()) : 0;
}

void* engineRegistrarForPlugin(VarnelEngine* engine, const char* pluginName) {
  return engine != nullptr && pluginName != nullptr ? &engine->registrar : nullptr;
}

void engineOnNextFrame(VarnelEngine* engine, void (*callback)(void*), void* data) {
  if (engine == nullptr || !engine->session || callback == nullptr) return;
  new varnel::FirstPaintWatcher(&engine->session->root(), [callback, data] { callback(data); });
  engine->session->root().update();
}

void engineForceRedraw(VarnelEngine* engine) {
  if (engine != nullptr && engine->session) engine->session->root().repaint();
}

void engineReloadSystemFonts(VarnelEngine* engine) {
  // The font families are looked up again, and every window redrawn with them.
  QApplication::setFont(QApplication::font());
  if (engine != nullptr && engine->session) engine->session->root().update();
}

int engineHandleTopLevelMessage(VarnelEngine*, uintptr_t, uint32_t, uintptr_t, intptr_t, intptr_t*) {
  return 0;  // the toolkit answers its own window's messages
}

uint32_t engineMonitorDpi(uintptr_t) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  return static_cast<uint32_t>(screen->logicalDotsPerInch() * screen->devicePixelRatio() + 0.5);
}

void engineResyncOutputStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::ios::sync_with_stdio(true);
}

int engineRunEventLoop(VarnelEngine* engine) {
  if (engine == nullptr || !engine->session) return 1;
  return QApplication::exec();
}

void engineRelease(VarnelEngine* engine) {
  if (engine == nullptr) return;
  engine->session.reset();
  engine->ownApp.reset();
  delete engine;
}

const VarnelEngineApi kEngineApi = {
    VARNEL_ENGINE_API_VERSION, sizeof(VarnelEngineApi), engineCreate, engineViewWindow,
    engineRegistrarForPlugin, engineOnNextFrame, engineForceRedraw, engineReloadSystemFonts,
    engineHandleTopLevelMessage, engineMonitorDpi, engineResyncOutputStreams, engineRunEventLoop,
    engineRelease,
};

}  // namespace

const VarnelEngineApi* varnelEngineApi(uint32_t requestedVersion) {
  return requestedVersion == VARNEL_ENGINE_API_VERSION ? &kEngineApi : nullptr;
}

int varnelRun(int argc, char** argv) { return varnel::varnelRunWith(argc, argv, {}); }
