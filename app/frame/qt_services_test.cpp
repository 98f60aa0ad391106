/*
 * Runs the Qt versions of asset reading, font loading, folder and locale lookup, dark-mode
 * detection and HTTP against real files, a real event loop and real loopback sockets. Asset tests
 * build a new temporary tree for each test; HTTP tests start a local server and turn the client's
 * callback into a return value by running the event loop. That server lives on the test's own
 * thread, so it answers only while the loop runs. Organisation name, application name, palette and
 * proxy are process-wide: a test that changes the names or palette sets them again before it ends.
 */
#include "frame/qt_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frame/frame_test_util.h"
#include "frame/theme.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::TempDir;
using testing::writeFileBytes;

// ---- Assets -----------------------------------------------------------------------------------

class AssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() + "/assets/l10n");
    writeFileBytes(dir.file("assets/l10n/de.json"), R"({"Sell":"Verkaufen"})");
    // Lies in the root but beside the assets folder, so a path that climbs out of that folder
    // would find a real file and the test would notice.
    writeFileBytes(dir.file("secret.txt"), "not an asset");
  }
  TempDir dir;
};

TEST_F(AssetTest, ReadsFilesUnderTheAssetsFolderOnly) {
  const AssetReader read = qtAssetReader(QString::fromStdString(dir.path()));
  EXPECT_EQ(read("assets/l10n/de.json"), std::optional<std::string>(R"({"Sell":"Verkaufen"})"));
  // Each path must read nothing: a missing file, real or absolute paths outside the folder, ".."
  // routes that resolve to secret.txt, a folder, an empty path, and other spellings of a file that
  // does exist (doubled slash, "." segment, trailing slash).
  for (const char* path :
       {"assets/l10n/fr.json", "secret.txt", "assets/../secret.txt", "assets/l10n/../../secret.txt",
        "/etc/hostname", "assets//l10n/de.json", "assets/./l10n/de.json", "assets/l10n", "",
        "assets/l10n/de.json/"}) {
    EXPECT_EQ(read(path), std::nullopt) << path;
  }
  // No asset folder found: nothing reads.
  EXPECT_EQ(qtAssetReader(QString())("assets/l10n/de.json"), std::nullopt);
}

TEST_F(AssetTest, FirstCandidateWithAnAssetsFolderIsTheRoot) {
  TempDir empty;
  const QString withAssets = QString::fromStdString(dir.path());
  // The empty name and the existing folder without assets are passed over rather than ending the
  // search.
  EXPECT_EQ(findAssetRoot({QString(), QString::fromStdString(empty.path()), withAssets,
                           QStringLiteral("/")}),
            QDir(withAssets).absolutePath());
  // With no match the result is an empty string, the same value for which the reader made in the
  // test above reads nothing.
  EXPECT_EQ(findAssetRoot({QString::fromStdString(empty.path())}), QString());
}

TEST_F(AssetTest, FontsThatAreMissingOrBrokenAreSkipped) {
  const QString root = QString::fromStdString(dir.path());
  EXPECT_EQ(loadBundledFonts(root), 0);  // no fonts folder
  std::filesystem::create_directories(dir.path() + "/assets/fonts");
  writeFileBytes(dir.file("assets/fonts/Broken.ttf"), "not a font");
  // The folder now holds one file, yet the count stays 0: it counts fonts loaded, not files found.
  EXPECT_EQ(loadBundledFonts(root), 0);
  const std::string noto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
  // Runs only on machines that have this font. Broken.ttf is still in the folder, so a result of 1
  // also shows that a bad file does not stop the good one from loading.
  if (std::filesystem::exists(noto)) {
    std::filesystem::copy_file(noto, dir.path() + "/assets/fonts/NotoSans-Regular.ttf");
    EXPECT_EQ(loadBundledFonts(root), 1);
  }
}

// ---- Folders and locales ----------------------------------------------------------------------

