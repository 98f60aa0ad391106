// The one QApplication of the frame tests, made before the first test runs. Listing the tests
// does not set environments up, so it needs no platform plugin.
#include <gtest/gtest.h>

#include <QApplication>

#include "frame/theme.h"

namespace {

class QtAppEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Widget tests never need a screen; ctest sets this too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "frame_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    // As the app does at start: every widget is tested in its real look.
    varnel::applyTheme(varnel::lightTheme());
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const kQtApp =
    testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
