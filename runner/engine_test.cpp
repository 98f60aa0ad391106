// The app side of the engine interface that the Linux and Windows programs drive, and the rule
// that one copy of the app at a time has the data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_entry.h"
#include "storage/folder_lock.h"
#include "testsupport/temp_dir.h"
#include "windows/dpi_math.h"

namespace varnel {
namespace {

TEST(EngineInterface, SpeaksOneVersion) {
  const VarnelEngineApi* api = varnelEngineApi(VARNEL_ENGINE_API_VERSION);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->version, VARNEL_ENGINE_API_VERSION);
  EXPECT_EQ(api->structSize, sizeof(VarnelEngineApi));
  EXPECT_EQ(varnelEngineApi(VARNEL_ENGINE_API_VERSION + 1), nullptr);
  EXPECT_EQ(varnelEngineApi(0), nullptr);
}


TEST(EngineInterface, AHostCreatesShowsAndReleasesTheApp) {
  testing::TempDir dir;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.path()));
  const VarnelEngineApi* api = varnelEngineApi(VARNEL_ENGINE_API_VERSION);
  const char* arguments[] = {"-platform", "offscreen"};
  // The project folder of a host, where Qt's plugins sit beside the app.
  const std::string project = dir.path() + "/data";
  std::filesystem::create_directories(project);
  VarnelEngine* engine = api->create(project.c_str(), 2, arguments, 900, 600);
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(api->viewWindow(engine), 0u);
  EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QDir(QString::fromStdString(project)).canonicalPath()))
      << QCoreApplication::libraryPaths().join(", ").toStdString();

  auto* registrar = static_cast<VarnelPluginRegistrar*>(api->registrarForPlugin(engine, "VarnelPrintPlugin"));
  ASSERT_NE(registrar, nullptr);
  registrar->registerService(registrar->engineData, "print");

  bool drawn = false;
  api->onNextFrame(engine, [](void* flag) { *static_cast<bool*>(flag) = true; }, &drawn);
  api->forceRedraw(engine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return drawn; }, 10000));

  intptr_t result = 7;
  EXPECT_EQ(api->handleTopLevelMessage(engine, api->viewWindow(engine), 0x001D, 0, 0, &result), 0);
  EXPECT_EQ(result, 7);
  api->reloadSystemFonts(engine);
  EXPECT_GT(api->monitorDpi(0), 0u);
  api->resyncOutputStreams();

  // The app took the data folder: its lock is held until the engine is released.
  const std::string support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  pid_t child = fork();
  if (child == 0) {
    FolderLock lock;
    _exit(lock.acquire(dataFolderLockPath(support)) == FolderLock::Result::heldElsewhere ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was not held";
  api->release(engine);
  FolderLock after;
  EXPECT_EQ(after.acquire(dataFolderLockPath(support)), FolderLock::Result::acquired);
}

// The load starts on a worker as soon as the app state exists: a host that releases the engine at
// once, before any event ran, ends the load cleanly and frees the folder.
TEST(EngineInterface, ReleasedWhileLoadingEndsCleanly) {
  testing::TempDir dir;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.path()));
  const VarnelEngineApi* api = varnelEngineApi(VARNEL_ENGINE_API_VERSION);
  const char* arguments[] = {"-platform", "offscreen"};
  for (int round = 0; round < 3; ++round) {
    VarnelEngine* engine = api->create("", 2, arguments, 900, 600);
    ASSERT_NE(engine, nullptr);
    api->release(engine);
  }
  const std::string support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
  FolderLock after;
  EXPECT_EQ(after.acquire(dataFolderLockPath(support)), FolderLock::Result::acquired);
}

// What the app writes to its debug log (Qt's debug output) while a test runs.
std::vector<std::string>* debugLines = nullptr;
void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (debugLines) debugLines->push_back(text.toStdString());
}

// The texts of the window's visible labels that start with `head`.
std::vector<QString> shownTexts(QWidget* window, const QString& head) {
  std::vector<QString> texts;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text().startsWith(head)) texts.push_back(label->text());
  }
  return texts;
}

