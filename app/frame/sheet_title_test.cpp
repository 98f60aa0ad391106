// A sheet's title is shown whole in both forms: in the narrow page form, where actions share the
// app bar, it wraps on lines of its own under the bar; the window icon carries every size.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cmath>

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

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(SheetTitle, UnderTheBarItStandsOnTheBarsColourReadableInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const Theme theme = dark ? darkTheme() : lightTheme();
    applyTheme(theme);
    TestWindow w(360, 740);
    SheetSpec spec;
    spec.title = QStringLiteral("Edit product");
    spec.body = [](const SheetContext&) { return new QLabel(QStringLiteral("body")); };
    spec.actions = [](const SheetContext&) {
      return std::vector<QWidget*>{makeButton(QStringLiteral("Save product"), ButtonStyle::filled)};
    };
    showAdaptiveSheet(w.screen(), std::move(spec));
    TestWindow::settle();
    auto* label = w.host()->topLayer()->findChild<QLabel*>(QStringLiteral("sheetTitle"));
    ASSERT_NE(label, nullptr);
    const QImage shot = w.window()->grab().toImage();
    const QPoint labelAt = label->mapTo(w.window(), QPoint(0, 0));
    // Beside the short title at the end of its row, and in the bar between the close button and
    // the action.
    const QColor behindTitle = shot.pixelColor(w.window()->width() - 8, labelAt.y() + 2);
    const QColor bar = shot.pixelColor(w.window()->width() / 2 - 40, labelAt.y() / 2);
    EXPECT_EQ(behindTitle.rgb(), bar.rgb());
    EXPECT_EQ(behindTitle.rgb(), theme.pageBackground.rgb());
    EXPECT_GE(contrast(label->palette().color(label->foregroundRole()), behindTitle), 4.5);
  }
  applyTheme(lightTheme());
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
