// A sheet's title is shown whole in both forms: in the narrow page form, where actions share the
// app bar, it wraps on lines of its own under the bar; the window icon carries every size.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "frame/frame_test_util.h"
#include "frame/logo.h"
#include "frame/overlay.h"
#include "frame/theme.h"

namespace varnel {
namespace {

using testing::TestWindow;

TEST(SheetTitle, IsWholeInThePageFormAndInTheDialog) {
  const QString title = QStringLiteral("Steuer- oder Unternehmensnummer des Geschäfts");
  for (int width : {360, 1280}) {
    SCOPED_TRACE(width);
    TestWindow w(width, 740);
    SheetSpec spec;
    spec.title = title;
    spec.body = [](const SheetContext&) { return new QLabel(QStringLiteral("body")); };
    spec.actions = [](const SheetContext&) {
      return std::vector<QWidget*>{makeButton(QStringLiteral("Speichern und schließen"),
                                              ButtonStyle::filled)};
    };
    showAdaptiveSheet(w.screen(), std::move(spec));
    TestWindow::settle();
    auto* label = w.host()->topLayer()->findChild<QLabel*>(QStringLiteral("sheetTitle"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), title);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    if (width == 360) {
      // Under the bar that holds the close button and the action, across the window.
      QPushButton* action = nullptr;
      for (auto* button : w.host()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Speichern und schließen")) action = button;
      ASSERT_NE(action, nullptr);
      EXPECT_GE(label->mapTo(w.host(), QPoint(0, 0)).y(),
                action->mapTo(w.host(), QPoint(0, action->height())).y());
      EXPECT_GE(label->width(), width / 2);
    }
  }
}

TEST(WindowIcon, TheLogoAtEverySize) {
  const QIcon icon = appIcon();
  const QList<QSize> sizes = icon.availableSizes();
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  }
  // The brand tile's colour stands at the centre of the top edge.
  const QImage image = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(image.pixelColor(32, 4).rgb() & 0xFFFFFF, QColor::fromRgb(kBrandColor).rgb() & 0xFFFFFF);
}

}  // namespace
}  // namespace varnel
