/*
 * Checks the shared controls through real widgets, mostly in a shown window, since visibility,
 * focus and positions are settled there. The money field is tried with symbols on either side in
 * both layout directions, then with typed keys, autofocus and a note. The pill is rendered into an
 * image and judged by its pixels. The card is resized and then given a new child.
 */
#include "frame/controls.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "frame/theme.h"

namespace varnel {
namespace {

Currency currency(const char* code, const char* symbol, bool after) {
  Currency c;
  c.code = code;
  c.symbol = symbol;
  c.symbolAfter = after;
  return c;
}

// A shown window holding one widget, for geometry and focus.
template <class W>
struct Shown {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  W* widget;

  template <class... Args>
  explicit Shown(Qt::LayoutDirection direction, Args&&... args) {
    // The widget takes this direction from its parent; MoneyField's inner frame sets its own and
    // does not follow.
    window->setLayoutDirection(direction);
    auto* row = new QHBoxLayout(window.get());
    widget = new W(std::forward<Args>(args)...);
    row->addWidget(widget);
    window->resize(400, 200);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
  }
};

// One currency in one layout direction with the fixed texts expected; symbolLeftOfInput has no
// effect where neither side has a symbol.
struct SymbolCase {
  const char* name;
  Currency currency;
  Qt::LayoutDirection direction;
  QString prefix;
  QString suffix;
  bool symbolLeftOfInput;
};

class MoneyFieldSymbolTest : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(MoneyFieldSymbolTest, SymbolStandsOnItsSide) {
  const SymbolCase& c = GetParam();
  Shown<MoneyField> shown(c.direction, c.currency, QStringLiteral("Price"));
  MoneyField* field = shown.widget;
  EXPECT_EQ(field->prefixText(), c.prefix);
  EXPECT_EQ(field->suffixText(), c.suffix);
  // Where the symbol is drawn: before the input as the amount is written ("$ 0.39", "0,39kr"),
  // in a right-to-left layout too, where a mirrored field showed "0.39 $". The input reads left to
  // right, so its digits stand next to the symbol.
  EXPECT_EQ(field->lineEdit()->layoutDirection(), Qt::LeftToRight);
  // The symbol labels are private, so they are picked out by text. For the dollar that is "$ ",
  // space included; with no symbol the sought text is empty, the visible label reads "Price", and
  // the loop compares nothing.
  for (QLabel* label : field->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text() != (c.prefix.isEmpty() ? c.suffix : c.prefix))
      continue;
    // Both positions are mapped into the field, as the label and the input sit in a nested frame
    // and their own x would be relative to that.
    const int symbolX = label->mapTo(field, QPoint(0, 0)).x();
    const int inputX = field->lineEdit()->mapTo(field, QPoint(0, 0)).x();
    EXPECT_EQ(symbolX < inputX, c.symbolLeftOfInput);
  }
}

// Both placements are run in both directions with the same expected side, which is what shows that
// the field does not mirror.
INSTANTIATE_TEST_SUITE_P(
    Currencies, MoneyFieldSymbolTest,
    ::testing::Values(SymbolCase{"DollarBefore", currency("USD", "$", false), Qt::LeftToRight,
                                 QStringLiteral("$ "), QString(), true},
                      SymbolCase{"KronaAfter", currency("SEK", "kr", true), Qt::LeftToRight,
                                 QString(), QStringLiteral("kr"), false},
                      SymbolCase{"DollarBeforeRightToLeft", currency("USD", "$", false),
                                 Qt::RightToLeft, QStringLiteral("$ "), QString(), true},
                      SymbolCase{"KronaAfterRightToLeft", currency("SEK", "kr", true),
                                 Qt::RightToLeft, QString(), QStringLiteral("kr"), false},
                      SymbolCase{"NoSymbol", currency("XXX", "", false), Qt::LeftToRight, QString(),
                                 QString(), true}),
    [](const ::testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

TEST(MoneyFieldTest, SubmitAndChangeActionsAndNoFormatting) {
  int submits = 0;
  QStringList changes;
  MoneyField::Options options;
  options.onSubmit = [&] { ++submits; };
  options.onChanged = [&](const QString& text) { changes << text; };
  Shown<MoneyField> shown(Qt::LeftToRight, currency("USD", "$", false), QStringLiteral("Amount"),
                          options);
  QLineEdit* edit = shown.widget->lineEdit();
  // keyClicks sends four separate keys, so onChanged runs four times, with the text as it stands
  // after each.
  QTest::keyClicks(edit, QStringLiteral("1,2a"));
  // Whatever is typed is kept: reading it is the caller's business.
  EXPECT_EQ(shown.widget->text(), QStringLiteral("1,2a"));
  EXPECT_EQ(changes, QStringList({"1", "1,", "1,2", "1,2a"}));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(submits, 1);
  // A change made by the program is not the user's.
  shown.widget->setText(QStringLiteral("5.00"));
  EXPECT_EQ(changes.size(), 4);
  EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
}

TEST(MoneyFieldTest, AutofocusTakesTheFocusWhenShown) {
  for (bool autofocus : {true, false}) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // A plain input ahead of the field gives the focus another place to go, so the false case can
    // tell the difference.
    row->addWidget(new QLineEdit(&window));
    MoneyField::Options options;
    options.autofocus = autofocus;
    auto* field = new MoneyField(currency("USD", "$", false), QStringLiteral("Cash"), options);
    row->addWidget(field);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // focusWidget reports the window's own focus child, which does not depend on the window being
    // active.
    EXPECT_EQ(window.focusWidget() == field->lineEdit(), autofocus);
  }
}

TEST(MoneyFieldTest, NoteLineOnlyWhenGiven) {
  MoneyField::Options options;
  options.note = QStringLiteral("The rest is added to what you owe Ada");
  Shown<MoneyField> with(Qt::LeftToRight, currency("USD", "$", false), QStringLiteral("Paid now"),
                         options);
  EXPECT_EQ(with.widget->note(), options.note);
  bool noteShown = false;
  for (QLabel* l : with.widget->findChildren<QLabel*>()) {
    if (l->text() == options.note) noteShown = l->isVisible();
  }
  EXPECT_TRUE(noteShown);
  Shown<MoneyField> without(Qt::LeftToRight, currency("USD", "$", false), QStringLiteral("Paid"));
  // The empty suffix and note labels still exist here but are hidden, leaving the field label and
  // the symbol.
  for (QLabel* l : without.widget->findChildren<QLabel*>()) {
    if (l->isVisible()) {
      EXPECT_TRUE(l->text() == QStringLiteral("Paid") || l->text() == QStringLiteral("$ "))
          << l->text().toStdString();
    }
  }
}

TEST(StatusBadgeTest, PillIsTheColourAtTwelvePercentWithTextInTheColour) {
  const QColor colour = StatusColors::light().warning;
  StatusBadge badge(QStringLiteral("Partly refunded"), colour);
  badge.resize(badge.sizeHint());
  QImage image(badge.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground keeps the window colour out of the image, so the
  // alpha read below is the pill's own.
  badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Inside the rounded end, clear of the text.
  const QColor fill = image.pixelColor(badge.width() - 4, badge.height() / 2);
  EXPECT_NEAR(fill.alphaF(), 0.12, 0.01);
  EXPECT_NEAR(fill.red(), colour.red(), 3);
  EXPECT_NEAR(fill.green(), colour.green(), 3);
  // Fully rounded: the corner itself is left clear.
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  // Some text pixel is the colour itself, opaque.
  bool opaqueText = false;
  // Glyph edges are blended, so a pixel fully inside a stroke is sought. The break leaves just the
  // inner loop; the outer condition ends the search.
  for (int x = 0; x < image.width() && !opaqueText; ++x) {
    for (int y = 0; y < image.height(); ++y) {
      const QColor p = image.pixelColor(x, y);
      if (p.alpha() == 255 && p.rgb() == colour.rgb()) {
        opaqueText = true;
        break;
      }
    }
  }
  EXPECT_TRUE(opaqueText);
  EXPECT_EQ(badge.font().pixelSize(), 12);
  EXPECT_EQ(badge.font().weight(), QFont::DemiBold);
}

TEST(StatusBadgeTest, GrowsWithItsText) {
  StatusBadge badge(QStringLiteral("5 pc"), StatusColors::light().positive);
  const int shortWidth = badge.sizeHint().width();
  badge.setText(QStringLiteral("12,345.5 pc"));
  EXPECT_GT(badge.sizeHint().width(), shortWidth);
}

TEST(TitledCardTest, ChildSpansTheCardAndCanBeReplaced) {
  auto* first = new QLabel(QStringLiteral("first"));
  TitledCard card(QStringLiteral("Payments"), first);
  EXPECT_EQ(card.header()->text(), QStringLiteral("Payments"));
  card.resize(400, 200);
  card.show();
  (void)QTest::qWaitForWindowExposed(&card);
  const int narrow = first->width();
  card.resize(600, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(first->width() - narrow, 200);
  // right() is x + width - 1, hence the extra 1: a child at 16 and 568 wide has right() 583, and
  // 600 - 583 - 1 = 16.
  EXPECT_EQ(first->x(), card.width() - first->geometry().right() - 1);  // equal side margins

  QPointer<QLabel> old(first);
  auto* second = new QLabel(QStringLiteral("second"));
  card.setChild(second);
  // QPointer turns null when its object is destroyed; no events are processed in between, so the
  // deletion has to be immediate.
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(card.child(), second);
}

}  // namespace
}  // namespace varnel
