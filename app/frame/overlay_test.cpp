/*
 * Checks the in-window messages, confirmations and sheets from the outside: a test builds a
 * TestWindow, opens something through the free functions, answers it with clicks or keys, and then
 * reads the host's state and the values that callbacks recorded. TestWindow::settle() stands
 * between an action and the checks that depend on its after-effects; where a check comes before
 * it, the effect has to be there at once. OpenSheet is the shared sheet fixture, giving tests the
 * context, the field, the Save button and the delivered result. The double-click tests run a table
 * of small scenes against several timings, and the last tests cover keyboard activation,
 * right-to-left layout and wrapped actions.
 */
#include "frame/overlay.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "frame/controls.h"
#include "frame/frame_test_util.h"
#include "frame/theme.h"

namespace varnel {
namespace {

using testing::TestWindow;

// Searches the whole tree below the root and takes the first visible match, so labels must be
// unique among what is open. A button behind another dialog still counts, since being covered does
// not make a widget invisible to Qt. Several callers use the result without a null check, so a
// missing button ends the test run there.
QPushButton* buttonWithText(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// Takes the first visible tool button to be the close button. That holds because the sheet bodies
// and actions built here contain labels, line edits and push buttons only; a body with its own
// tool button could be picked instead.
QToolButton* closeButtonOf(QWidget* root) {
  for (QToolButton* b : root->findChildren<QToolButton*>()) {
    if (b->isVisible()) return b;
  }
  return nullptr;
}

// A point of the widget in the coordinates of `to`.
QPoint centreIn(const QWidget* widget, const QWidget* to) {
  // mapTo() needs `to` to be an ancestor of the widget, so pass the card, the page or the window
  // that holds it.
  return widget->mapTo(to, widget->rect().center());
}

// ---- Messages ---------------------------------------------------------------------------------

TEST(Message, SecondMessageReplacesTheFirstAtOnce) {
  TestWindow w;
  showMessage(w.screen(), QStringLiteral("First"));
  QWidget* first = w.host()->messageBar();
  ASSERT_NE(first, nullptr);
  showMessage(w.screen(), QStringLiteral("Second"), true);
  // Read before settle(), so the second text has to be in place by the time showMessage returns.
  EXPECT_EQ(w.host()->messageText(), QStringLiteral("Second"));
  EXPECT_TRUE(w.host()->messageIsError());
  TestWindow::settle();
  // The first bar is gone for good: one bar is left and it shows the second text.
  int visibleBars = 0;
  // Counts every visible direct child of the host, which equals the number of bars only because no
  // dialog or sheet is open here.
  for (QWidget* child : w.host()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) ++visibleBars;
  }
  EXPECT_EQ(visibleBars, 1);
  EXPECT_EQ(w.host()->messageText(), QStringLiteral("Second"));
}

TEST(Message, ErrorBarIsFilledWithTheNegativeStatusColour) {
  // The theme is application-wide state, so it is set before each window is built, and the light
  // theme is put back after the loop for the tests that follow.
  for (const Theme& theme : {lightTheme(), darkTheme()}) {
    applyTheme(theme);
    TestWindow w;
    showMessage(w.screen(), QStringLiteral("Enter an amount."), true);
    QWidget* bar = w.host()->messageBar();
    ASSERT_NE(bar, nullptr);
    QImage image = bar->grab().toImage();
    // The sample is taken half way along, away from the corners, and two pixels from the top,
    // above the text, so that it hits the fill and not a letter.
    QColor middle = image.pixelColor(image.width() / 2, 2);
    EXPECT_EQ(middle.rgb(), theme.status->negative.rgb());

    // A plain message right after an error must not inherit the error fill.
    showMessage(w.screen(), QStringLiteral("Saved."));
    image = w.host()->messageBar()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, 2).rgb(), theme.scheme.inverseSurface.rgb());
  }
  applyTheme(lightTheme());
}

TEST(Message, BarFloatsAtTheBottomAboveTheInsetAndInsideTheWindow) {
  TestWindow w(600, 800);
  w.host()->setBottomInset(80);
  // 300 letters without a space give no place to break a line and are far wider than the window,
  // which puts the side margins to the test.
  showMessage(w.screen(), QString(300, QLatin1Char('x')));
  QWidget* bar = w.host()->messageBar();
  ASSERT_NE(bar, nullptr);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With the inset of 80 and
  // a gap of 16 the bar ends at 704 in a window 800 high.
  EXPECT_EQ(bar->geometry().bottom() + 1, 800 - 80 - 16);
  EXPECT_GE(bar->x(), 16);
  EXPECT_LE(bar->geometry().right() + 1, 600 - 16);
}

TEST(Message, LastsItsLifetimeAndAReplacedBarTakesNoTimeFromTheNext) {
  TestWindow w;
  EXPECT_EQ(w.host()->messageLifetime(), 4000);
  // A short life, so that the test sees bars go.
  const int life = 300;
  // Must come before the first message, because a bar keeps the lifetime it was shown with.
  w.host()->setMessageLifetime(life);
  QElapsedTimer clock;
  clock.start();
  showMessage(w.screen(), QStringLiteral("First"));
  // -1 means the second bar has not been shown yet. The wait below tests for it, so that a moment
  // without a bar before the second message cannot end the wait too early.
  qint64 secondShownAt = -1;
  QString shownWhenTheFirstRanOut;
  // Half way through the first bar's life the second replaces it, and it is still there when the
  // first one's time has run out.
  QTimer::singleShot(life / 2, [&] {
    showMessage(w.screen(), QStringLiteral("Second"));
    secondShownAt = clock.elapsed();
  });
  // With a life of 300 the second bar comes at 150 and this looks at 375: after the first bar's
  // end at 300, but before the second one's at 450. If the first bar's timer also took down its
  // successor, the text read here would not be "Second".
  QTimer::singleShot(life + life / 4, [&] { shownWhenTheFirstRanOut = w.host()->messageText(); });
  // The limit of ten lifetimes only stops a hanging test; the wait ends as soon as the second bar
  // is gone.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return secondShownAt >= 0 && w.host()->messageBar() == nullptr; }, 10 * life));
  // This is when the wait noticed the end, which can be later than the end itself. Only a lower
  // bound is therefore checked: 300 * 19 / 20 = 285 ms.
  const qint64 goneAt = clock.elapsed();
  EXPECT_EQ(shownWhenTheFirstRanOut, QStringLiteral("Second"));
  // Its whole life from its own showing (timers may fire a twentieth early).
  EXPECT_GE(goneAt - secondShownAt, life * 19 / 20);
}

