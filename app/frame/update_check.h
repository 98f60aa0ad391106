// The update check: the app's only network access.
//
// The maker's download server publishes one small text file per product, "/downloads/<id>.version",
// holding the newest version number. The app reads it once per process and product id; when it
// names a later version than this build's, the title bar shows an orange "Update" button whose
// notice opens the installer's address, "/downloads/<id>-setup.exe", in the user's browser. The
// app itself downloads and installs nothing.
//
// The server's scheme and host are fixed when the app is built (the CMake setting
// VARNEL_DOWNLOAD_SERVER, which must be an https address): neither address is ever taken from an
// answer. Every failure of the check ends as if there were no newer version, silently.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frame/ui_context.h"

namespace varnel {

// The version of this build, compared with the server's and shown in the notice.
inline constexpr std::string_view kAppVersion = "1.0.2";
// The product id the title bar's button asks about.
inline constexpr std::string_view kAppProductId = "varnel";
// The whole request, connection to last byte.
inline constexpr int kUpdateCheckTimeoutMs = 6000;
// The longest version text taken from the server, after trimming; a longer answer is not a
// version file.
inline constexpr size_t kMaxVersionTextBytes = 64;

// True when `text` names a later version than `current`. Both are split at every "." and "+";
// the first three parts are read as whole numbers (a part that is not one, or is missing, counts
// as 0) and compared in order: the first pair that differs decides.
bool isNewerVersion(std::string_view text, std::string_view current = kAppVersion);

// True for a plain version number: dot-separated groups of digits ("1", "1.0.3"), optionally
// followed by "+" and a build tag of letters, digits, "." and "-" ("1.1.0+7").
bool isVersionText(std::string_view text);

// The address of the product's version file and of its installer on the download server.
QUrl versionFileUrl(std::string_view productId);
QUrl installerUrl(std::string_view productId);

using VersionCallback = std::function<void(const std::optional<std::string>&)>;

// One GET of the product's version file through `http`, with a time-out on the whole request.
// Gives the trimmed text when the answer has status 200, is a plain version number of at most
// kMaxVersionTextBytes and is newer than this build; none in every other case (no network,
// time-out, another status, an answer that is not a version, not newer).
void fetchLatestVersion(std::string_view productId, HttpClient& http, VersionCallback done,
                        int timeoutMs = kUpdateCheckTimeoutMs);

// The newer version for the product id, or none. The first call for an id starts
// `fetchLatestVersion` over `http` and records the lookup for the rest of the process; every
// later call for that id waits on the same lookup, so one request is sent per id and process, and
// a call after it finished gets the result at once (before it returns). A failed lookup is not
// repeated.
void latestVersion(std::string_view productId, HttpClient& http, VersionCallback done);

// The title bar's update button: takes no space and shows nothing until the lookup for its
// product id gives a newer version; then an orange text button "Update" with an update icon,
// which opens the notice. Its texts pass through `translateViaHook`.
class UpdateButton : public QPushButton {
  Q_OBJECT
 public:
  UpdateButton(UiContext& ctx, std::string productId, QWidget* parent = nullptr);
  ~UpdateButton() override;

  const std::string& productId() const { return productId_; }
  // The newer version found; none while the lookup is pending or when it found none.
  const std::optional<std::string>& version() const { return version_; }

  // The notice for the version found: "Later" closes it; "Download update" closes it and then
  // opens the installer's address in the browser.
  void openNotice();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showVersion(const std::optional<std::string>& version);
  void retranslate();
  void paintIcon();

  UiContext& ctx_;
  std::string productId_;
  std::optional<std::string> version_;
};

// Shows the update notice for `version` over the window of `screen`; the answer "Download
// update" opens the product's installer address through `urls`, after the notice has closed.
void showUpdateNotice(QWidget* screen, const std::string& version, std::string_view productId,
                      UrlOpener& urls);

}  // namespace varnel