TEST(QtServices, DataFolderIsUnderTheOrganisationAndApplication) {
  const QString organisation = QCoreApplication::organizationName();
  const QString application = QCoreApplication::applicationName();
  QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  const std::optional<std::string> folder = qtAppSupportLocator()();
  // The names are put back before the ASSERT, because a failing ASSERT returns from the test at
  // once and would leave them changed for later tests.
  QCoreApplication::setOrganizationName(organisation);
  QCoreApplication::setApplicationName(application);
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->ends_with("/Halvorn/Varnel")) << *folder;
}

TEST(QtServices, PreferredLocalesAreTheSystemsUiLanguages) {
  const auto locales = qtPreferredLocales();
  EXPECT_EQ(locales.size(), size_t(QLocale::system().uiLanguages().size()));
}

// ---- Light or dark ---------------------------------------------------------------------------

// The app installs its own palette: the system's setting must still be read from the platform's
// palette (light on the offscreen platform), and the app's palette must stay in force.
TEST(QtDarkMode, ReadsThePlatformBehindTheAppsOwnPalette) {
  applyTheme(darkTheme());
  {
    // The app's palette is dark while the platform is light, so a source that read the app's
    // palette would answer true here. The inner scope ends the source before the light theme is
    // applied below.
    QtDarkModeSource source(false);
    EXPECT_FALSE(source.isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkTheme().pageBackground);

    int changes = 0;
    source.onChange([&](bool) { ++changes; });
    QWidget widget;
    QEvent themeChange(QEvent::ThemeChange);
    // sendEvent delivers at once, so both events arrive before the event loop turns and form one
    // burst.
    QCoreApplication::sendEvent(&widget, &themeChange);
    QCoreApplication::sendEvent(&widget, &themeChange);
    testing::settleEvents();  // the probe runs at the next turn of the event loop
    // Probed (once for the burst), still light: nothing to report, the app's palette kept.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(source.isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkTheme().pageBackground);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), darkScheme().onSurface);
  }
  applyTheme(lightTheme());
}

// ---- HTTP -------------------------------------------------------------------------------------

// A server on the loopback address that answers every request with a fixed text, or never.
class LocalServer {
 public:
  // With std::nullopt the server still accepts connections and records requests but writes nothing
  // back.
  explicit LocalServer(std::optional<QByteArray> answer) : answer_(std::move(answer)) {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // Takes every connection that is waiting. The sockets are children of server_ and are
      // deleted with it at the latest.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // Bytes from all connections go into one buffer that is not cleared, so a test can look
          // for several requests in it afterwards.
          request_ += socket->readAll();
          if (!request_.contains("\r\n\r\n") || !answer_) return;
          socket->write(*answer_);
          // Closes only after the written bytes have been sent, so a long answer is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
    // No port is given, so the system picks a free one and url() reads it back. EXPECT is used
    // because ASSERT cannot return from a constructor.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
  }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  const QByteArray& request() const { return request_; }

 private:
  QTcpServer server_;
  std::optional<QByteArray> answer_;
  QByteArray request_;
};