TEST(Message, ScreenWithoutHostShowsNothing) {
  QWidget lonely;
  // A widget with no host above it is allowed: the call has to return without showing anything.
  showMessage(&lonely, QStringLiteral("Nobody sees this"));
  EXPECT_EQ(OverlayHost::of(&lonely), nullptr);
}

// ---- Confirmation -----------------------------------------------------------------------------

struct ConfirmCase {
  // Becomes part of the test's name through the generator below, so it must be unique in the list
  // and made of letters, digits or underscores only.
  const char* name;
  // Answers the open confirmation in one way.
  std::function<void(TestWindow&)> answer;
  bool expected;
};

class ConfirmTest : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(ConfirmTest, GivesTrueOnlyForTheActionButton) {
  TestWindow w;
  // Empty until the callback runs, which keeps "not answered yet" apart from an answer of false.
  std::optional<bool> result;
  confirmAction(
      w.screen(), QStringLiteral("Delete product?"), QStringLiteral("It goes for good."),
      QStringLiteral("Delete"), [&](bool ok) { result = ok; }, true);
  // The card is open but unanswered when confirmAction returns, as no event loop runs inside it.
  ASSERT_EQ(w.host()->layerCount(), 1);
  EXPECT_FALSE(result.has_value());  // nothing until the user answers
  GetParam().answer(w);
  TestWindow::settle();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, GetParam().expected);
  EXPECT_EQ(w.host()->layerCount(), 0);
}

// The two buttons are triggered with click(), which sends no mouse events, so these cases check
// the answers and not the delivery of input.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmTest,
    ::testing::Values(ConfirmCase{"ActionButton",
                                  [](TestWindow& w) {
                                    buttonWithText(w.host(), QStringLiteral("Delete"))->click();
                                  },
                                  true},
                      ConfirmCase{"Cancel",
                                  [](TestWindow& w) {
                                    buttonWithText(w.host(), QStringLiteral("Cancel"))->click();
                                  },
                                  false},
                      ConfirmCase{"Escape",
                                  [](TestWindow& w) {
                                    // The key goes to whatever has the focus in the window, so
                                    // this also requires the open confirmation to have taken the
                                    // focus.
                                    QTest::keyClick(w.host()->window()->focusWidget(),
                                                    Qt::Key_Escape);
                                  },
                                  false},
                      ConfirmCase{"TapOutside",
                                  [](TestWindow& w) {
                                    // The layer covers the window and the card is centred in it,
                                    // so a point 5 pixels from the corner lies outside the card.
                                    QTest::mouseClick(w.host()->topLayer(), Qt::LeftButton, {},
                                                      QPoint(5, 5));
                                  },
                                  false}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return std::string(info.param.name); });

TEST(Confirm, TapOnTheCardKeepsItOpen) {
  TestWindow w;
  std::optional<bool> result;
  confirmAction(w.screen(), QStringLiteral("Title"), QStringLiteral("A text."),
                QStringLiteral("Go"), [&](bool ok) { result = ok; });
  // Serves as the way to the card: the loop below climbs from the button to the first QFrame
  // around it.
  QPushButton* go = buttonWithText(w.host(), QStringLiteral("Go"));
  ASSERT_NE(go, nullptr);
  // A point of the card beside its title (the card is the frame that holds the buttons' row).
  QWidget* card = go->parentWidget();
  while (card && !qobject_cast<QFrame*>(card)) card = card->parentWidget();
  ASSERT_NE(card, nullptr);
  // The click is sent to the layer itself, at a position over the card. The layer therefore has to
  // compare the position with the card's area and may not take every press it receives as a tap
  // outside. The card's geometry is in the coordinates of its parent, so the sum is a layer
  // position only while the card is the layer's direct child.
  QTest::mouseClick(w.host()->topLayer(), Qt::LeftButton, {},
                    card->geometry().topLeft() + QPoint(30, 10));
  TestWindow::settle();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(w.host()->layerCount(), 1);
}

TEST(Confirm, DestructiveActionUsesTheDestructiveButton) {
  TestWindow w;
  confirmAction(
      w.screen(), QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("Delete"), [](bool) {},
      true);
  // Opened on top of the first confirmation, which stays open behind it. The different labels let
  // both buttons be found with one search from the host.
  confirmAction(w.screen(), QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("Save"),
                [](bool) {});
  EXPECT_EQ(buttonWithText(w.host(), QStringLiteral("Delete"))->property("buttonStyle").toString(),
            QStringLiteral("destructive"));
  EXPECT_EQ(buttonWithText(w.host(), QStringLiteral("Save"))->property("buttonStyle").toString(),
            QStringLiteral("filled"));
}

TEST(Confirm, NoAnswerReachesAScreenThatWasClosed) {
  TestWindow w;
  // A separate widget rather than w.screen(), so that it can be deleted while the window and its
  // host live on. It is not inside the host; the host is found because it is a direct child of the
  // window, which is this widget's parent.
  auto* screen = new QWidget(w.window());
  bool called = false;
  confirmAction(screen, QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("OK"),
                [&](bool) { called = true; });
  delete screen;
  // The card outlives the screen that asked for it and still closes on its button; only the
  // callback is dropped.
  buttonWithText(w.host(), QStringLiteral("OK"))->click();
  TestWindow::settle();
  EXPECT_FALSE(called);
  EXPECT_EQ(w.host()->layerCount(), 0);
}

