// The Qt implementations of the platform services: where the data folder lives, the device's
// languages, the app's bundled files, the debug log, HTTP, the browser and the system's light or
// dark setting. The program wires these; tests wire fakes (or these over temporary folders).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/ui_context.h"
#include "io/translation.h"
#include "storage/data_folder.h"

class QDBusVariant;
class QNetworkAccessManager;

namespace varnel {

// The organisation and application names that place the app's folders (set on the
// QCoreApplication before anything asks for a folder).
inline constexpr const char* kOrganizationName = "Halvorn";
inline constexpr const char* kApplicationName = "Varnel";

// The user's application-data folder for this app (on Linux ~/.local/share/Halvorn/Varnel), or
// none when the platform has none. The data folder "varnel" lies inside it.
AppSupportLocator qtAppSupportLocator();

// The user's preferred languages, most preferred first ("de-CH", "de", "en-US", ...).
std::vector<std::string> qtPreferredLocales();

// The first of the folders that holds an "assets" folder; empty when none does. The program
// passes the folder of its executable first and the source tree last.
QString findAssetRoot(const QStringList& candidates);

// Reads the app's bundled files by their path under the asset root ("assets/l10n/de.json").
// Paths that are absolute, hold "..", or lead outside "assets/" read as none, and so does a
// file above 16 MiB.
AssetReader qtAssetReader(const QString& assetRoot);

// Registers every "*.ttf" under the root's "assets/fonts" with the font database; gives how many
// were taken. Missing fonts are not an error: the theme falls back to the Noto families.
int loadBundledFonts(const QString& assetRoot);

// HTTP GET over one QNetworkAccessManager; a timer aborts a request that has not finished in
// time, and an answer larger than 1 MiB is abandoned. `done` is called exactly once, on the
// user-interface thread.
class QtHttpClient : public HttpClient {
 public:
  QtHttpClient();
  ~QtHttpClient() override;
  void get(const QUrl& url, int timeoutMs,
           std::function<void(std::optional<Response>)> done) override;

  // Requests asked for while held wait, in order, until `release` sends them (their time-out
  // counts from then). The app holds them until its first frame is up: starting the network
  // stack costs tens of milliseconds that the loading screen should not wait for.
  void hold();
  void release();

 private:
  void send(const QUrl& url, int timeoutMs, std::function<void(std::optional<Response>)> done);
  QNetworkAccessManager* manager();
  std::unique_ptr<QNetworkAccessManager> manager_;
  bool held_ = false;
  std::vector<std::function<void()>> waiting_;
};

// The platform's file dialogs (QFileDialog). Saved bytes go through QSaveFile, so a failed write
// leaves an existing file whole. `parent` is the window the dialogs belong to.
class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void pickFile(const std::string& title, const std::vector<std::string>& extensions,
                std::function<void(std::optional<ChosenFile>)> done) override;
  void pickSavePath(const std::string& proposedName,
                    std::function<void(std::optional<std::string>)> done) override;
  void saveFile(const std::string& proposedName, std::string bytes,
                std::function<void(SaveFileOutcome)> done) override;

 private:
  QWidget* parent_ = nullptr;
};

// Writes bytes to a path atomically (QSaveFile: a temporary file beside it, renamed when whole).
// Throws std::runtime_error naming the path on failure.
void writeFileAtomically(const QString& path, std::string_view bytes);

// Opens addresses with the desktop's default handler.
class QtUrlOpener : public UrlOpener {
 public:
  bool open(const QUrl& url) override;
};

// The system's light or dark setting. Where the desktop publishes its colour-scheme preference
// (the freedesktop settings portal) that answer counts and its changes are followed. Otherwise the
// platform's own palette decides: a dark window colour means dark. Since the app installs its own
// palette, the platform's is read by setting an unresolved palette for a moment and putting the
// app's back at once; that happens only when the platform reports a theme change.
//
// Construct it after the QApplication. `askDesktopPortal` false leaves the portal out (tests,
// whose answer must not depend on the desktop they run on). The portal is asked on a worker
// thread from the constructor on: connecting to the session bus and waking the portal can take
// tens of milliseconds (far more where no bus runs), and start-up does other work meanwhile. The
// first `isDark` waits a little for the answer; a later answer counts as soon as it comes, as a
// change of the setting would. So make the source early and ask it late.
class QtDarkModeSource : public QObject, public DarkModeSource {
  Q_OBJECT
 public:
  explicit QtDarkModeSource(bool askDesktopPortal = true, QObject* parent = nullptr);
  ~QtDarkModeSource() override;

  bool isDark() const override;
  void onChange(std::function<void(bool)> callback) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private Q_SLOTS:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  // Takes the portal's answer (the first time only) and follows its changes from then on;
  // `tell` reports a change to the callbacks.
  void takePortalAnswer(std::optional<uint> scheme, bool tell);
  void probePalette();
  static bool platformPaletteIsDark();
  void report();

  // The portal's "color-scheme": 1 prefers dark, 2 prefers light, anything else no preference.
  std::optional<uint> portalScheme_;
  // The portal's answer while it is being read on the worker thread.
  mutable std::future<std::optional<uint>> portalRead_;
  bool portalAnswered_ = false;
  mutable bool portalWaited_ = false;
  bool paletteDark_ = false;
  bool lastReported_ = false;
  bool probePending_ = false;
  std::vector<std::function<void(bool)>> callbacks_;
};

}  // namespace varnel
