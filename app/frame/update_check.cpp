#include "frame/update_check.h"

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <vector>

#include "frame/overlay.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/text_util.h"
#include "io/translation.h"

#ifndef VARNEL_DOWNLOAD_SERVER
#error "VARNEL_DOWNLOAD_SERVER must name the download server (set by the build)"
#endif

namespace varnel {

namespace {

// The orange that marks the update button, in both themes.
constexpr QRgb kUpdateColor = 0xFFFF9800;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first three parts of a version text split at "." and "+"; a part that is not a whole
// number, and a missing part, count as 0.
std::array<int64_t, 3> versionParts(std::string_view text) {
  std::array<int64_t, 3> parts{0, 0, 0};
  size_t index = 0;
  size_t start = 0;
  while (index < parts.size()) {
    size_t end = text.find_first_of(".+", start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    int64_t value = 0;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    parts[index++] = ec == std::errc() && ptr == last && !part.empty() ? value : 0;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// One lookup of the process-wide check: pending until its request has finished.
struct Lookup {
  bool finished = false;
  std::optional<std::string> result;
  std::vector<VersionCallback> waiters;
};

// Product id -> its lookup. It gains one entry per id and loses none, so a failed check is not
// repeated while the app runs; a version published meanwhile is found at the next start.
std::map<std::string, std::shared_ptr<Lookup>, std::less<>>& updateCheck() {
  static std::map<std::string, std::shared_ptr<Lookup>, std::less<>> lookups;
  return lookups;
}

// "/downloads/" + the product id + the suffix, on the built-in server.
QUrl downloadsUrl(std::string_view productId, const QString& suffix) {
  QUrl url(QStringLiteral(VARNEL_DOWNLOAD_SERVER));
  url.setPath(QStringLiteral("/downloads/") +
              QString::fromUtf8(productId.data(), static_cast<qsizetype>(productId.size())) +
              suffix);
  return url;
}

// A circular arrow around a clock hand: "update", on the 24 x 24 grid.
QPixmap updateIconPixmap(const QColor& color, int size, qreal dpr) {
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Most of a circle, open at the upper right where the arrow head sits.
  const QRectF circle(4, 4, 16, 16);
  p.drawArc(circle, 60 * 16, 300 * 16);
  // The head at the arc's start (the 60 degree point), pointing along the turn.
  QPainterPath head;
  head.moveTo(16.0, 3.2);
  head.lineTo(16.4, 7.6);
  head.lineTo(20.6, 6.4);
  p.drawPath(head);
  // The clock hands.
  p.drawLine(QPointF(12, 8.5), QPointF(12, 12.5));
  p.drawLine(QPointF(12, 12.5), QPointF(14.8, 14.2));
  return pixmap;
}

}  // namespace

bool isNewerVersion(std::string_view text, std::string_view current) {
  const auto server = versionParts(text);
  const auto ours = versionParts(current);
  for (size_t i = 0; i < server.size(); ++i) {
    if (server[i] != ours[i]) return server[i] > ours[i];
  }
  return false;
}

bool isVersionText(std::string_view text) {
  const size_t plus = text.find('+');
  const std::string_view number = text.substr(0, plus);
  // Groups of digits joined by single dots, nothing at either end.
  if (number.empty() || number.front() == '.' || number.back() == '.') return false;
  for (size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (c == '.') {
      if (number[i + 1] == '.') return false;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  if (plus == std::string_view::npos) return true;
  const std::string_view build = text.substr(plus + 1);
  if (build.empty()) return false;
  for (char c : build) {
    if (!isDigit(c) && !isLetter(c) && c != '.' && c != '-') return false;
  }
  return true;
}

QUrl versionFileUrl(std::string_view productId) {
  return downloadsUrl(productId, QStringLiteral(".version"));
}

QUrl installerUrl(std::string_view productId) {
  return downloadsUrl(productId, QStringLiteral("-setup.exe"));
}

void fetchLatestVersion(std::string_view productId, HttpClient& http, VersionCallback done,
                        int timeoutMs) {
  http.get(versionFileUrl(productId), timeoutMs,
           [done = std::move(done)](std::optional<HttpClient::Response> response) {
             std::optional<std::string> result;
             if (response && response->status == 200) {
               const std::string_view text = trimText(response->body);
               if (text.size() <= kMaxVersionTextBytes && isVersionText(text) &&
                   isNewerVersion(text)) {
                 result = std::string(text);
               }
             }
             if (done) done(result);
           });
}

void latestVersion(std::string_view productId, HttpClient& http, VersionCallback done) {
  auto& lookups = updateCheck();
  if (auto found = lookups.find(productId); found != lookups.end()) {
    const std::shared_ptr<Lookup>& lookup = found->second;
    if (lookup->finished) {
      if (done) done(lookup->result);
    } else {
      lookup->waiters.push_back(std::move(done));
    }
    return;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->waiters.push_back(std::move(done));
  // Recorded before the request goes out, so a caller during it waits on this same lookup.
  lookups.emplace(std::string(productId), lookup);
  fetchLatestVersion(productId, http, [lookup](const std::optional<std::string>& result) {
    if (lookup->finished) return;
    lookup->finished = true;
    lookup->result = result;
    std::vector<VersionCallback> waiters;
    waiters.swap(lookup->waiters);
    for (const auto& waiter : waiters) {
      if (waiter) waiter(lookup->result);
    }
  });
}

// ---- The button -------------------------------------------------------------------------------

UpdateButton::UpdateButton(UiContext& ctx, std::string productId, QWidget* parent)
    : QPushButton(parent), ctx_(ctx), productId_(std::move(productId)) {
  setButtonStyle(this, ButtonStyle::text);
  // Orange on the text look; the widget's own sheet wins over the application's.
  setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 0px 12px; }"
                               " QPushButton:hover, QPushButton:focus { background: %2; }"
                               " QPushButton:pressed { background: %3; }")
                    .arg(QColor(kUpdateColor).name(),
                         withAlpha(QColor(kUpdateColor), 0.08).name(QColor::HexArgb),
                         withAlpha(QColor(kUpdateColor), 0.12).name(QColor::HexArgb)));
  setIconSize(QSize(18, 18));
  paintIcon();
  retranslate();
  hide();
  connect(this, &QPushButton::clicked, this, &UpdateButton::openNotice);
  // The label follows the language; the hook translates with whatever is current.
  new StateListener(ctx_.state, this, [this] { retranslate(); }, StateListener::Delivery::immediate);

  QPointer<UpdateButton> guard(this);
  latestVersion(productId_, ctx_.http, [guard](const std::optional<std::string>& version) {
    if (guard) guard->showVersion(version);
  });
}

UpdateButton::~UpdateButton() = default;

void UpdateButton::showVersion(const std::optional<std::string>& version) {
  version_ = version;
  setVisible(version_.has_value());
}

void UpdateButton::retranslate() {
  setText(QString::fromStdString(translateViaHook("Update")));
}

void UpdateButton::paintIcon() {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) icon.addPixmap(updateIconPixmap(QColor(kUpdateColor), 18, dpr));
  setIcon(icon);
}

void UpdateButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void UpdateButton::openNotice() {
  if (!version_) return;
  // The notice belongs to the window, not to this button: a title bar rebuilt while it is open
  // must not swallow the user's answer.
  showUpdateNotice(window(), *version_, productId_, ctx_.urls);
}

void showUpdateNotice(QWidget* screen, const std::string& version, std::string_view productId,
                      UrlOpener& urls) {
  const QString title = QString::fromStdString(translateViaHook("Update available"));
  const QString body = QString::fromStdString(translateViaHook(
      "Version {v} is ready (you have {cur}). Download and install it over this one; your sales, "
      "products and settings stay as they are.",
      {{"v", version}, {"cur", kAppVersion}}));
  const QString later = QString::fromStdString(translateViaHook("Later"));
  const QString download = QString::fromStdString(translateViaHook("Download update"));
  const QUrl address = installerUrl(productId);
  // The card's texts are plain text: the version from the server is never read as markup.
  confirmAction(
      screen, title, body, download,
      [&urls, address](bool accepted) {
        // The card has closed by now; whether the browser opened is not reported.
        if (accepted) (void)urls.open(address);
      },
      false, later);
}

}  // namespace varnel
