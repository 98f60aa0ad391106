// The Qt implementations of the platform services: where the data folder lives, the device's
// languages, the app's bundled files, the debug log, HTTP, the browser and the system's light or
// dark setting. The program wires these; tests wire fakes (or these over temporary folders).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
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

 private:
  QNetworkAccessManager* manager();
  std::unique_ptr<QNetworkAccessManager> manager_;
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
// whose answer must not depend on the desktop they run on).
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
  void readPortal();
  void probePalette();
  static bool platformPaletteIsDark();
  void report();

  // The portal's "color-scheme": 1 prefers dark, 2 prefers light, anything else no preference.
  std::optional<uint> portalScheme_;
  bool paletteDark_ = false;
  bool lastReported_ = false;
  bool probePending_ = false;
  std::vector<std::function<void(bool)>> callbacks_;
};

}  // namespace varnel
