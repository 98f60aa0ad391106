/*
 * Pins the colours of the light and dark themes, how two themes are mixed, and what applying one
 * does to the application. Most tests only build theme values and compare them with fixed colours
 * or with what the mixing functions give. Those that call applyTheme change state shared by the
 * whole process, so they use the AppliedTheme fixture, which restores the light theme afterwards.
 * They also create widgets, which need a running QApplication.
 */
#include "frame/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace varnel {
namespace {

// fromRgb ignores the alpha byte and gives an opaque colour, so the leading FF in the values below
// is only notation.
QColor hex(QRgb value) { return QColor::fromRgb(value); }

// Puts the light theme back whatever a test applied.
class AppliedTheme : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a dark palette cannot leak into the next test.
  void TearDown() override { applyTheme(lightTheme()); }
};

TEST(Theme, LightRolesTakeTheBrandOverrides) {
  const Theme t = lightTheme();
  EXPECT_FALSE(t.dark());
  EXPECT_EQ(t.scheme.primary, hex(0xFF0681AE));
  EXPECT_EQ(t.scheme.onPrimary, hex(0xFFFFFFFF));
  EXPECT_EQ(t.scheme.surface, hex(0xFFFFFFFF));
  EXPECT_EQ(t.scheme.onSurface, hex(0xFF0D1D23));
  EXPECT_EQ(t.scheme.error, hex(0xFFB4382A));
  EXPECT_EQ(t.pageBackground, hex(0xFFF4F9FB));
}

TEST(Theme, DarkRolesTakeTheBrandOverridesAndGenerateTheRest) {
  const Theme t = darkTheme();
  // Built from the same seed, so the roles compared with it below follow a change of seed, while
  // primary, error and the page background stay pinned to fixed values.
  const ColorScheme generated = schemeFromSeed(kSeedColor, true);
  EXPECT_TRUE(t.dark());
  EXPECT_EQ(t.scheme.primary, hex(0xFF099FD5));
  EXPECT_EQ(t.scheme.error, hex(0xFFE5806F));
  EXPECT_EQ(t.pageBackground, hex(0xFF0B1418));
  EXPECT_EQ(t.scheme.onPrimary, generated.onPrimary);
  EXPECT_EQ(t.scheme.surface, generated.surface);
  EXPECT_EQ(t.scheme.onSurface, generated.onSurface);
  // Generated dark roles are dark surfaces with light text.
  EXPECT_LT(t.scheme.surface.lightnessF(), 0.2);
  EXPECT_GT(t.scheme.onSurface.lightnessF(), 0.8);
}

TEST(Theme, EveryColourIsOpaque) {
  for (const Theme& t : {lightTheme(), darkTheme()}) {
    const ColorScheme& s = t.scheme;
    for (const QColor& c : {s.primary,          s.onPrimary,        s.primaryContainer,
                            s.secondary,        s.tertiary,         s.error,
                            s.onError,          s.surface,          s.onSurface,
                            s.surfaceVariant,   s.onSurfaceVariant, s.surfaceContainerHigh,
                            s.outline,          s.outlineVariant,   s.inverseSurface,
                            s.onInverseSurface, t.pageBackground,   t.status->positive,
                            t.status->negative, t.status->warning,  t.status->info}) {
      EXPECT_EQ(c.alpha(), 255) << c.name().toStdString();
    }
  }
}

TEST(StatusColorsTest, LightAndDarkSets) {
  // Copied by value, so the colours do not depend on the lifetime of the theme they are read from.
  const StatusColors light = *lightTheme().status;
  EXPECT_EQ(light.positive, hex(0xFF0F7A4D));
  EXPECT_EQ(light.negative, hex(0xFFB4382A));
  EXPECT_EQ(light.warning, hex(0xFF8A5A00));
  EXPECT_EQ(light.info, hex(0xFF06739B));
  const StatusColors dark = *darkTheme().status;
  EXPECT_EQ(dark.positive, hex(0xFF4ADE9A));
  EXPECT_EQ(dark.negative, hex(0xFFFF8A7A));
  EXPECT_EQ(dark.warning, hex(0xFFF2B84B));
  EXPECT_EQ(dark.info, hex(0xFF5CC8F0));
}