TEST(Confirm, HostTextsAreTranslated) {
  // Declared before the window so that it is destroyed after it, since the host keeps a plain
  // pointer to the translator.
  auto german = testing::germanTranslator(R"({"Cancel": "Abbrechen", "Close": "Schließen"})");
  TestWindow w(1280, 720, german.get());
  confirmAction(w.screen(), QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("OK"),
                [](bool) {});
  EXPECT_NE(buttonWithText(w.host(), QStringLiteral("Abbrechen")), nullptr);
  // Closes the confirmation first, so that topLayer() below is the sheet.
  QTest::keyClick(w.host()->topLayer(), Qt::Key_Escape);
  TestWindow::settle();

  // Both builders are left empty: a sheet without a body and without actions must still open and
  // have its close button.
  showAdaptiveSheet(w.screen(), SheetSpec{QStringLiteral("Sheet"), {}, {}, 520});
  QToolButton* close = closeButtonOf(w.host()->topLayer());
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), QStringLiteral("Schließen"));
}

// ---- Sheets -----------------------------------------------------------------------------------

// Opens a sheet whose body is one line edit and whose actions are "Save" (closing with the text)
// and "Other"; records the context and the result.
struct OpenSheet {
  // A copy taken when the body is built. Tests go on using it after the sheet has closed, when it
  // reports a closed sheet and a null widget.
  SheetContext context;
  // Like `save`, this belongs to the sheet's widget tree and is dangling once the sheet has gone.
  // Both are set by the builders, so they can be used only after open().
  QLineEdit* field = nullptr;
  QPushButton* save = nullptr;
  // Three states: empty when no result was delivered, holding an empty optional when the sheet
  // closed without a string, and holding a string when Save closed it.
  std::optional<std::optional<std::string>> result;  // outer: delivered at all

  void open(QWidget* screen, int maxWidth = 520, int bodyLines = 0) {
    SheetSpec spec;
    spec.title = QStringLiteral("Payment");
    spec.maxWidth = maxWidth;
    // The lambdas keep `this` and write into the object, so it must stay at the same address for
    // as long as they can still run. A scene that opens a sheet and returns has to keep its
    // OpenSheet alive elsewhere.
    spec.body = [this, bodyLines](const SheetContext& ctx) {
      context = ctx;
      auto* body = new QWidget;
      auto* column = new QVBoxLayout(body);
      field = new QLineEdit(body);
      column->addWidget(field);
      for (int i = 0; i < bodyLines; ++i) column->addWidget(new QLabel(QStringLiteral("Line")));
      return body;
    };
    spec.actions = [this](const SheetContext& ctx) {
      save = makeButton(QStringLiteral("Save"), ButtonStyle::filled);
      // The conversion to std::string matters: the typed result is taken out with std::any_cast,
      // which matches the exact type only, so a QString here would arrive as no value. The context
      // is captured by copy because the reference given to the builder need not last until the
      // click.
      QObject::connect(save, &QPushButton::clicked,
                       [ctx, this] { ctx.close(field->text().toStdString()); });
      // The order is checked by the right-to-left tests: "Other" comes first, so it lies nearer
      // the start of the row than "Save". Nothing is connected to "Other".
      return std::vector<QWidget*>{makeButton(QStringLiteral("Other"), ButtonStyle::outlined),
                                   save};
    };
    showAdaptiveSheet<std::string>(screen, std::move(spec),
                                   [this](std::optional<std::string> value) { result = value; });
  }

  // Climbs from the close button to the direct child of the sheet's widget, so the geometry of the
  // result is in the sheet's coordinates. Needs an open sheet: after closing, context.widget() is
  // null and there is nothing to search.
  QWidget* card() const {
    // The frame that holds the close button: the dialog card or the page.
    QWidget* w = closeButtonOf(context.widget());
    while (w && w->parentWidget() != context.widget()) w = w->parentWidget();
    return w;
  }
};

TEST(Sheet, DialogFromExactly720PageBelow) {
  {
    TestWindow w(720, 700);
    OpenSheet sheet;
    sheet.open(w.screen());
    TestWindow::settle();
    EXPECT_TRUE(sheet.context.dialogForm());
    QRect card = sheet.card()->geometry();
    EXPECT_LE(card.width(), 520);
    // Both centres come from QRect::center(), which rounds the same way on each side: a card 520
    // wide at x 100 gives 359, and so does a window 720 wide.
    EXPECT_EQ(card.center().x(), QRect(0, 0, 720, 700).center().x());
    EXPECT_GE(card.top(), 24);
  }
  {
    TestWindow w(719, 700);
    OpenSheet sheet;
    sheet.open(w.screen());
    TestWindow::settle();
    EXPECT_FALSE(sheet.context.dialogForm());
    EXPECT_EQ(sheet.card()->geometry(), QRect(0, 0, 719, 700));
  }
}

TEST(Sheet, DialogIsAtMostMaxWidthAndKeepsTheInsetOnSmallWindows) {
  TestWindow w(760, 700);
  OpenSheet sheet;
  sheet.open(w.screen(), 900);
  TestWindow::settle();
  // The dialog keeps 24 pixels free on either side: 760 - 48 = 712, less than the 900 asked for.
  // At 1280 there would be room for 1232, so the maximum width decides.
  EXPECT_EQ(sheet.card()->width(), 760 - 48);
  w.resize(1280, 700);
  EXPECT_EQ(sheet.card()->width(), 900);
}

