#include "app_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QTimer>
#include <exception>
#include <string>

#include "frame/app_root.h"
#include "frame/background_work.h"
#include "frame/error_display.h"
#include "frame/logo.h"
#include "frame/qt_services.h"
#include "frame/ui_context.h"
#include "io/translation.h"
#include "ops/app_state.h"

#include "customers/customers_screen.h"
#include "products/products_screen.h"
#include "receipt/pdf_printing.h"
#include "reports/reports_screen.h"
#include "sales/sales_screen.h"
#include "settings/settings_screen.h"
#include "settings/setup_screen.h"
#include "till/sell_screen.h"

namespace varnel {

namespace {

// The folders searched for "assets": beside the executable (an installed app), then the source
// tree this build was made from (running from the build folder).
QStringList assetCandidates() {
  QStringList folders{QCoreApplication::applicationDirPath()};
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

// Calls back once, after the first paint of the watched window has been handled.
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* window, std::function<void()> callback)
      : QObject(window), callback_(std::move(callback)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && callback_) {
      watched->removeEventFilter(this);
      auto callback = std::move(callback_);
      callback_ = nullptr;
      QTimer::singleShot(0, this, [callback] { callback(); });
    }
    return false;
  }

 private:
  std::function<void()> callback_;
};

// Puts the global translator back to plain placeholder filling before the app state that it
// translates through is gone.
struct TranslatorHookReset {
  ~TranslatorHookReset() { TranslatorHook::reset(); }
};

}  // namespace

int varnelRunWith(int argc, char** argv, const AppRunOptions& options) {
  // The organisation and application names place the data folder; they are set before anything
  // asks for a folder.
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QApplication app(argc, argv);

  const QString assetRoot = findAssetRoot(assetCandidates());
  loadBundledFonts(assetRoot);
  // Before the first theme is applied, so that it reads the platform's own palette.
  QtDarkModeSource darkMode;

  QtDebugLog log;
  AppServices services;
  services.appSupportFolder =
      options.appSupportFolder ? options.appSupportFolder : qtAppSupportLocator();
  services.clock = options.clock;
  services.preferredLocales = [] { return qtPreferredLocales(); };
  services.readAsset = qtAssetReader(assetRoot);
  services.debugLog = [&log](const std::string& entry) { log.write(entry); };
  AppState state(std::move(services));

  TranslatorHook::set(translateHook(state.translator()));
  TranslatorHookReset hookReset;

  QtHttpClient platformHttp;
  HttpClient& http = options.http ? *options.http : platformHttp;
  QtUrlOpener urls;
  QtFileDialogs files;
  QtPdfPrinter printing;
  UiContext context{state, log, http, urls, darkMode, files, printing};

  AppRoot root(context, appScreens());
  files.setParent(&root);
  printing.setParent(&root);
  root.setWindowTitle(QStringLiteral("Varnel"));
  QApplication::setWindowIcon(appIcon());
  root.setWindowIcon(QApplication::windowIcon());
  root.resize(1280, 720);
  root.move(10, 10);
  root.show();

  if (options.onLoadingFrameDrawn) {
    // The harness hears of the first frame once it has been painted.
    auto* watcher = new FirstPaintWatcher(&root, [&root, &options] {
      options.onLoadingFrameDrawn(&root);
    });
    Q_UNUSED(watcher);
  }

  // The loading screen is drawn at once; the data folder is read on a worker thread meanwhile
  // (nothing else touches the folder before the load is in: no screen that changes data is shown
  // until then), and the result is put in place on this thread.
  runInBackground<AppState::FolderLoad>(
      [&state] { return state.loadFolder(); },
      [&state, &log, &root, &options](WorkOutcome<AppState::FolderLoad> outcome) {
        try {
          AppState::FolderLoad load;
          if (outcome.value) load = std::move(*outcome.value);
          if (outcome.error) load.error = "the load stopped unexpectedly";
          state.finishLoad(std::move(load));
        } catch (const std::exception& e) {
          log.write(std::string("Varnel error: ") + e.what() + "\n" + stackTraceText());
        }
        if (!options.onLoadedFrameDrawn) return;
        QTimer::singleShot(0, &root, [&root, &options] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
          root.repaint();
          options.onLoadedFrameDrawn(&root);
        });
      });

  return app.exec();
}

}  // namespace varnel

int varnelRun(int argc, char** argv) { return varnel::varnelRunWith(argc, argv, {}); }
