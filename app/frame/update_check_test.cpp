/*
 * Exercises version comparison, the fetch, the shared lookup, the title bar button and its notice,
 * first against an HTTP fake that holds each request until the test answers it, then over real
 * sockets on the local machine. A typical test builds a Context, creates buttons, checks the
 * recorded request, answers it, lets the window settle and reads the widgets or the opened
 * addresses. Lookups made through buttons outlive the test that started them, so those tests take
 * their ids from freshId. Direct fetches leave no such record and may repeat an id.
 */
#include "frame/update_check.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame_test_util.h"
#include "frame/qt_services.h"
#include "frame/ui_context.h"
#include "frame/ui_context_test_util.h"
#include "testsupport/temp_dir.h"

namespace varnel {
namespace {

using testing::FakeDarkMode;
using testing::FakeHttp;
using testing::FakeLog;
using testing::TestWindow;

// ---- Fakes ------------------------------------------------------------------------------------

class FakeUrls : public UrlOpener {
 public:
  // Besides the address, this notes how many overlay layers are up at the moment of the call. That
  // is how a test can tell whether the notice had already closed when the address was handed over;
  // looking at the host afterwards could not show the order.
  bool open(const QUrl& url) override {
    opened.push_back(url);
    if (host) layersWhenOpened.push_back(host->layerCount());
    return false;  // a browser that did not open changes nothing
  }
  std::vector<QUrl> opened;
  std::vector<int> layersWhenOpened;
  // Not owned. While it is null only the addresses are recorded and layersWhenOpened stays empty.
  OverlayHost* host = nullptr;
};

// An app state over a temporary folder with the fakes around it.
struct Context {
  // Declared before `state`, whose folder service reads the path: members are built in this order
  // and destroyed in reverse, so the folder exists for the whole life of the app state.
  testing::TempDir dir;
  // The folder service captures `this`, so a Context has to stay where it was built; a copy or a
  // move would leave the service reading the folder of the old object.
  AppState state{[this] {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    return s;
  }()};
  FakeLog log;
  FakeHttp http;
  FakeUrls urls;
  FakeDarkMode dark;
  testing::FakeFileDialogs files;
  testing::FakePrintService printing;
  // Stays last, after everything it is built from, so that the state and the fakes are there
  // before it and go after it.
  UiContext ctx{state, log, http, urls, dark, files, printing};
};

HttpClient::Response ok(std::string body) { return {200, std::move(body)}; }

// The lookups live for the whole process, as in the app: every test (and every repeat of it)
// asks about product ids of its own.
std::string freshId(const std::string& base) {
  // One counter serves every base text, so the number alone keeps ids apart: the first two calls
  // of a process, with "shared-lookup" and "shared-lookup-other", give "shared-lookup-1" and
  // "shared-lookup-other-2".
  static int counter = 0;
  return base + "-" + std::to_string(++counter);
}

// Finds by the exact shown text, so under a translator hook the translated text has to be passed.
// Gives the first match, or null when no such button is on screen; a button inside a hidden parent
// does not count as visible.
QPushButton* visibleButton(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// Puts a line feed after each visible label, so a search for a phrase cannot match by accident
// across the end of one label and the start of the next.
QString shownTexts(QWidget* root) {
  QString all;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisible()) all += label->text() + QLatin1Char('\n');
  }
  return all;
}

// ---- Versions ---------------------------------------------------------------------------------

TEST(UpdateVersion, ComparesTheFirstThreePartsWithThisBuild) {
  // The table below is written relative to this version. When the build's version is raised this
  // line fails first, and the cases have to be revised with it.
  EXPECT_EQ(kAppVersion, "1.0.2");
  const std::vector<std::pair<const char*, bool>> cases = {
      {"1.0.3", true},   {"1.0.10", true},  {"1.1", true},    {"2", true},
      {"1.1.0+7", true}, {"1.0.2", false},  {"1.0.2+5", false}, {"1.0.1", false},
      {"1.0", false},    {"0.9.9", false},  {"v2.0.0", false}, {"x9", false},
      {"1.0.2.9", false}, {"", false},      {"1.0.x", false},  {"99999999999999999999", false},
  };
  for (const auto& [text, newer] : cases) {
    EXPECT_EQ(isNewerVersion(text), newer) << text;
  }
}

TEST(UpdateVersion, PlainVersionTextOnly) {
  for (const char* good : {"1", "1.0.3", "10.20.30", "1.1.0+7", "1.0.3+build.5-rc"}) {
    EXPECT_TRUE(isVersionText(good)) << good;
  }
  // Stricter than the comparison, which would read some of these as numbers. "1.0.3\n" is refused
  // as well, so a server answer has to be trimmed before it is checked, not after.
  for (const char* bad : {"", ".1", "1.", "1..2", "v1.0.3", "1.0.3+", "1.0 .3", "1.0.3\n",
                          "<b>1.0.3</b>", "1.0.3+a b", "1.0.3+<x>", "-1.0.3", "1,0,3"}) {
    EXPECT_FALSE(isVersionText(bad)) << bad;
  }
}

TEST(UpdateAddresses, ComeFromTheBuiltInHttpsServer) {
  const QUrl version = versionFileUrl("varnel");
  const QUrl installer = installerUrl("varnel");
  EXPECT_EQ(version.scheme(), QStringLiteral("https"));
  // The host is a build setting, so no particular name is expected here: it must be present, and
  // the installer must come from the same host and port as the version file.
  EXPECT_FALSE(version.host().isEmpty());
  EXPECT_EQ(version.path(), QStringLiteral("/downloads/varnel.version"));
  EXPECT_EQ(installer.scheme(), QStringLiteral("https"));
  EXPECT_EQ(installer.host(), version.host());
  EXPECT_EQ(installer.port(), version.port());
  EXPECT_EQ(installer.path(), QStringLiteral("/downloads/varnel-setup.exe"));
  EXPECT_FALSE(installer.hasQuery());
}

// ---- One fetch --------------------------------------------------------------------------------

struct FetchCase {
  const char* name;
  // None stands for a request that got no answer at all, as opposed to an answer with an error
  // status.
  std::optional<HttpClient::Response> response;
  std::optional<std::string> expected;
};

TEST(UpdateFetch, TakesOnlyANewerPlainVersionFromAnAnswerWithStatus200) {
  // The error and redirect rows carry a body that would pass by itself, so only the status can
  // turn them down. The "too long" text is 6 + 64 = 70 bytes against a limit of 64. The byte order
  // mark is a literal of its own because a hex escape takes in every hex digit that follows, and
  // the "2" of "2.0.0" is one.
  const std::vector<FetchCase> cases = {
      {"newer", ok("1.0.3"), "1.0.3"},
      {"blanks and line breaks", ok(" \r\n 1.1.0+7 \n"), "1.1.0+7"},
      {"byte order mark", ok("\xEF\xBB\xBF" "2.0.0\n"), "2.0.0"},
      {"same", ok("1.0.2\n"), std::nullopt},
      {"same build", ok("1.0.2+5"), std::nullopt},
      {"older", ok("0.9.9"), std::nullopt},
      {"not found", HttpClient::Response{404, "1.0.3"}, std::nullopt},
      {"server error", HttpClient::Response{500, "1.0.3"}, std::nullopt},
      {"redirect", HttpClient::Response{302, "1.0.3"}, std::nullopt},
      {"html", ok("<html><body>1.0.3</body></html>"), std::nullopt},
      {"two lines", ok("1.0.3\n1.0.4"), std::nullopt},
      {"letters first", ok("v1.0.3"), std::nullopt},
      {"empty", ok(""), std::nullopt},
      {"too long", ok("1.0.3+" + std::string(kMaxVersionTextBytes, 'a')), std::nullopt},
      {"no answer", std::nullopt, std::nullopt},
  };
  for (const FetchCase& c : cases) {
    FakeHttp http;
    // The outer optional tells whether the callback ran, the inner one is what it was given. With
    // a single optional, "called with none" and "not called yet" would look the same.
    std::optional<std::optional<std::string>> result;
    fetchLatestVersion("varnel", http, [&](const std::optional<std::string>& v) { result = v; });
    ASSERT_EQ(http.requests.size(), 1u) << c.name;
    EXPECT_EQ(http.requests[0].url, versionFileUrl("varnel")) << c.name;
    EXPECT_EQ(http.requests[0].timeoutMs, 6000) << c.name;
    EXPECT_FALSE(result.has_value()) << c.name;  // nothing before the answer
    // The fake runs the callback inside this call, so the result can be read on the next line
    // without an event loop.
    http.answer(0, c.response);
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(UpdateFetch, AVersionAtTheLengthLimitIsTaken) {
  // "1.0.3+" takes 6 bytes and the build tag the other 58, which makes exactly 64. The answer sent
  // below is 67 bytes with its blanks and line break, so the test also shows that the limit
  // applies to the trimmed text.
  const std::string longest = "1.0.3+" + std::string(kMaxVersionTextBytes - 6, '7');
  ASSERT_EQ(longest.size(), kMaxVersionTextBytes);
  FakeHttp http;
  std::optional<std::string> result;
  fetchLatestVersion("varnel", http, [&](const std::optional<std::string>& v) { result = v; });
  http.answer(0, ok("  " + longest + "\n"));
  EXPECT_EQ(result, longest);
}

// ---- The shared lookup ------------------------------------------------------------------------

TEST(UpdateLookup, SeveralButtonsMakeOneRequestAndShareItsResult) {
  Context c;
  const std::string id = freshId("shared-lookup");
  const std::string otherId = freshId("shared-lookup-other");
  TestWindow w;
  auto* bar = new QWidget(w.window());
  auto* row = new QHBoxLayout(bar);
  w.window()->layout()->addWidget(bar);
  std::vector<UpdateButton*> buttons;
  for (int i = 0; i < 3; ++i) {
    buttons.push_back(new UpdateButton(c.ctx, id, bar));
    row->addWidget(buttons.back());
  }
  TestWindow::settle();
  // Three buttons have been built for the same id, yet only the first one's lookup went out; the
  // other two wait on it.
  ASSERT_EQ(c.http.requests.size(), 1u);
  EXPECT_EQ(c.http.requests[0].url, versionFileUrl(id));
  for (UpdateButton* b : buttons) EXPECT_FALSE(b->isVisible());  // pending: takes no space

  // Answering the one request has to reach all three waiting buttons.
  c.http.answer(0, ok("1.0.3\n"));
  TestWindow::settle();
  for (UpdateButton* b : buttons) {
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->version(), std::optional<std::string>("1.0.3"));
    EXPECT_EQ(b->text(), QStringLiteral("Update"));
  }

  // A title bar built after the answer shows the button at once, without a new request.
  auto* later = new UpdateButton(c.ctx, id, bar);
  row->addWidget(later);
  // Read before the window settles: the finished lookup calls back while the constructor is still
  // running.
  EXPECT_EQ(later->version(), std::optional<std::string>("1.0.3"));
  TestWindow::settle();
  EXPECT_TRUE(later->isVisible());
  EXPECT_EQ(c.http.requests.size(), 1u);

  // Another product is looked up on its own.
  UpdateButton other(c.ctx, otherId, nullptr);
  EXPECT_EQ(c.http.requests.size(), 2u);
}

TEST(UpdateLookup, AFailedLookupStaysHiddenForTheWholeRun) {
  Context c;
  const std::string id = freshId("failed-lookup");
  std::vector<std::unique_ptr<UpdateButton>> buttons;
  buttons.push_back(std::make_unique<UpdateButton>(c.ctx, id));
  ASSERT_EQ(c.http.requests.size(), 1u);
  // The body names a newer version on purpose, so it is the status alone that makes this lookup
  // fail.
  c.http.answer(0, HttpClient::Response{500, "1.0.3"});
  // Built after the failure, this button asks the recorded lookup and gets its none, which is why
  // the request count stays at one.
  buttons.push_back(std::make_unique<UpdateButton>(c.ctx, id));
  EXPECT_EQ(c.http.requests.size(), 1u);  // not asked again
  for (const auto& b : buttons) {
    EXPECT_FALSE(b->version().has_value());
    // These buttons have no parent and no window. isHidden would turn false as soon as a button
    // showed itself, which is what must not happen here.
    EXPECT_TRUE(b->isHidden());
  }
}

TEST(UpdateLookup, AButtonGoneBeforeTheAnswerIsNotCalled) {
  Context c;
  const std::string id = freshId("gone-before-answer");
  auto first = std::make_unique<UpdateButton>(c.ctx, id);
  UpdateButton second(c.ctx, id);
  // The button destroyed here is the one whose construction sent the request. Its end must neither
  // cancel the lookup for `second` nor leave a callback that touches the freed button.
  first.reset();
  c.http.answer(0, ok("1.2.0"));
  EXPECT_EQ(second.version(), std::optional<std::string>("1.2.0"));
}

// ---- The notice -------------------------------------------------------------------------------

class UpdateNoticeTest : public ::testing::Test {
 protected:
  // Brings each notice test to the same start: one request answered with a newer version and the
  // button on screen. The failing ASSERT lines end the set-up, and googletest then skips the test
  // body, so no test runs with a missing button.
  void SetUp() override {
    // Lets the fake opener count layers; without it the order of closing and opening could not be
    // checked.
    c.urls.host = w.host();
    button = new UpdateButton(c.ctx, id, w.window());
    w.window()->layout()->addWidget(button);
    ASSERT_EQ(c.http.requests.size(), 1u);
    // The blanks are part of the test: the notice has to show the trimmed "1.1.0".
    c.http.answer(0, ok("  1.1.0\n"));
    TestWindow::settle();
    ASSERT_TRUE(button->isVisible());
  }

  // Declared before the window, so it is destroyed after it: the window takes its button along
  // while the context that the button refers to still exists.
  Context c;
  TestWindow w;
  // googletest builds a new fixture object for each test, so each one gets an id, and with it a
  // request, of its own.
  const std::string id = freshId("notice");
  // Owned by the window it was given as parent; never deleted here.
  UpdateButton* button = nullptr;
};

TEST_F(UpdateNoticeTest, LaterClosesTheNoticeAndTheButtonStays) {
  QTest::mouseClick(button, Qt::LeftButton);
  TestWindow::settle();
  ASSERT_EQ(w.host()->layerCount(), 1);
  const QString texts = shownTexts(w.host());
  EXPECT_TRUE(texts.contains(QStringLiteral("Update available")));
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Version 1.1.0 is ready (you have 1.0.2). Download and install it over this one; your "
      "sales, products and settings stay as they are.")))
      << texts.toStdString();

  visibleButton(w.host(), QStringLiteral("Later"))->click();
  TestWindow::settle();
  EXPECT_EQ(w.host()->layerCount(), 0);
  // "Later" must only close the notice: no address may reach the browser.
  EXPECT_TRUE(c.urls.opened.empty());
  EXPECT_TRUE(button->isVisible());

  // Pressed again, the notice comes back.
  QTest::mouseClick(button, Qt::LeftButton);
  TestWindow::settle();
  EXPECT_EQ(w.host()->layerCount(), 1);
}