TEST(Sheet, ResizingAcross720SwitchesFormAndKeepsWhatWasTyped) {
  TestWindow w(1280, 720);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  ASSERT_TRUE(sheet.context.dialogForm());
  QTest::keyClicks(sheet.field, QStringLiteral("12.50"));
  // The body builder assigns `field` each time it runs. If a change of form built the body again,
  // sheet.field would differ from this pointer and the typed text would be lost.
  QLineEdit* field = sheet.field;

  w.resize(600, 800);
  EXPECT_FALSE(sheet.context.dialogForm());
  EXPECT_EQ(sheet.field, field);
  EXPECT_EQ(field->text(), QStringLiteral("12.50"));
  EXPECT_TRUE(field->isVisible());
  EXPECT_TRUE(sheet.save->isVisible());

  w.resize(1000, 700);
  EXPECT_TRUE(sheet.context.dialogForm());
  // After two changes of form the same button must still be connected and still close the sheet
  // with the text.
  sheet.save->click();
  TestWindow::settle();
  ASSERT_TRUE(sheet.result.has_value());
  EXPECT_EQ(*sheet.result, std::optional<std::string>("12.50"));
}

TEST(Sheet, TallBodyScrollsWhileTitleAndButtonsStay) {
  TestWindow w(1280, 720);
  OpenSheet sheet;
  sheet.open(w.screen(), 520, 80);
  TestWindow::settle();
  QWidget* card = sheet.card();
  EXPECT_LE(card->height(), 648);  // 90 % of 720
  auto* scroll = card->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // A maximum above zero means the body is taller than the space it is shown in, so the scroll
  // area and not the card takes up the excess.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // The action buttons and the close button lie inside the card, in view.
  const QRect inside = card->rect();
  EXPECT_TRUE(inside.contains(QRect(sheet.save->mapTo(card, QPoint(0, 0)), sheet.save->size())));
  QToolButton* close = closeButtonOf(card);
  EXPECT_TRUE(inside.contains(QRect(close->mapTo(card, QPoint(0, 0)), close->size())));
}

TEST(Sheet, DialogGrowsWithItsBody) {
  TestWindow w(1280, 720);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  // Measured after settling, so that the comparison starts from the finished layout.
  const int before = sheet.card()->height();
  auto* layout = sheet.field->parentWidget()->layout();
  for (int i = 0; i < 5; ++i) layout->addWidget(new QLabel(QStringLiteral("More")));
  TestWindow::settle();
  // Five labels have to add more than 60 pixels, or over 12 each, which a card with a fixed height
  // would fail.
  EXPECT_GT(sheet.card()->height(), before + 60);
  // Nobody has pressed inside this dialog yet, so it is centred again as it grows. After a press
  // it keeps its top edge instead, which a later test covers.
  EXPECT_EQ(sheet.card()->geometry().center().y(), QRect(0, 0, 1280, 720).center().y());
}

TEST(Sheet, ShortBodyMakesAShortDialog) {
  TestWindow w(1280, 720);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  // Well under the 648 pixels a tall body may reach in this window, so the height has to come from
  // the content and not from the limit.
  EXPECT_LT(sheet.card()->height(), 400);
}

struct DismissCase {
  const char* name;
  // Chooses the form the sheet is dismissed in: 1280 gives the dialog, 600 the page.
  int width;
  std::function<void(OpenSheet&, TestWindow&)> dismiss;
};

class SheetDismissTest : public ::testing::TestWithParam<DismissCase> {};

TEST_P(SheetDismissTest, GivesNone) {
  TestWindow w(GetParam().width, 700);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  GetParam().dismiss(sheet, w);
  TestWindow::settle();
  // The result must be delivered and be empty. The two checks keep a dismissal apart from a
  // callback that never came.
  ASSERT_TRUE(sheet.result.has_value());
  EXPECT_FALSE(sheet.result->has_value());
  EXPECT_FALSE(sheet.context.isOpen());
  EXPECT_EQ(w.host()->layerCount(), 0);
}

// Escape is sent to the line edit, not to the sheet, so it has to get past the focused field
// before it can close anything. A tap outside is tried for the dialog only, because a page leaves
// no outside.
INSTANTIATE_TEST_SUITE_P(
    Ways, SheetDismissTest,
    ::testing::Values(
        DismissCase{"CloseButtonDialog", 1280,
                    [](OpenSheet& s, TestWindow&) { closeButtonOf(s.card())->click(); }},
        DismissCase{"CloseButtonPage", 600,
                    [](OpenSheet& s, TestWindow&) { closeButtonOf(s.card())->click(); }},
        DismissCase{"EscapeInTheField", 1280,
                    [](OpenSheet& s, TestWindow&) { QTest::keyClick(s.field, Qt::Key_Escape); }},
        DismissCase{"EscapeOnThePage", 600,
                    [](OpenSheet& s, TestWindow&) { QTest::keyClick(s.field, Qt::Key_Escape); }},
        DismissCase{"TapOutsideTheDialog", 1280,
                    [](OpenSheet& s, TestWindow& w) {
                      // A card at most 520 wide centred in 1280 starts no further left than x 380,
                      // so this point is on the scrim.
                      QTest::mouseClick(w.host()->topLayer(), Qt::LeftButton, {}, QPoint(10, 10));
                    }}),
    [](const ::testing::TestParamInfo<DismissCase>& info) { return std::string(info.param.name); });

TEST(Sheet, TapOnThePageDoesNotClose) {
  TestWindow w(600, 800);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  // The same kind of click on the layer as the one that dismisses a dialog, but at 600 wide the
  // page fills the window and the point lies on it.
  QTest::mouseClick(w.host()->topLayer(), Qt::LeftButton, {}, QPoint(300, 700));
  TestWindow::settle();
  EXPECT_FALSE(sheet.result.has_value());
  EXPECT_TRUE(sheet.context.isOpen());
}

