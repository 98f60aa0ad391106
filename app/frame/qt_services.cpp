/*
 * Connects the program's platform interfaces to Qt: folder and asset lookup, HTTP GET, the
 * browser, light or dark detection, file dialogs and atomic writes. The functions near the top
 * return plain values or small callables that do their lookup when called. HTTP requests and
 * dialogs hand their result to a `done` callback, where an empty optional stands for failure or a
 * cancelled dialog. The dark-mode source merges two inputs, the desktop portal read on a worker
 * thread and the platform palette, and runs its callbacks when the merged answer differs from the
 * last one recorded. Its state is changed on the object's own thread; the worker merely posts its
 * result there.
 */
#include "frame/qt_services.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPalette>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace varnel {

// ---- Folders, locales and assets --------------------------------------------------------------

AppSupportLocator qtAppSupportLocator() {
  // The folder is looked up when the locator is called, not when it is made, because Qt builds the
  // path from the organisation and application names set at that moment.
  return []() -> std::optional<std::string> {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  };
}

std::vector<std::string> qtPreferredLocales() {
  std::vector<std::string> out;
  for (const QString& name : QLocale::system().uiLanguages()) out.push_back(name.toStdString());
  return out;
}

QString findAssetRoot(const QStringList& candidates) {
  for (const QString& folder : candidates) {
    // QDir treats an empty path as the current directory, so without this check an empty candidate
    // would search wherever the program was started.
    if (folder.isEmpty()) continue;
    if (QFileInfo(QDir(folder).filePath(QStringLiteral("assets"))).isDir()) {
      // Made absolute so that the result still holds if the working directory changes later.
      return QDir(folder).absolutePath();
    }
  }
  return {};
}