TEST_F(UpdateNoticeTest, DownloadClosesTheNoticeThenOpensTheInstallerAddress) {
  button->click();
  TestWindow::settle();
  QPushButton* download = visibleButton(w.host(), QStringLiteral("Download update"));
  ASSERT_NE(download, nullptr);
  download->click();
  TestWindow::settle();
  ASSERT_EQ(c.urls.opened.size(), 1u);
  EXPECT_EQ(c.urls.opened[0], installerUrl(id));
  // One entry of 0 means that the notice was gone when the address was opened. Opening first and
  // closing afterwards would record 1.
  EXPECT_EQ(c.urls.layersWhenOpened, std::vector<int>{0});
  // The opener said no: nothing is shown either way.
  EXPECT_EQ(w.host()->layerCount(), 0);
  EXPECT_EQ(w.host()->messageBar(), nullptr);
}

TEST_F(UpdateNoticeTest, TheVersionTextIsShownAsPlainText) {
  button->click();
  TestWindow::settle();
  // Keeps the test from passing on nothing: if no label named the version, the loop would check no
  // format at all.
  bool found = false;
  for (QLabel* label : w.host()->findChildren<QLabel*>()) {
    if (label->text().contains(QStringLiteral("1.1.0"))) {
      found = true;
      // The version text comes from a server. A QLabel left at its automatic format would render
      // anything that looks like markup, so the label has to be set to plain text.
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
  }
  EXPECT_TRUE(found);
}

TEST(UpdateTexts, PassThroughTheTranslatorHook) {
  // The keys are the English texts themselves, with the placeholders still in them. {v} and {cur}
  // are filled in after the translation, so the German sentence below becomes "Version 1.0.4 statt
  // 1.0.2.".
  auto german = testing::germanTranslator(R"({
    "Update": "Aktualisieren",
    "Update available": "Neue Version",
    "Later": "Nachher",
    "Download update": "Herunterladen",
    "Version {v} is ready (you have {cur}). Download and install it over this one; your sales, products and settings stay as they are.": "Version {v} statt {cur}."
  })");
  // The hook is static and holds for the whole process. It has to be reset before the test ends,
  // or later tests that expect English texts would get German ones.
  TranslatorHook::set(translateHook(*german));
  {
    Context c;
    TestWindow w;
    auto* button = new UpdateButton(c.ctx, freshId("hooked"), w.window());
    w.window()->layout()->addWidget(button);
    c.http.answer(0, ok("1.0.4"));
    TestWindow::settle();
    EXPECT_EQ(button->text(), QStringLiteral("Aktualisieren"));
    button->click();
    TestWindow::settle();
    const QString texts = shownTexts(w.host());
    EXPECT_TRUE(texts.contains(QStringLiteral("Neue Version")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.0.4 statt 1.0.2.")));
    EXPECT_NE(visibleButton(w.host(), QStringLiteral("Nachher")), nullptr);
    EXPECT_NE(visibleButton(w.host(), QStringLiteral("Herunterladen")), nullptr);

    // A language change reaches the label through the app state's notification.
    TranslatorHook::reset();
    // The button takes its text anew inside this call, so the English label can be read at once.
    // With the hook reset, the source text comes back unchanged.
    c.state.notify();
    EXPECT_EQ(button->text(), QStringLiteral("Update"));
  }
  TranslatorHook::reset();
}

// ---- Over real HTTP ---------------------------------------------------------------------------

// Sends the requests meant for the download server to a local server instead, same path.
class LocalRedirect : public HttpClient {
 public:
  // Keeps only a reference to the inner client, which therefore has to outlive this object; the
  // tests declare it first.
  LocalRedirect(HttpClient& inner, quint16 port) : inner_(inner), port_(port) {}
  void get(const QUrl& url, int timeoutMs,
           std::function<void(std::optional<Response>)> done) override {
    // Records the address as the caller built it, before the change, so a test can still check the
    // https address while the traffic goes to the local server over plain http.
    asked.push_back(url);
    QUrl local;
    local.setScheme(QStringLiteral("http"));
    local.setHost(QStringLiteral("127.0.0.1"));
    local.setPort(port_);
    // Only the path is carried over; it is also the key by which LocalServer finds its reply.
    local.setPath(url.path());
    // Time-out and callback go on untouched, so it is the real client's handling of both that gets
    // tested.
    inner_.get(local, timeoutMs, std::move(done));
  }
  std::vector<QUrl> asked;

 private:
  HttpClient& inner_;
  quint16 port_;
};

// A tiny HTTP server on 127.0.0.1 answering each path with a fixed reply, or not at all.
class LocalServer : public QObject {
 public:
  LocalServer() {
    // Port 0 lets the system pick a free one. If listening fails, port() gives 0, which the test
    // checks before it uses the server.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so they are taken until none is
      // left.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        // deleteLater, because the socket is still in the middle of sending this signal and must
        // not be deleted under it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  // Path -> raw answer; a path without one is never answered.
  std::map<QByteArray, QByteArray> answers;

  // States the body's exact length, 6 for "1.0.2\n", and announces the close that serve() carries
  // out after writing.
  static QByteArray reply(int status, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  // Runs each time bytes arrive. A request may come in several pieces, so they are gathered per
  // socket until the blank line that ends the headers; until then the call returns and waits for
  // the next piece.
  void serve(QTcpSocket* socket) {
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    // The request line reads like "GET /downloads/http-same.version HTTP/1.1", so the second word
    // is the path.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray path = words.size() > 1 ? words[1] : QByteArray();
    // Ends the life of `request`, which refers into this map; `path` is a copy and stays usable.
    pending_.erase(socket);
    auto found = answers.find(path);
    if (found == answers.end()) return;  // the slow server: never answers
    socket->write(found->second);
    // Closes only after the bytes just written have been sent, so the reply is not cut short.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> pending_;
};

TEST(UpdateOverHttp, ReadsTheVersionFileFromALocalServer) {
  LocalServer server;
  ASSERT_NE(server.port(), 0);
  server.answers["/downloads/http-newer.version"] = LocalServer::reply(200, " 1.0.3\r\n");
  server.answers["/downloads/http-same.version"] = LocalServer::reply(200, "1.0.2\n");
  server.answers["/downloads/http-missing.version"] = LocalServer::reply(404, "1.0.3");
  // 206 bytes of valid version text, well over the 64 allowed.
  server.answers["/downloads/http-long.version"] =
      LocalServer::reply(200, "1.0.3+" + QByteArray(200, 'a'));
  // The tail is 2 << 20 = 2,097,152 blanks. Trimmed, the text would be a plain "1.0.3", so the
  // none expected below cannot come from the form or length of the version itself.
  server.answers["/downloads/http-huge.version"] =
      LocalServer::reply(200, "1.0.3\n" + QByteArray(2 << 20, ' '));
  // "/downloads/http-slow.version" has no answer.

  QtHttpClient qt;
  LocalRedirect http(qt, server.port());
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http-newer", "1.0.3"}, {"http-same", std::nullopt},  {"http-missing", std::nullopt},
      {"http-long", std::nullopt}, {"http-huge", std::nullopt}, {"http-slow", std::nullopt},
  };
  for (const auto& [id, expected] : cases) {
    std::optional<std::optional<std::string>> result;
    // The short time-out of 500 ms is what ends the "http-slow" case, whose path the server leaves
    // unanswered.
    fetchLatestVersion(id, http, [&](const std::optional<std::string>& v) { result = v; }, 500);
    EXPECT_EQ(http.asked.back(), versionFileUrl(id));
    // Waits up to ten times the request's own time-out, so an unanswered request shows up as a
    // none from the client and not as a test that ran out of time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000)) << id;
    EXPECT_EQ(*result, expected) << id;
  }
}

TEST(UpdateOverHttp, NoServerListeningGivesNone) {
  // The probe gets a port that is free right now and gives it up at the end of the block, so
  // nothing is listening there when the fetch connects.
  quint16 freePort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    freePort = probe.serverPort();
  }
  QtHttpClient qt;
  LocalRedirect http(qt, freePort);
  std::optional<std::optional<std::string>> result;
  fetchLatestVersion("http-nobody", http,
                     [&](const std::optional<std::string>& v) { result = v; }, 2000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
  // The callback did run, and what it was given is none: a failed connection ends like any other
  // failed check.
  EXPECT_FALSE(result->has_value());
}

}  // namespace
}  // namespace varnel