// A failure that no screen caught leaves a slot or an event handler: the program logs it, shows it
// over its window and goes on; it never ends the process.
TEST(EngineInterface, AFailureOutOfTheEventLoopIsLoggedShownAndSurvived) {
  testing::TempDir dir;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.path()));
  const VarnelEngineApi* api = varnelEngineApi(VARNEL_ENGINE_API_VERSION);
  const char* arguments[] = {"-platform", "offscreen"};
  VarnelEngine* engine = api->create("", 2, arguments, 900, 600);
  ASSERT_NE(engine, nullptr);
  QWidget* window = QWidget::find(static_cast<WId>(api->viewWindow(engine)));
  ASSERT_NE(window, nullptr);
  // Loaded: a new shop shows its set-up screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget*>(QStringLiteral("setupScreen")) != nullptr; }, 10000));

  std::vector<std::string> lines;
  debugLines = &lines;
  const QtMessageHandler before = qInstallMessageHandler(keepDebugLine);
  auto logged = [&](const std::string& head) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(head, 0) == 0; });
  };

  // A slot run by the event loop.
  QTimer::singleShot(0, window, [] { throw std::runtime_error("the slot failed"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return logged("Varnel error: the slot failed\n#0 "); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return shownTexts(window, QStringLiteral("Something went wrong: ")) ==
           std::vector<QString>{QStringLiteral("Something went wrong: the slot failed")};
  }, 10000));

  // An event handler.
  struct Failing : QObject {
    bool event(QEvent*) override { throw std::logic_error("the handler failed"); }
  } failing;
  QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
  EXPECT_TRUE(QTest::qWaitFor([&] { return logged("Varnel error: the handler failed\n"); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return shownTexts(window, QStringLiteral("Something went wrong: ")) ==
           std::vector<QString>{QStringLiteral("Something went wrong: the handler failed")};
  }, 10000));

  qInstallMessageHandler(before);
  debugLines = nullptr;
  // The program goes on: the window still draws.
  EXPECT_TRUE(window->isVisible());
  bool drawn = false;
  api->onNextFrame(engine, [](void* flag) { *static_cast<bool*>(flag) = true; }, &drawn);
  api->forceRedraw(engine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return drawn; }, 10000));
  api->release(engine);
}

TEST(OneCopyAtATime, ASecondCopyTellsTheUserAndWritesNothing) {
  testing::TempDir dir;
  const std::string support = dir.path() + "/support";
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = fork();
  if (first == 0) {
    // The first copy of the app, as far as the folder is concerned.
    FolderLock lock;
    const char answer = lock.acquire(dataFolderLockPath(support)) == FolderLock::Result::acquired ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char ignored;
    (void)!read(go[0], &ignored, 1);
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  const auto before = std::filesystem::directory_entry(support).exists()
                          ? std::distance(std::filesystem::directory_iterator(support), {})
                          : 0;

  std::vector<std::string> told;
  AppRunOptions options;
  options.appSupportFolder = [support]() -> std::optional<std::string> { return support; };
  options.showNotOpened = [&told](const std::string& text) { told.push_back(text); };
  static char name[] = "varnel";
  static char platform[] = "-platform";
  static char offscreen[] = "offscreen";
  char* argv[] = {name, platform, offscreen, nullptr};
  EXPECT_EQ(varnelRunWith(3, argv, options), 1);
  EXPECT_EQ(told, std::vector<std::string>{"Varnel is already open."});
  // Nothing was read or written: the folder holds the lock file alone, no data folder.
  EXPECT_FALSE(std::filesystem::exists(support + "/varnel"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(support), {}), before);

  const char goOn = 'g';
  (void)!write(go[1], &goOn, 1);
  int status = 0;
  waitpid(first, &status, 0);
}

// A lock that cannot be taken (here its folder cannot be made: a file stands where the support
// folder should be; on Windows also another program holding the lock file without sharing) is
// not passed over: the app tells the user and opens nothing, since going on unlocked would let a
// second copy open the folder beside it.
TEST(OneCopyAtATime, ALockThatCannotBeTakenOpensNothing) {
  testing::TempDir dir;
  const std::string support = dir.path() + "/support";
  testing::writeFileBytes(support, "in the way");

  std::vector<std::string> told;
  AppRunOptions options;
  options.appSupportFolder = [support]() -> std::optional<std::string> { return support; };
  options.showNotOpened = [&told](const std::string& text) { told.push_back(text); };
  // Had the app opened, it ends after its first loaded frame instead of waiting for a user.
  options.onLoadedFrameDrawn = [](QWidget* window) { window->close(); };
  static char name[] = "varnel";
  static char platform[] = "-platform";
  static char offscreen[] = "offscreen";
  char* argv[] = {name, platform, offscreen, nullptr};
  EXPECT_EQ(varnelRunWith(3, argv, options), 1);
  EXPECT_EQ(told, std::vector<std::string>{"Varnel cannot open the shop's data folder. Another program may be "
                                           "using it: close that program, then start Varnel again."});
  EXPECT_EQ(testing::readFileBytes(support), "in the way");
}

TEST(WindowsProgram, DpiScalingCutsTowardZero) {
  const struct {
    int logical;
    unsigned dpi;
    int physical;
  } table[] = {{10, 96, 10}, {1280, 96, 1280}, {10, 120, 12}, {1280, 120, 1600},
               {720, 120, 900}, {10, 144, 15}, {1280, 144, 1920}, {720, 144, 1080}};
  for (const auto& row : table) {
    EXPECT_EQ(runner::scaleForDpi(row.logical, row.dpi), row.physical) << row.logical << " at " << row.dpi;
  }
}

}  // namespace
}  // namespace varnel