namespace {

constexpr qint64 kMaxAssetBytes = 16 * 1024 * 1024;

// A relative path of plain names inside "assets/".
bool isAssetPath(std::string_view path) {
  // Checks the path piece by piece between slashes. "assets/l10n/de.json" gives "assets", "l10n"
  // and "de.json" and passes; "assets/../x" fails at its second piece.
  if (!path.starts_with("assets/")) return false;
  size_t start = 0;
  // `<=` lets a trailing slash yield one last empty piece: "assets/fonts/" has size 13, and after
  // "fonts" `start` is 13, so the empty piece is rejected. After a normal last piece `start` is
  // size + 1 and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    // A backslash is a separator on some platforms and could hide a "..", and a zero byte could
    // cut the name short in system calls.
    if (part.find('\\') != std::string_view::npos || part.find('\0') != std::string_view::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

AssetReader qtAssetReader(const QString& assetRoot) {
  // The root is captured by value, so the reader may outlive the string passed in. A refused path,
  // a file that cannot be opened, one that is too large and a read error all give the same empty
  // result.
  return [assetRoot](std::string_view path) -> std::optional<std::string> {
    if (assetRoot.isEmpty() || !isAssetPath(path)) return std::nullopt;
    QFile file(QDir(assetRoot).filePath(QString::fromUtf8(path.data(), qsizetype(path.size()))));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > kMaxAssetBytes) return std::nullopt;
    // Asking for one byte more than the limit reveals a file that grew after the size check, or
    // whose size was not reported truly, without reading it whole.
    const QByteArray bytes = file.read(kMaxAssetBytes + 1);
    if (bytes.size() > kMaxAssetBytes || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes.toStdString();
  };
}

int loadBundledFonts(const QString& assetRoot) {
  if (assetRoot.isEmpty()) return 0;
  const QString folder = QDir(assetRoot).filePath(QStringLiteral("assets/fonts"));
  QStringList files = QDir(folder).entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
  int loaded = 0;
  for (const QString& name : files) {
    // The font database returns an id from 0 up, or -1 when it cannot use the file; such a file is
    // skipped and not counted.
    if (QFontDatabase::addApplicationFont(QDir(folder).filePath(name)) >= 0) ++loaded;
  }
  return loaded;
}

// ---- HTTP -------------------------------------------------------------------------------------

namespace {
constexpr qint64 kMaxResponseBytes = 1024 * 1024;
}

QtHttpClient::QtHttpClient() = default;
QtHttpClient::~QtHttpClient() = default;

QNetworkAccessManager* QtHttpClient::manager() {
  // Made on first use: the network stack costs start-up time that a run without a request saves.
  if (!manager_) manager_ = std::make_unique<QNetworkAccessManager>();
  return manager_.get();
}

void QtHttpClient::get(const QUrl& url, int timeoutMs,
                       std::function<void(std::optional<Response>)> done) {
  if (held_) {
    // The lambda is mutable so that `done` can be moved out of it, which means a queued request
    // may be run only once.
    waiting_.push_back([this, url, timeoutMs, done = std::move(done)]() mutable {
      send(url, timeoutMs, std::move(done));
    });
    return;
  }
  send(url, timeoutMs, std::move(done));
}

void QtHttpClient::hold() { held_ = true; }

void QtHttpClient::release() {
  // The flag is cleared and the queue moved to a local first. A `get` made while the loop runs is
  // then sent at once and cannot change the vector being walked.
  held_ = false;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& send : waiting) send();
}

void QtHttpClient::send(const QUrl& url, int timeoutMs,
                        std::function<void(std::optional<Response>)> done) {
  QNetworkRequest request(url);
  // Redirects are followed, except from https to plain http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager()->get(request);

  // Whatever happens first (finished, timed out, too large) answers; the rest find it answered.
  struct Pending {
    bool answered = false;
    std::function<void(std::optional<Response>)> done;
    void fail() {
      if (answered) return;
      answered = true;
      if (done) done(std::nullopt);
    }
    void succeed(int status, std::string body) {
      if (answered) return;
      answered = true;
      if (done) done(Response{status, std::move(body)});
    }
  };
  // Shared by the three handlers below, so it lives as long as the reply's connections do.
  // `answered` is set before `done` runs, so a handler triggered from inside `done` finds the
  // request already settled.
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);

  // As a child of the reply, the timer is deleted with it and cannot fire on a dead reply.
  auto* timer = new QTimer(reply);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, reply, [reply, pending] {
    // Answer first, then abort: `abort` emits `finished`, whose handler then finds the request
    // answered and only schedules the reply's deletion.
    pending->fail();
    reply->abort();
  });
  // A negative time-out counts as 0, which fires at the next turn of the event loop.
  timer->start(qMax(0, timeoutMs));

  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, pending](qint64 received, qint64) {
                     if (received > kMaxResponseBytes) {
                       pending->fail();
                       reply->abort();
                     }
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pending] {
    // The caller owns a reply from the network manager. Deletion is deferred because the reply is
    // still emitting its signal here.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP status (200, 404, 500 ...) is an answer; no status means the request failed.
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
      pending->fail();
      return;
    }
    // Checked again on the body itself, one byte past the limit, so the limit does not depend on
    // progress signals having arrived.
    const QByteArray body = reply->read(kMaxResponseBytes + 1);
    if (body.size() > kMaxResponseBytes) {
      pending->fail();
      return;
    }
    pending->succeed(status.toInt(), body.toStdString());
  });
}

// ---- Browser ----------------------------------------------------------------------------------

bool QtUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

// ---- Light or dark ----------------------------------------------------------------------------

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
// The portal answers within milliseconds when it runs; the read gives up after this.
constexpr int kPortalTimeoutMs = 250;
// How long the first question waits for the portal's answer before the palette decides.
constexpr std::chrono::milliseconds kPortalWait{20};

bool paletteIsDark(const QPalette& palette) {
  // Lightness runs from 0 to 255, so a window colour of #202020 (32) is dark and #f0f0f0 (240) is
  // light; 128 itself counts as light.
  return palette.color(QPalette::Window).lightness() < 128;
}

// The portal wraps its value in one or two variants depending on its version.
std::optional<uint> colorSchemeValue(QVariant value) {
  // Unwraps as many layers as there are: a variant holding a variant holding 1 gives 1. A value
  // that is not a number gives none, which leaves the choice to the palette.
  while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme;
}