TEST(Sheet, OnlyTheFirstCloseCounts) {
  TestWindow w;
  int calls = 0;
  std::optional<int> got;
  SheetContext context;
  showAdaptiveSheet<int>(w.screen(),
                         SheetSpec{QStringLiteral("T"),
                                   [&](const SheetContext& ctx) {
                                     context = ctx;
                                     return new QLabel(QStringLiteral("body"));
                                   },
                                   {},
                                   520},
                         [&](std::optional<int> v) {
                           ++calls;
                           got = v;
                         });
  // The three calls follow each other with no settle() between, so the later ones must be refused
  // even if the sheet has not been destroyed yet. The last has no value and must not turn the 7
  // into none either.
  context.close(7);
  context.close(8);
  context.close();
  TestWindow::settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, 7);
  // A context kept after the sheet has gone does nothing.
  context.close(9);
  // Null because the context holds only a guarded pointer, which Qt clears when the sheet is
  // destroyed.
  EXPECT_EQ(context.widget(), nullptr);
}

TEST(Sheet, ValueOfAnotherTypeIsNone) {
  TestWindow w;
  std::optional<std::optional<int>> got;
  SheetContext context;
  showAdaptiveSheet<int>(w.screen(),
                         SheetSpec{QStringLiteral("T"),
                                   [&](const SheetContext& ctx) {
                                     context = ctx;
                                     return new QWidget;
                                   },
                                   {},
                                   520},
                         [&](std::optional<int> v) { got = v; });
  // The wrapper finds no int in the value and passes on std::nullopt. The check follows without
  // settle(), so the result has to be delivered during close() itself.
  context.close(std::string("not an int"));
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());
}

TEST(Sheet, ClosedScreenGetsNoResult) {
  TestWindow w;
  auto* screen = new QWidget(w.window());
  OpenSheet sheet;
  sheet.open(screen);
  delete screen;
  // Save closes the sheet with a real value, yet the value is withheld because the screen that
  // asked for it is gone. The sheet itself must still go away.
  sheet.save->click();
  TestWindow::settle();
  EXPECT_FALSE(sheet.result.has_value());
  EXPECT_EQ(w.host()->layerCount(), 0);
}

TEST(Sheet, MessagesAndConfirmationsFromASheetShowInFrontOfIt) {
  TestWindow w;
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  // Any widget inside the sheet can be named as the screen, since the sheet lies under the host
  // and the host is found by going up the parents.
  showMessage(sheet.field, QStringLiteral("Enter an amount."), true);
  EXPECT_EQ(w.host()->messageText(), QStringLiteral("Enter an amount."));
  std::optional<bool> answer;
  confirmAction(sheet.context.widget(), QStringLiteral("Sure?"), QStringLiteral("X"),
                QStringLiteral("Yes"), [&](bool ok) { answer = ok; });
  EXPECT_EQ(w.host()->layerCount(), 2);
  // Escape answers the confirmation only; the sheet stays with its text.
  QTest::keyClick(w.host()->window()->focusWidget(), Qt::Key_Escape);
  TestWindow::settle();
  // An empty optional does not equal false, so this fails as well when no answer was delivered.
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(sheet.context.isOpen());
  EXPECT_EQ(w.host()->layerCount(), 1);
}

TEST(Sheet, TabStaysInsideTheSheet) {
  TestWindow w;
  // Stands in the window outside the sheet and accepts the focus, giving Tab somewhere to escape
  // to.
  auto* below = new QLineEdit(w.window());
  w.window()->layout()->addWidget(below);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  sheet.field->setFocus();
  // Eight steps are more than the field, the two action buttons and the close button, so the focus
  // has to pass the last of them and come round again.
  for (int i = 0; i < 8; ++i) {
    QWidget* focus = w.window()->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(sheet.context.widget()->isAncestorOf(focus)) << i;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
}

TEST(Sheet, ClicksDoNotReachTheWindowBelow) {
  TestWindow w(600, 800);
  auto* below = new QPushButton(QStringLiteral("Below"), w.window());
  w.window()->layout()->addWidget(below);
  TestWindow::settle();
  int clicks = 0;
  QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  // childAt() gives the frontmost widget that takes the mouse at that point, so anything but the
  // button shows that the sheet covers it.
  QWidget* target = w.window()->childAt(below->geometry().center());
  EXPECT_NE(target, below);
  // Once the sheet has gone, the window takes clicks again.
  sheet.save->click();
  TestWindow::settle();
  // The host still lies over the window after the sheet has closed, so it must have become
  // transparent to input for the button to be found.
  EXPECT_EQ(w.window()->childAt(below->geometry().center()), below);
}


// ---- Hands on the sheet -------------------------------------------------------------------------

void pressAt(QWidget* window, QPoint at) {
  // Sent to the native window and not to a widget, so that Qt itself looks up what lies under the
  // point, as it does for a real pointer.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  TestWindow::settle();
}

TEST(Sheet, OnceTouchedTheDialogKeepsItsTopEdgeWhileItsContentChanges) {
  TestWindow w(1280, 720);
  OpenSheet sheet;
  // The six extra lines are there to be deleted later, so that the card can become smaller than it
  // was at the start.
  sheet.open(w.screen(), 520, 6);
  TestWindow::settle();
  // This press is what the test is about: from here on the dialog has to keep its top edge when
  // its content changes.
  pressAt(w.window(), centreIn(sheet.field, w.window()));
  const int top = sheet.card()->y();
  const int height = sheet.card()->height();
  auto* layout = sheet.field->parentWidget()->layout();
  std::vector<QLabel*> added;
  for (int i = 0; i < 5; ++i) {
    added.push_back(new QLabel(QStringLiteral("More")));
    layout->addWidget(added.back());
  }
  TestWindow::settle();
  EXPECT_GT(sheet.card()->height(), height + 60);
  EXPECT_EQ(sheet.card()->y(), top) << "grows downwards";
  for (QLabel* label : added) delete label;
  // Removes the six original lines too. The labels added above are already deleted and no longer
  // among the children, so none is deleted twice.
  for (QLabel* label : sheet.field->parentWidget()->findChildren<QLabel*>()) delete label;
  TestWindow::settle();
  EXPECT_LT(sheet.card()->height(), height);
  EXPECT_EQ(sheet.card()->y(), top) << "shrinks upwards, under the pointer";
  // Content taller than the room below moves the card up only as far as it must.
  for (int i = 0; i < 40; ++i) layout->addWidget(new QLabel(QStringLiteral("Tall")));
  TestWindow::settle();
  // Forty more labels do not fit below the old top edge, so the card may move up now, but it has
  // to stay between 24 and 696.
  EXPECT_GE(sheet.card()->y(), 24);
  EXPECT_LE(sheet.card()->geometry().bottom(), 720 - 24);
  // A new window size centres it again.
  w.resize(1280, 800);
  EXPECT_EQ(sheet.card()->geometry().center().y(), QRect(0, 0, 1280, 800).center().y());
}

// ---- Double-clicks ----------------------------------------------------------------------------

// How far apart two presses may lie and still make a double-click.
int doubleClickReach() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  // The larger of the mouse and touch distances, so that a click placed beyond it is too far away
  // by either measure.
  return std::max(hints->mouseDoubleClickDistance(), hints->touchDoubleTapDistance());
}

