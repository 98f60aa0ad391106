#include "frame/bidi_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <memory>

#include "frame/drawn_text_test_util.h"

namespace varnel {
namespace {

// A row of a list as the app's delegates draw it: the text painted at the start edge of the
// layout, in the layout's direction.
class PaintedRow : public QWidget {
 public:
  explicit PaintedRow(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.drawText(rect(), int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter),
               text_);
  }

 private:
  QString text_;
};

struct Shown {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QWidget* widget = nullptr;

  std::unique_ptr<testing::AppLayoutDirection> app;

  template <class W>
  static Shown of(const QString& text, Qt::LayoutDirection direction) {
    Shown s;
    s.app = std::make_unique<testing::AppLayoutDirection>(direction);
    s.window->setLayoutDirection(direction);
    s.widget = new W(text, s.window.get());
    s.widget->resize(300, 40);
    s.window->resize(300, 40);
    s.window->show();
    (void)QTest::qWaitForWindowExposed(s.window.get());
    return s;
  }
  std::vector<QString> lines() const { return testing::seenLines(widget); }
  // Where the text starts, from the left edge.
  qreal left() const {
    const auto runs = testing::drawnRuns(widget);
    qreal x = 1e9;
    for (const auto& run : runs) x = std::min(x, run.at.x());
    return x;
  }
};

// A name whose first or last character is neutral (a dash, a comma, a bracket) is drawn bare
// wrongly in a right-to-left row; as an isolated run it reads as the shop typed it, in both
// directions, whatever script it is in.
TEST(IsolatedRun, ANameReadsAsTypedInEitherDirection) {
  const QString latin = QStringLiteral("-Minus name");
  EXPECT_EQ(Shown::of<PaintedRow>(latin, Qt::RightToLeft).lines(),
            std::vector<QString>{QStringLiteral("Minus name-")})
      << "the recording shows the fault of a bare name";
  EXPECT_EQ(Shown::of<PaintedRow>(isolatedRun(latin, Qt::RightToLeft), Qt::RightToLeft).lines(),
            std::vector<QString>{latin});
  EXPECT_EQ(Shown::of<PaintedRow>(isolatedRun(QStringLiteral("Olive oil,"), Qt::RightToLeft),
                                  Qt::RightToLeft)
                .lines(),
            std::vector<QString>{QStringLiteral("Olive oil,")});
  EXPECT_EQ(Shown::of<PaintedRow>(isolatedRun(latin, Qt::LeftToRight), Qt::LeftToRight).lines(),
            std::vector<QString>{latin});

  // An Arabic name with a dash in front, in an English row: the dash stays at its start, which
  // is the right-hand end of the Arabic run.
  const QString arabic = QStringLiteral("-\u0633\u0645\u064A\u0631");
  EXPECT_EQ(Shown::of<PaintedRow>(isolatedRun(arabic, Qt::LeftToRight), Qt::LeftToRight).lines(),
            std::vector<QString>{QStringLiteral("\u0631\u064A\u0645\u0633-")});
}

// A label sets a lone name at the start side of its layout, reading in its own direction.
TEST(IsolatedRun, ALabelSetsTheNameAtTheStartSide) {
  const QString latin = QStringLiteral("-Minus name");
  const Shown rtl = Shown::of<QLabel>(isolatedRun(latin, Qt::RightToLeft), Qt::RightToLeft);
  EXPECT_EQ(rtl.lines(), std::vector<QString>{latin});
  EXPECT_GT(rtl.left(), 150) << "the name stands at the right, the start of a right-to-left layout";
  const QString arabic = QStringLiteral("-\u0633\u0645\u064A\u0631");
  const Shown ltr = Shown::of<QLabel>(isolatedRun(arabic, Qt::LeftToRight), Qt::LeftToRight);
  EXPECT_EQ(ltr.lines(), std::vector<QString>{QStringLiteral("\u0631\u064A\u0645\u0633-")});
  EXPECT_LT(ltr.left(), 150) << "the name stands at the left, the start of a left-to-right layout";
}

TEST(IsolatedRun, WrapsOnlyWhereItChangesHowTheTextReads) {
  EXPECT_EQ(isolatedRun(QStringLiteral("Tea"), Qt::LeftToRight), QStringLiteral("Tea"));
  EXPECT_EQ(isolatedRun(QStringLiteral("Tea"), Qt::RightToLeft), QStringLiteral("\u200F\u2068Tea\u2069"));
  EXPECT_EQ(isolatedRun(QStringLiteral("\u0634\u0627\u064A"), Qt::LeftToRight),
            QStringLiteral("\u2068\u0634\u0627\u064A\u2069"));
  EXPECT_EQ(isolatedRun(QString(), Qt::RightToLeft), QString());
  EXPECT_EQ(isolatedRun(std::string_view("4006381333931"), Qt::RightToLeft),
            QStringLiteral("\u200F\u20684006381333931\u2069"));
}

}  // namespace
}  // namespace varnel
