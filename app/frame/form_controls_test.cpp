/*
 * Checks where FlowLayout puts its items and what size it asks for, and how ChoiceChip's size and
 * state follow its mode. The layout tests build a FlowBox, change its blocks or settings where
 * needed, and call lay() before reading positions. With a width of 100 and gaps of 10, each
 * expected coordinate can be worked out by hand. The chip test needs no layout and reads the size
 * hint and state directly.
 */
#include "frame/form_controls.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

namespace varnel {
namespace {

// A shown box, 100 wide, holding fixed-size blocks in a FlowLayout with 10 between them.
struct FlowBox {
  std::unique_ptr<QWidget> box = std::make_unique<QWidget>();
  // The blocks are children of `box`, so these plain pointers hold only while it lives.
  FlowLayout* flow;
  std::vector<QWidget*> blocks;

  FlowBox(Qt::LayoutDirection direction, Qt::Alignment alignment, std::vector<QSize> sizes) {
    box->setLayoutDirection(direction);
    flow = new FlowLayout(box.get(), 10, 10, alignment);
    for (QSize size : sizes) {
      auto* block = new QWidget(box.get());
      block->setFixedSize(size);
      flow->addWidget(block);
      blocks.push_back(block);
    }
    box->resize(100, 200);
    box->show();
    (void)QTest::qWaitForWindowExposed(box.get());
  }
  // Runs the layout by hand in a rectangle at the origin, so positions don't depend on the
  // window's real size. Call it after the last change to a block: setting a dynamic property
  // doesn't start a new layout pass.
  void lay() { flow->setGeometry(QRect(0, 0, 100, flow->heightForWidth(100))); }
  QPoint at(size_t i) const { return blocks[i]->geometry().topLeft(); }
};

struct AlignCase {
  // Ends up in the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  Qt::LayoutDirection direction;
  Qt::Alignment alignment;
  std::vector<QPoint> expected;  // three 40 x 20 blocks: two on the first row, one on the second
};

class FlowAlignTest : public testing::TestWithParam<AlignCase> {};

TEST_P(FlowAlignTest, RowsWrapAndStandAtTheirEdge) {
  const AlignCase& c = GetParam();
  FlowBox f(c.direction, c.alignment, {{40, 20}, {40, 20}, {40, 20}});
  f.lay();
  // Two blocks take 40 + 10 + 40 = 90 of the 100; a third would need 140 and wraps, giving 20 + 10
  // + 20 = 50.
  EXPECT_EQ(f.flow->heightForWidth(100), 50);
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(f.at(i), c.expected[i]) << "block " << i;
}

// Right to left, the first block starts at 100 - 40 = 60 and the next at 60 - 10 - 40 = 10. At the
// end edge, the 10 left over by a 90-wide row goes before it.
INSTANTIATE_TEST_SUITE_P(
    Ways, FlowAlignTest,
    testing::Values(
        AlignCase{"StartLeftToRight", Qt::LeftToRight, Qt::AlignLeading, {{0, 0}, {50, 0}, {0, 30}}},
        AlignCase{"StartRightToLeft", Qt::RightToLeft, Qt::AlignLeading, {{60, 0}, {10, 0}, {60, 30}}},
        AlignCase{"EndLeftToRight", Qt::LeftToRight, Qt::AlignTrailing, {{10, 0}, {60, 0}, {60, 30}}},
        AlignCase{"EndRightToLeft", Qt::RightToLeft, Qt::AlignTrailing, {{50, 0}, {0, 0}, {0, 30}}}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST(FlowLayoutTest, ItemsStandAtTheTopOfTheirRowOrCentredInIt) {
  FlowBox top(Qt::LeftToRight, Qt::AlignLeading | Qt::AlignTop, {{40, 20}, {40, 30}});
  top.lay();
  EXPECT_EQ(top.at(0).y(), 0);
  FlowBox centred(Qt::LeftToRight, Qt::AlignLeading | Qt::AlignVCenter, {{40, 20}, {40, 30}});
  centred.lay();
  // Half of the spare height: (30 - 20) / 2.
  EXPECT_EQ(centred.at(0).y(), 5);
  EXPECT_EQ(centred.at(1).y(), 0);
}

TEST(FlowLayoutTest, AHiddenItemTakesNoRoomAndAFullLineItemARowOfItsOwn) {
  FlowBox f(Qt::LeftToRight, Qt::AlignLeading, {{20, 20}, {20, 20}, {20, 20}, {20, 20}});
  f.blocks[0]->hide();
  f.blocks[2]->setProperty("fullLine", true);
  // The fixed size from FlowBox would hold the block at 20 wide, so its limits are lifted to let
  // it fill the row.
  f.blocks[2]->setMaximumWidth(QWIDGETSIZE_MAX);
  f.blocks[2]->setMinimumWidth(0);
  f.lay();
  EXPECT_EQ(f.at(1), QPoint(0, 0));
  EXPECT_EQ(f.at(2), QPoint(0, 30));
  EXPECT_EQ(f.blocks[2]->width(), 100);
  EXPECT_EQ(f.at(3), QPoint(0, 60));
  // Three rows of 20 and two gaps; the hidden block adds neither width nor a gap.
  EXPECT_EQ(f.flow->heightForWidth(100), 80);
}

TEST(FlowLayoutTest, AsksForTheWidestItemOrForOneRow) {
  FlowBox f(Qt::LeftToRight, Qt::AlignLeading, {{40, 20}, {30, 20}});
  // At the widest item's 40 the blocks need two rows, hence 50 high; one row takes 40 + 10 + 30 =
  // 80.
  EXPECT_EQ(f.flow->sizeHint(), QSize(40, 50));
  f.flow->setPreferred(FlowLayout::Preferred::oneRow);
  EXPECT_EQ(f.flow->sizeHint(), QSize(80, 20));
}

TEST(ChoiceChipTest, ACheckableChipWidensWhenOnAndCentresItsPillInItsTouchHeight) {
  ChoiceChip chip(QStringLiteral("Cash"), false);
  const QSize off = chip.sizeHint();
  EXPECT_EQ(off.height(), 32);
  // From here selected() reads the checked state instead of the constructor's value.
  chip.setCheckable(true);
  chip.setTouchHeight(48);
  EXPECT_EQ(chip.sizeHint().height(), 48);
  EXPECT_FALSE(chip.selected());
  chip.click();
  EXPECT_TRUE(chip.selected());
  EXPECT_GT(chip.sizeHint().width(), off.width());

  // A chip of a choice sheet stays as it was built: the sheet answers the tap.
  ChoiceChip answer(QStringLiteral("USD $"), true);
  answer.click();
  EXPECT_TRUE(answer.selected());
}

}  // namespace
}  // namespace varnel
