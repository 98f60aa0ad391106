// A sheet's title in the narrow page form is cut with an ellipsis where its room ends (never
// clipped mid-letter), and shown whole in the dialog form; the window icon carries every size.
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

TEST(SheetTitle, IsElidedInThePageFormAndWholeInTheDialog) {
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
    const QFontMetrics fm(label->font());
    if (width == 360) {
      EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
      EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width());
      EXPECT_EQ(label->toolTip(), title);
    } else {
      EXPECT_EQ(label->text(), title);
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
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