// A window where a click acts: where to click, and how many times something acted (a button's
// action, a sheet dismissed by a press on its scrim).
struct Clickable {
  // In window coordinates. The clicks of a run go here, except for the one moved sideways on
  // purpose.
  QPoint at;
  int acts = 0;
  // A shared_ptr<void> can hold an object of any type and still destroys it correctly, so a scene
  // can leave whatever its callbacks point to here.
  std::vector<std::shared_ptr<void>> keep;  // what the scene needs while it lasts
};

struct DoubleClickCase {
  const char* name;
  // Builds the scene in the window; `acts` counts every action a press set off.
  std::function<void(TestWindow&, Clickable&)> build;
  // 1 when the second press must be swallowed, 2 when it must act again because the first left the
  // same target in place.
  int actsOfADoubleClick;
};

// A column of wide buttons, one per record, in a box at the top of the window.
QVBoxLayout* rowsBox(TestWindow& w) {
  auto* box = new QWidget(w.window());
  box->setGeometry(0, 0, w.window()->width(), 300);
  auto* column = new QVBoxLayout(box);
  // Without margins and spacing the rows touch: the first covers y 0 to 47, and when it goes the
  // next takes exactly that place. A click at y 24 therefore hits the middle of whichever row is
  // on top.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A child added to a window that is already visible stays hidden until it is shown.
  box->show();
  return column;
}

QPushButton* rowButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setFixedHeight(48);
  return button;
}