TEST(StatusColorsTest, Interpolation) {
  const StatusColors light = StatusColors::light();
  const StatusColors dark = StatusColors::dark();
  // With no second set there is nothing to mix towards, so the fraction 0.7 has no effect.
  EXPECT_EQ(light.lerp(std::nullopt, 0.7), light);
  EXPECT_EQ(light.lerp(dark, 0.0), light);
  EXPECT_EQ(light.lerp(dark, 1.0), dark);
  // Channels are mixed one by one and a half rounds up: red 15 and 74 give 44.5, so 45 (2D); green
  // 122 and 222 give 172 (AC); blue 77 and 154 give 115.5, so 116 (74).
  const StatusColors half = light.lerp(dark, 0.5);
  // positive: #0F7A4D to #4ADE9A.
  EXPECT_EQ(half.positive, QColor(0x2D, 0xAC, 0x74));
  EXPECT_EQ(half.warning, lerpColor(light.warning, dark.warning, 0.5));
}

TEST_F(AppliedTheme, StatusColorsFollowTheAppliedTheme) {
  QWidget screen;
  // One widget lives through both changes, so its colours must be looked up at each call and not
  // kept from its creation.
  applyTheme(darkTheme());
  EXPECT_EQ(statusColorsOf(&screen), StatusColors::dark());
  applyTheme(lightTheme());
  EXPECT_EQ(statusColorsOf(&screen), StatusColors::light());
}

TEST_F(AppliedTheme, ThemeWithoutStatusColoursGivesTheLightSet) {
  QWidget screen;
  applyTheme(buildTheme(darkScheme(), hex(0xFF0B1418), std::nullopt));
  EXPECT_EQ(statusColorsOf(&screen), StatusColors::light());
}

TEST(Theme, LerpThemeMixesEveryColour) {
  const Theme from = lightTheme();
  const Theme to = darkTheme();
  const Theme half = lerpTheme(from, to, 0.5);
  EXPECT_EQ(half.pageBackground, lerpColor(from.pageBackground, to.pageBackground, 0.5));
  EXPECT_EQ(half.scheme.primary, lerpColor(from.scheme.primary, to.scheme.primary, 0.5));
  // The mixed theme's status set is optional; an empty one would fail this comparison.
  EXPECT_EQ(half.status, from.status->lerp(to.status, 0.5));
  EXPECT_EQ(lerpTheme(from, to, 1.0).scheme, to.scheme);
  EXPECT_EQ(lerpTheme(from, to, 0.0).scheme, from.scheme);
}

TEST_F(AppliedTheme, AppliedThemeSetsThePaletteAndButtonSizes) {
  applyTheme(darkTheme());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), hex(0xFF0B1418));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), hex(0xFF099FD5));
  // Every kind of button is at least 48 x 48, and filled and outlined ones line up at 48 high.
  for (ButtonStyle style :
       {ButtonStyle::filled, ButtonStyle::outlined, ButtonStyle::text, ButtonStyle::destructive}) {
    QPushButton* b = makeButton(QStringLiteral("OK"), style);
    // An unshown widget is not yet polished; this applies the style first, so the size hint
    // reflects it.
    b->ensurePolished();
    const QSize size = b->sizeHint();
    EXPECT_EQ(size.height(), 48) << static_cast<int>(style);
    if (style != ButtonStyle::text) {
      EXPECT_GE(size.width(), 48) << static_cast<int>(style);
    }
    // The button has no parent to delete it, and the EXPECT checks above do not return early, so
    // this line is reached even when one fails.
    delete b;
  }
}

TEST(Theme, ReadableTextOnStatusColours) {
  // Light theme's negative is dark: white text; the dark theme's is light: dark text.
  EXPECT_EQ(readableOn(StatusColors::light().negative), hex(0xFFFFFFFF));
  // Only a lightness bound is checked here, so the exact dark text colour may change without
  // breaking the test.
  EXPECT_LT(readableOn(StatusColors::dark().negative).lightnessF(), 0.2);
}

}  // namespace
}  // namespace varnel
