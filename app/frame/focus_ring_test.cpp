// Keyboard focus must show on every control: the focused control's pixels differ from the same
// control without focus, and the difference lies along its edge (a ring), not only inside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "frame/form_controls.h"
#include "frame/frame_test_util.h"
#include "frame/home_shell.h"
#include "frame/theme.h"

namespace varnel {
namespace {

using testing::TestWindow;

// One control to try: a name for the failure message and a builder. The builder returns the widget
// that takes the focus, which may be a child of the control it created.
struct FocusCase {
  std::string name;
  std::function<QWidget*(QWidget* parent)> make;
};

// The control drawn without and with the keyboard focus.
std::pair<QImage, QImage> drawnBothWays(QWidget* control, QWidget* other) {
  // The focus goes to the other widget first, since showing the window may already have given it
  // to the control, and the two pictures must differ by the focus alone.
  other->setFocus(Qt::TabFocusReason);
  TestWindow::settle();
  const QImage without = control->grab().toImage();
  control->setFocus(Qt::TabFocusReason);
  TestWindow::settle();
  const QImage with = control->grab().toImage();
  return {without, with};
}

// How many pixels differ in the outer band (4 px wide) of the control's box.
int edgeDifferences(const QImage& a, const QImage& b) {
  // Walks the size of the first picture and reads the second at the same places, so both must come
  // from a control that kept its size.
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      // In a box 100 wide, columns 0 to 3 and 96 to 99 count as edge, and rows likewise.
      const bool edge = x < 4 || y < 4 || x >= a.width() - 4 || y >= a.height() - 4;
      if (edge && a.pixel(x, y) != b.pixel(x, y)) ++count;
    }
  }
  return count;
}

TEST(FocusRing, EveryControlShowsTheKeyboardFocusAlongItsEdge) {
  for (bool dark : {false, true}) {
    // Applied before the controls are built, because some of them take their fonts from the theme
    // in their constructors.
    applyTheme(dark ? darkTheme() : lightTheme());
    const std::vector<FocusCase> cases = {
        {"filled button", [](QWidget* p) { return makeButton("Start selling", ButtonStyle::filled, p); }},
        {"outlined button", [](QWidget* p) { return makeButton("Currency", ButtonStyle::outlined, p); }},
        {"text button", [](QWidget* p) { return makeButton("English", ButtonStyle::text, p); }},
        {"destructive button",
         [](QWidget* p) { return makeButton("Restore", ButtonStyle::destructive, p); }},
        {"text field", [](QWidget* p) { return new QLineEdit(p); }},
        {"chip", [](QWidget* p) { return new ChoiceChip("USD $", false, p); }},
        {"radio row", [](QWidget* p) { return new RadioRow("English", QString(), false, p); }},
        {"switch", [](QWidget* p) { return new Switch(true, p); }},
        {"segment",
         [](QWidget* p) {
           // Segment 0 is the selected one, so the ring is tested on an unselected segment.
           auto* control = new SegmentedControl({"Add tax at till", "Prices include tax"}, 0, p);
           return control->segment(1);
         }},
        {"rail destination",
         [](QWidget* p) {
           auto* d = new NavDestination(0, IconKind::settings, NavDestination::Placement::rail, p);
           d->setText("Settings");
           return d;
         }},
    };
    for (const FocusCase& c : cases) {
      SCOPED_TRACE(c.name + (dark ? " (dark)" : " (light)"));
      QWidget window;
      auto* column = new QVBoxLayout(&window);
      QWidget* control = c.make(&window);
      // A segment belongs to its SegmentedControl, not to the window, so there the parent goes
      // into the layout.
      column->addWidget(control->parentWidget() == &window ? control : control->parentWidget());
      auto* other = new QLineEdit(&window);
      column->addWidget(other);
      window.resize(400, 300);
      window.show();
      (void)QTest::qWaitForWindowExposed(&window);
      window.activateWindow();
      QApplication::setActiveWindow(&window);
      TestWindow::settle();
      ASSERT_TRUE(control->focusPolicy() & Qt::TabFocus);
      const auto [without, with] = drawnBothWays(control, other);
      // Without the focus both pictures would be alike, and the check below would blame the ring.
      ASSERT_TRUE(control->hasFocus());
      EXPECT_GT(edgeDifferences(without, with), 20) << "no ring along the edge";
    }
  }
  // The theme applies beyond this test's windows, so the light one is put back for tests that run
  // later.
  applyTheme(lightTheme());
}

}  // namespace
}  // namespace varnel