const DoubleClickCase kDoubleClicks[] = {
    {"a sheet that the first press opened",
     [](TestWindow& w, Clickable& c) {
       auto* open = new QPushButton(QStringLiteral("Open"), w.window());
       open->setGeometry(20, 20, 200, 48);
       open->show();
       QObject::connect(open, &QPushButton::clicked, [&w, &c] {
         ++c.acts;
         SheetSpec spec;
         spec.title = QStringLiteral("Held sales");
         spec.body = [](const SheetContext&) { return new QLabel(QStringLiteral("No held sales.")); };
         // A press on the scrim dismisses it.
         showAdaptiveSheet(w.screen(), std::move(spec), [&c](std::any) { ++c.acts; });
       });
       // The middle of the button's height (20 + 24). Once the sheet is open the same point lies
       // on the scrim, left of the centred card, so a second press that got through would dismiss
       // the sheet and count as another act.
       c.at = QPoint(60, 44);
     },
     1},
    {"the window below a sheet that the first press closed",
     [](TestWindow& w, Clickable& c) {
       auto* below = new QPushButton(QStringLiteral("Below"), w.window());
       below->setGeometry(w.window()->rect());
       below->show();
       QObject::connect(below, &QPushButton::clicked, [&c] { ++c.acts; });
       auto sheet = std::make_shared<OpenSheet>();
       // The sheet's lambdas point into this object and outlast this function, so the scene has to
       // hold it.
       c.keep.push_back(sheet);
       sheet->open(w.screen());
       QObject::connect(sheet->save, &QPushButton::clicked, [&c] { ++c.acts; });
       // The button's place is read next, and it is final only once the sheet has been laid out.
       TestWindow::settle();
       c.at = centreIn(sheet->save, w.window());
     },
     1},
    {"the row that moved up into the place of the one removed",
     [](TestWindow& w, Clickable& c) {
       QVBoxLayout* column = rowsBox(w);
       // Three rows are needed because up to three clicks each remove one: the first, the second
       // when it is not a double-click, and the one after.
       for (const char* name : {"Delete A", "Delete B", "Delete C"}) {
         QPushButton* row = rowButton(QString::fromLatin1(name));
         column->addWidget(row);
         QObject::connect(row, &QPushButton::clicked, [&c, row] {
           ++c.acts;
           row->hide();
           // The button is still handling its own click, so it must not be deleted here. Hiding it
           // is enough to make the layout move the next row up.
           row->deleteLater();
         });
       }
       column->addStretch(1);
       c.at = QPoint(200, 24);
     },
     1},
    {"a row that shows the next record in place of the one removed",
     [](TestWindow& w, Clickable& c) {
       QVBoxLayout* column = rowsBox(w);
       auto records = std::make_shared<std::vector<QString>>(
           std::vector<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
       auto rows = std::make_shared<std::vector<QPushButton*>>();
       // Removing A leaves the first two buttons showing B and C and hides the third. The button
       // under the pointer remains the same object and only its text tells that it now stands for
       // another record, so comparing widgets would not notice the change.
       auto refresh = [records, rows] {
         for (size_t i = 0; i < rows->size(); ++i) {
           (*rows)[i]->setVisible(i < records->size());
           if (i < records->size()) (*rows)[i]->setText(QStringLiteral("Delete ") + (*records)[i]);
         }
       };
       for (size_t i = 0; i < records->size(); ++i) {
         QPushButton* row = rowButton(QString());
         column->addWidget(row);
         rows->push_back(row);
         // The captured index is the row's position, not a record: the first row deletes whatever
         // record is first at that time.
         QObject::connect(row, &QPushButton::clicked, [&c, records, refresh, i] {
           ++c.acts;
           records->erase(records->begin() + static_cast<std::ptrdiff_t>(i));
           QTimer::singleShot(0, refresh);  // at the next turn, as lists rebuild
         });
       }
       column->addStretch(1);
       refresh();
       c.at = QPoint(200, 24);
     },
     1},
    {"an item of a list that moved up into the place of the one removed",
     [](TestWindow& w, Clickable& c) {
       auto* model = new QStringListModel(
           {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, w.window());
       auto* list = new QListView(w.window());
       // A double-click would otherwise start editing the item, and an open editor would disturb
       // the count.
       list->setEditTriggers(QAbstractItemView::NoEditTriggers);
       list->setModel(model);
       list->setGeometry(0, 0, w.window()->width(), 300);
       list->show();
       QObject::connect(list, &QListView::clicked, [&c, model](const QModelIndex& index) {
         ++c.acts;
         model->removeRow(index.row());
       });
       TestWindow::settle();
       // visualRect() is in the coordinates of the viewport, not of the list with its frame, so
       // the mapping starts from the viewport.
       c.at = list->viewport()->mapTo(w.window(), list->visualRect(model->index(0, 0)).center());
     },
     1},
    {"a button whose press changes only its own text",
     [](TestWindow& w, Clickable& c) {
       auto* more = new QPushButton(QStringLiteral("1"), w.window());
       more->setGeometry(20, 20, 200, 48);
       more->show();
       QObject::connect(more, &QPushButton::clicked, [&c, more] {
         ++c.acts;
         // The text goes from 1 to 2 with the first click, but the button keeps its place and its
         // purpose, so a quick second press must count. This is the counterpart to the scenes
         // above and guards against swallowing too much.
         more->setText(QString::number(c.acts + 1));
       });
       c.at = QPoint(60, 44);
     },
     2},
};

// The second press of a double-click reaches only what the first press acted on: where the first
// one opened or closed a sheet, or a list lost the row under the pointer, the second (and its
// release) reaches nothing. Two presses apart in time or place are two clicks.
TEST(DoubleClick, TheSecondPressNeverReachesWhatTheFirstBroughtUnderThePointer) {
  // Read from the platform's settings, so that the second timing is just past the limit whatever
  // it is set to.
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const struct {
    const char* how;
    int afterMs;
    int sideways;
    bool doubleClick;
  } timings[] = {{"a double-click", 100, 0, true},
                 {"a second click just after the double-click time", interval + 1, 0, false},
                 {"a second click soon but beside the first", 100, doubleClickReach() + 8, false}};
  for (const DoubleClickCase& c : kDoubleClicks) {
    for (const auto& timing : timings) {
      SCOPED_TRACE(std::string(c.name) + ", " + timing.how);
      Clickable clickable;  // outlives the window, whose buttons count into it
      TestWindow w(1280, 720);
      c.build(w, clickable);
      TestWindow::settle();
      QWindow* window = w.window()->windowHandle();
      testing::clickAt(window, clickable.at);
      ASSERT_EQ(clickable.acts, 1);
      testing::clickAt(window, clickable.at + QPoint(timing.sideways, 0), timing.afterMs);
      // With the two timings that make separate clicks every scene must act twice. In the first
      // scene that is opening the sheet and then dismissing it.
      EXPECT_EQ(clickable.acts, timing.doubleClick ? c.actsOfADoubleClick : 2);
      // Whatever was swallowed, the next click acts.
      const int before = clickable.acts;
      // Swallowing must end with the one press and its release, and leave nothing behind that
      // blocks a later click.
      testing::clickAt(window, clickable.at);
      EXPECT_EQ(clickable.acts, before + 1);
      // The last click can leave a sheet open: in the first scene two separate clicks open and
      // dismiss it, and the third opens it again. It is closed while the window still works
      // normally.
      while (w.host()->layerCount() > 0) {
        QTest::keyClick(window, Qt::Key_Escape);
        TestWindow::settle();
      }
    }
  }
}

TEST(DoubleClick, ASheetClosedByAKeyLeavesTheNextPressAlone) {
  TestWindow w(1280, 720);
  auto* below = new QPushButton(QStringLiteral("Below"), w.window());
  // Covers the whole window, so the point where the field was is certain to lie on the button once
  // the sheet has gone.
  below->setGeometry(w.window()->rect());
  below->show();
  int clicks = 0;
  QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  QWindow* window = w.window()->windowHandle();
  const QPoint field = centreIn(sheet.field, w.window());
  testing::clickAt(window, field);
  QTest::keyClick(window, Qt::Key_Escape);
  TestWindow::settle();
  ASSERT_EQ(w.host()->layerCount(), 0);
  // At the same place and only 100 ms after the last click, this would pass for the second press
  // of a double-click that found something new under the pointer. The key in between is why it
  // must be let through.
  testing::clickAt(window, field, 100);
  EXPECT_EQ(clicks, 1);
}

TEST(Keyboard, EnterActivatesAFocusedButtonAsSpaceDoes) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    for (bool tool : {false, true}) {
      SCOPED_TRACE(std::to_string(int(key)) + (tool ? " tool button" : " push button"));
      TestWindow w(640, 480);
      QAbstractButton* button = nullptr;
      if (tool) {
        auto* b = new QToolButton(w.window());
        b->setText(QStringLiteral("More"));
        button = b;
      } else {
        button = makeButton(QStringLiteral("Pay"), ButtonStyle::filled, w.window());
      }
      button->setFocusPolicy(Qt::StrongFocus);
      w.window()->layout()->addWidget(button);
      TestWindow::settle();
      int clicks = 0;
      QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
      button->setFocus(Qt::TabFocusReason);
      // Without the focus the key would go elsewhere, and the failed count would say nothing about
      // Enter.
      ASSERT_TRUE(button->hasFocus());
      QTest::keyClick(w.window()->windowHandle(), key);
      TestWindow::settle();
      // Exactly one click: a key has a press and a release, and only one of them may activate the
      // button.
      EXPECT_EQ(clicks, 1);
    }
  }
}