// Content-Length is counted in bytes from the body: " 1.0.3\n" gives 7.
QByteArray httpAnswer(int status, const QByteArray& reason, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class HttpTest : public ::testing::Test {
 protected:
  // Requests must go straight to the loopback server, whatever proxy was set before.
  void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

  // Sends the request and waits for the answer; none when `done` was never called.
  std::optional<std::optional<HttpClient::Response>> fetch(const QUrl& url, int timeoutMs) {
    // Two levels: the outer is empty if the callback never ran, the inner if the client reported
    // that no answer came. Tests assert the outer one before looking inside.
    std::optional<std::optional<HttpClient::Response>> result;
    int calls = 0;
    // The callback writes to this call's locals, so it has to run before fetch returns; keep
    // timeoutMs within the 5000 ms waited below.
    client.get(url, timeoutMs, [&](std::optional<HttpClient::Response> response) {
      ++calls;
      result = std::move(response);
    });
    (void)QTest::qWaitFor([&] { return calls > 0; }, 5000);
    // A second answer would come from what is still queued for the request (its time-out, its
    // reply's last signals); once that has run, and the reply is gone, none can come.
    testing::settleEvents();
    EXPECT_LE(calls, 1);
    return result;
  }

  QtHttpClient client;
};

TEST_F(HttpTest, StatusAndBodyOfAnAnswer) {
  struct Case {
    int status;
    QByteArray reason;
    QByteArray body;
  };
  // Error statuses still count as answers and carry their body; only the lack of an answer gives
  // none. The first body's leading space and newline must arrive untrimmed.
  for (const Case& c : {Case{200, "OK", " 1.0.3\n"}, Case{404, "Not Found", "missing"},
                        Case{500, "Internal Server Error", ""}}) {
    SCOPED_TRACE(c.status);
    // A new server for each case starts with an empty request buffer, which the startsWith check
    // below relies on.
    LocalServer server(httpAnswer(c.status, c.reason, c.body));
    const auto result = fetch(server.url(QStringLiteral("/downloads/varnel.version")), 3000);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->status, c.status);
    EXPECT_EQ((*result)->body, c.body.toStdString());
    EXPECT_TRUE(server.request().startsWith("GET /downloads/varnel.version HTTP/1.1"));
  }
}

TEST_F(HttpTest, NoAnswerInTimeGivesNoneOnce) {
  // The connection succeeds and stays open, so the 200 ms time-out is what ends the request.
  LocalServer silent(std::nullopt);
  const auto result = fetch(silent.url(QStringLiteral("/v")), 200);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
}

TEST_F(HttpTest, RefusedConnectionGivesNone) {
  // Listening and then closing yields a port number that was free a moment ago, so connecting to
  // it is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  const auto result = fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/v").arg(port)), 3000);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
}

TEST_F(HttpTest, OversizedAnswerIsAbandoned) {
  // The answer is well formed with status 200, so its 2 MiB body is the reason for getting none.
  LocalServer server(httpAnswer(200, "OK", QByteArray(2 * 1024 * 1024, 'x')));
  const auto result = fetch(server.url(QStringLiteral("/big")), 5000);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
}

// Held requests reach the server only once released, and each is answered once.
TEST_F(HttpTest, HeldRequestsWaitForTheRelease) {
  LocalServer server(httpAnswer(200, "OK", "2.0.0"));
  client.hold();
  std::vector<int> answered;
  for (int i : {1, 2}) {
    client.get(server.url(QStringLiteral("/v%1").arg(i)), 3000,
               [&answered, i](std::optional<HttpClient::Response> response) {
                 EXPECT_TRUE(response.has_value());
                 answered.push_back(i);
               });
  }
  // Another client's request, made after them, goes out and is answered while they wait.
  QtHttpClient other;
  bool otherAnswered = false;
  other.get(server.url(QStringLiteral("/other")), 3000,
            [&](std::optional<HttpClient::Response> response) { otherAnswered = response.has_value(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return otherAnswered; }, 5000));
  EXPECT_TRUE(answered.empty());
  // The buffer already holds the other client's request, so the absence of this prefix shows that
  // neither /v1 nor /v2 was sent.
  EXPECT_FALSE(server.request().contains("GET /v"));

  client.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, 5000));
  // Gives a repeated answer time to arrive; the exact count is checked again afterwards.
  testing::settleEvents();
  EXPECT_EQ(answered.size(), 2u);
  EXPECT_TRUE(server.request().contains("GET /v1 HTTP/1.1"));
  EXPECT_TRUE(server.request().contains("GET /v2 HTTP/1.1"));

  // Released, a request goes out at once.
  const auto result = fetch(server.url(QStringLiteral("/v3")), 3000);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
}

}  // namespace
}  // namespace varnel