// The portal's colour scheme, or none when no session bus or no portal answers. Safe on any
// thread: the bus connection is shared and thread-safe.
std::optional<uint> readPortalScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
  call << kAppearance << kColorScheme;
  // Blocks the calling thread for up to the time-out, which is why the constructor runs this on a
  // worker.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return colorSchemeValue(reply.arguments().constFirst());
}

}  // namespace

QtDarkModeSource::QtDarkModeSource(bool askDesktopPortal, QObject* parent) : QObject(parent) {
  // Starting `lastReported_` at the palette's answer means that a portal answer arriving later is
  // reported only if it differs from it.
  paletteDark_ = platformPaletteIsDark();
  lastReported_ = paletteDark_;
  if (askDesktopPortal) {
    portalRead_ = std::async(std::launch::async, [this] {
      const std::optional<uint> scheme = readPortalScheme();
      // Taken on this object's thread at the next turn of its loop, unless the first question
      // took it already. The destructor waits for this thread, so `this` is alive here; a posted
      // call to an object deleted meanwhile is dropped.
      QMetaObject::invokeMethod(this, [this, scheme] { takePortalAnswer(scheme, true); },
                                Qt::QueuedConnection);
      return scheme;
    });
  }
  if (qApp) qApp->installEventFilter(this);
}

QtDarkModeSource::~QtDarkModeSource() {
  if (qApp) qApp->removeEventFilter(this);
}

bool QtDarkModeSource::isDark() const {
  // Only the first call made before an answer waits, 20 ms at most. If the read is ready, `get`
  // empties the future, and the call the worker posted later finds `portalAnswered_` set and does
  // nothing. If not, the palette answers now and the posted call delivers the portal's value.
  if (!portalAnswered_ && !portalWaited_ && portalRead_.valid()) {
    portalWaited_ = true;
    if (portalRead_.wait_for(kPortalWait) == std::future_status::ready) {
      const_cast<QtDarkModeSource*>(this)->takePortalAnswer(portalRead_.get(), false);
    }
  }
  // An empty optional equals neither number, so a missing answer and "no preference" both fall
  // through to the palette.
  if (portalScheme_ == 1u) return true;
  if (portalScheme_ == 2u) return false;
  return paletteDark_;
}

void QtDarkModeSource::onChange(std::function<void(bool)> callback) {
  if (callback) callbacks_.push_back(std::move(callback));
}