// ---- Right to left ----------------------------------------------------------------------------

TEST(RightToLeft, PageBarHasCloseAtTheRightAndActionsAtTheLeft) {
  TestWindow w(600, 800);
  w.window()->setLayoutDirection(Qt::RightToLeft);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  QWidget* page = sheet.card();
  QToolButton* close = closeButtonOf(page);
  const int closeX = centreIn(close, page).x();
  const int saveX = centreIn(sheet.save, page).x();
  // The close button's centre has to lie in the last 64 pixels of the page, beyond x 536.
  EXPECT_GT(closeX, 600 - 64);
  EXPECT_LT(saveX, closeX);
  // Actions keep their order from the start: "Other" first, so right of "Save".
  QPushButton* other = buttonWithText(page, QStringLiteral("Other"));
  EXPECT_GT(centreIn(other, page).x(), saveX);
  // Margins are mirrored too: the close button is as far from the right edge as it is from the
  // left in a left-to-right page.
  EXPECT_EQ(600 - (close->mapTo(page, QPoint(0, 0)).x() + close->width()), 4);
}

TEST(RightToLeft, DialogActionsAlignToTheLeft) {
  TestWindow w(1280, 720);
  w.window()->setLayoutDirection(Qt::RightToLeft);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  QWidget* card = sheet.card();
  QPushButton* other = buttonWithText(card, QStringLiteral("Other"));
  const QRect saveRect(sheet.save->mapTo(card, QPoint(0, 0)), sheet.save->size());
  const QRect otherRect(other->mapTo(card, QPoint(0, 0)), other->size());
  EXPECT_LT(saveRect.left(), card->width() / 2);
  EXPECT_GT(otherRect.left(), saveRect.right());
  // Equal tops show that the two buttons share one row, so the comparison of their left and right
  // edges is meaningful.
  EXPECT_EQ(otherRect.top(), saveRect.top());
  QToolButton* close = closeButtonOf(card);
  // The dialog has its close button at the end of the title row, which is the left in this
  // direction, while the page has it at the start.
  EXPECT_LT(close->mapTo(card, QPoint(0, 0)).x(), card->width() / 2);
}

TEST(RightToLeft, SwitchingDirectionWhileOpenMirrorsTheSheet) {
  TestWindow w(600, 800);
  OpenSheet sheet;
  sheet.open(w.screen());
  TestWindow::settle();
  EXPECT_LT(centreIn(closeButtonOf(sheet.card()), sheet.card()).x(), 300);
  // Set on the window while the sheet is open. Qt hands the direction down to children that have
  // none of their own, and the sheet has to lay itself out again.
  w.window()->setLayoutDirection(Qt::RightToLeft);
  TestWindow::settle();
  EXPECT_GT(centreIn(closeButtonOf(sheet.card()), sheet.card()).x(), 300);
}

TEST(Sheet, ActionsWrapOntoRowsEightApart) {
  TestWindow w(1280, 720);
  std::vector<QPushButton*> buttons;
  SheetSpec spec;
  spec.title = QStringLiteral("Many");
  spec.maxWidth = 320;
  spec.body = [](const SheetContext&) { return new QLabel(QStringLiteral("body")); };
  spec.actions = [&](const SheetContext&) {
    std::vector<QWidget*> out;
    for (const char* text : {"First action", "Second action", "Third action"}) {
      buttons.push_back(makeButton(QString::fromLatin1(text), ButtonStyle::outlined));
      out.push_back(buttons.back());
    }
    return out;
  };
  showAdaptiveSheet(w.screen(), std::move(spec));
  TestWindow::settle();
  // Also confirms that the builder ran once: a second run would have appended three more buttons.
  // The calls to front() and back() below rely on the list being filled.
  ASSERT_EQ(buttons.size(), 3u);
  // 320 wide cannot hold the three in one row.
  std::set<int> rows;
  // Collects the top edges; buttons in one row share one, and the set keeps them sorted, so its
  // size is the number of rows and its first entry the top row. Tops of 100, 100 and 140 would
  // give two rows.
  for (QPushButton* b : buttons) rows.insert(b->mapTo(w.window(), QPoint(0, 0)).y());
  ASSERT_GE(rows.size(), 2u);
  const int firstRowBottom = *rows.begin() + buttons.front()->height();
  // With buttons 32 high the first row of that example ends at 132 and the next starts at 140,
  // which leaves the 8 expected here.
  EXPECT_EQ(*std::next(rows.begin()) - firstRowBottom, 8);
  // The last row ends where the first does: aligned to the end.
  const QPushButton* last = buttons.back();
  // The loop overwrites this with each button of the top row. As the buttons are listed in layout
  // order, the last match is the one at the row's end.
  const QPushButton* firstRowEnd = buttons.front();
  for (QPushButton* b : buttons) {
    if (b->mapTo(w.window(), QPoint(0, 0)).y() == *rows.begin()) firstRowEnd = b;
  }
  // Compares right edges, since the rows may hold different numbers of buttons and begin at
  // different places.
  EXPECT_EQ(last->mapTo(w.window(), QPoint(last->width(), 0)).x(),
            firstRowEnd->mapTo(w.window(), QPoint(firstRowEnd->width(), 0)).x());
}

}  // namespace
}  // namespace varnel