void QtDarkModeSource::takePortalAnswer(std::optional<uint> scheme, bool tell) {
  if (portalAnswered_) return;
  // Set before `report` or `isDark` is called below, so that `isDark` does not wait on the future
  // again.
  portalAnswered_ = true;
  portalScheme_ = scheme;
  if (tell) {
    report();
  } else {
    // The caller is `isDark`, which returns the new value itself; it is recorded here without
    // running the callbacks.
    lastReported_ = isDark();
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribed even when the read gave no value, as long as the bus is connected, so a later
  // signal can still set the scheme.
  bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
              SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void QtDarkModeSource::portalSettingChanged(const QString& group, const QString& key,
                                            const QDBusVariant& value) {
  // The portal sends this signal for its other settings too.
  if (group != kAppearance || key != kColorScheme) return;
  portalScheme_ = colorSchemeValue(value.variant());
  report();
}

bool QtDarkModeSource::eventFilter(QObject* watched, QEvent* event) {
  // The platform sends ThemeChange to every window when the desktop's theme changes; one probe
  // after the burst is enough.
  if (event->type() == QEvent::ThemeChange && !probePending_) {
    probePending_ = true;
    // The zero timer runs once the events now being handled are done. `probePending_` stays set
    // until then, so further ThemeChange events add no second probe.
    QTimer::singleShot(0, this, [this] { probePalette(); });
  }
  return QObject::eventFilter(watched, event);
}

bool QtDarkModeSource::platformPaletteIsDark() {
  // Until the app sets a palette of its own, the application's palette is the platform's.
  if (!QCoreApplication::testAttribute(Qt::AA_SetPalette)) {
    return paletteIsDark(QGuiApplication::palette());
  }
  const QPalette appPalette = QGuiApplication::palette();
  // A palette with no role of its own resolves to the platform's.
  QPalette unresolved = appPalette;
  unresolved.setResolveMask(0);
  QApplication::setPalette(unresolved);
  // Has to be read between the two `setPalette` calls, while the platform's colours are in force.
  const bool dark = paletteIsDark(QGuiApplication::palette());
  QApplication::setPalette(appPalette);
  return dark;
}

void QtDarkModeSource::probePalette() {
  probePending_ = false;
  paletteDark_ = platformPaletteIsDark();
  report();
}

void QtDarkModeSource::report() {
  const bool dark = isDark();
  if (dark == lastReported_) return;
  // Recorded before the callbacks run, so a nested `report` with the same answer stops at the
  // check above.
  lastReported_ = dark;
  // A callback may add callbacks: call those present now.
  const auto callbacks = callbacks_;
  for (const auto& callback : callbacks) callback(dark);
}

}  // namespace varnel

namespace varnel {

void writeFileAtomically(const QString& path, std::string_view bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  size_t written = 0;
  // A write may take fewer bytes than offered, so the loop continues from where it stopped. Empty
  // input skips the loop and commits an empty file.
  while (written < bytes.size()) {
    const qint64 n = file.write(bytes.data() + written, static_cast<qint64>(bytes.size() - written));
    // Zero counts as failure as well, since the loop would otherwise never advance. Cancelling
    // drops the temporary file and leaves the target as it was.
    if (n <= 0) {
      file.cancelWriting();
      throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    written += static_cast<size_t>(n);
  }
  // The target is replaced only here; returning without a commit would discard what was written.
  if (!file.commit()) {
    throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
}

void QtFileDialogs::pickFile(const std::string& title, const std::vector<std::string>& extensions,
                             std::function<void(std::optional<ChosenFile>)> done) {
  QString filter;
  // The extensions come without a dot: "csv" and "txt" give the filter "*.csv *.txt". An empty
  // list leaves the filter empty, which shows every file.
  if (!extensions.empty()) {
    QStringList patterns;
    for (const std::string& extension : extensions) patterns << "*." + QString::fromStdString(extension);
    filter = patterns.join(' ');
  }
  // The dialog runs its own event loop until it closes, so `done` is called before this method
  // returns, while other events may be handled in between.
  const QString path = QFileDialog::getOpenFileName(parent_, QString::fromStdString(title), QString(), filter);
  if (path.isEmpty()) {
    done(std::nullopt);
    return;
  }
  const QFileInfo info(path);
  ChosenFile picked;
  picked.path = path.toStdString();
  picked.name = info.fileName().toStdString();
  // The clamp keeps a negative size from turning into a huge unsigned number.
  picked.size = static_cast<uint64_t>(std::max<qint64>(0, info.size()));
  done(std::move(picked));
}

void QtFileDialogs::pickSavePath(const std::string& proposedName,
                                 std::function<void(std::optional<std::string>)> done) {
  // Only asks for a path and writes nothing; the proposed name is filled in for the user to
  // change.
  const QString path = QFileDialog::getSaveFileName(parent_, QString(), QString::fromStdString(proposedName));
  if (path.isEmpty()) {
    done(std::nullopt);
    return;
  }
  done(path.toStdString());
}

void QtFileDialogs::saveFile(const std::string& proposedName, std::string bytes,
                             std::function<void(SaveFileOutcome)> done) {
  const QString path = QFileDialog::getSaveFileName(parent_, QString(), QString::fromStdString(proposedName));
  SaveFileOutcome outcome;
  // Cancelling is not an error: the outcome goes back with neither a path nor an exception set
  // here.
  if (path.isEmpty()) {
    done(std::move(outcome));
    return;
  }
  try {
    writeFileAtomically(path, bytes);
    outcome.savedPath = path.toStdString();
  } catch (...) {
    // Handed over as an exception pointer, so a failed write reaches `done` rather than the
    // caller. `done` itself runs after the try block, so what it throws is not mistaken for a
    // failed save.
    outcome.error = std::current_exception();
  }
  done(std::move(outcome));
}

}  // namespace varnel
