// The app's visual identity in a light and a dark form.
//
// One token struct, `Theme`, holds everything a screen may ask about the look: the colour scheme
// generated from the brand's seed colour (with the brand's own overrides), the page background,
// the four status colours, corner radii and the type scale. The application palette and the one
// application style sheet are both generated from it, so a screen never writes a colour of its
// own; it asks `statusColorsOf` for good, bad, warning and neutral states and uses the style
// sheet's widget variants (filled, outlined and text buttons, cards) for the rest.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;
class QPushButton;
class QRectF;
class QWidget;

namespace varnel {

// The four colours that carry meaning on every screen.
struct StatusColors {
  QColor positive;
  QColor negative;
  QColor warning;
  QColor info;

  static StatusColors light();
  static StatusColors dark();

  // Each colour linearly interpolated towards `other` at fraction t (0 gives this set, 1 the
  // other); this set unchanged when there is no other set.
  StatusColors lerp(const std::optional<StatusColors>& other, double t) const;

  bool operator==(const StatusColors&) const = default;
};

// The colour roles of a scheme.
struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor inverseSurface, onInverseSurface, inversePrimary;
  QColor shadow, scrim;

  bool operator==(const ColorScheme&) const = default;
};

// The brand's seed colour and its fixed brand colour (also the title bar's brand tile).
inline constexpr QRgb kSeedColor = 0xFF099FD5;
inline constexpr QRgb kBrandColor = 0xFF0681AE;

// The scheme generated from a seed colour for one brightness, without overrides.
ColorScheme schemeFromSeed(QRgb seed, bool dark);
// The app's two schemes: the generated ones with the brand's own roles put in.
ColorScheme lightScheme();
ColorScheme darkScheme();

struct Radii {
  int card = 14;
  int button = 10;
  int field = 10;
  int dialog = 28;
  int messageBar = 4;
};

// One text style of the type scale: size in logical pixels and weight (400 regular, 500 medium,
// 600 semi-bold, 700 bold).
struct TextStyle {
  int size = 14;
  int weight = 400;
  bool operator==(const TextStyle&) const = default;
};

struct TypeScale {
  TextStyle headlineSmall{24, 400};
  TextStyle titleLarge{22, 400};
  TextStyle titleMedium{16, 500};
  TextStyle titleSmall{14, 500};
  TextStyle bodyLarge{16, 400};
  TextStyle bodyMedium{14, 400};
  TextStyle bodySmall{12, 400};
  TextStyle labelLarge{14, 500};
  TextStyle labelMedium{12, 500};
  TextStyle labelSmall{11, 500};
};

struct Theme {
  ColorScheme scheme;
  QColor pageBackground;               // behind every screen, and the title bars
  std::optional<StatusColors> status;  // none only for themes built without it
  Radii radii;
  TypeScale type;
  QStringList fontFamilies;  // the app font first, then the fallbacks per script

  bool dark() const { return scheme.dark; }
};

// A theme over the scheme, page background and status colours, with the shared radii, type scale
// and fonts.
Theme buildTheme(const ColorScheme& scheme, const QColor& pageBackground,
                 std::optional<StatusColors> status);
Theme lightTheme();
Theme darkTheme();

// Every colour of the two themes interpolated at fraction t, for the change between light and
// dark; the rest is taken from `to`.
Theme lerpTheme(const Theme& from, const Theme& to, double t);

// The application font at a text style, with an optional weight of its own.
QFont themeFont(const Theme& theme, const TextStyle& style, std::optional<int> weight = {});

QPalette paletteFor(const Theme& theme);
QString styleSheetFor(const Theme& theme);

// Makes the theme the application's: its palette, base font and style sheet, and the theme that
// `currentTheme` and `statusColorsOf` give. Needs the QApplication.
void applyTheme(const Theme& theme);

// The theme in force for a widget: the one last applied, or the light theme when none was.
const Theme& currentTheme(const QWidget* widget = nullptr);

// The status colours of the widget's current theme, or the light set when that theme has none.
StatusColors statusColorsOf(const QWidget* widget);

// A colour linearly interpolated between two, alpha included.
QColor lerpColor(const QColor& a, const QColor& b, double t);
// The colour with the alpha set to a fraction of opaque.
QColor withAlpha(const QColor& c, double opacity);
// Black-ish or white, whichever reads better on the background.
QColor readableOn(const QColor& background);

// The button looks of the style sheet. A plain QPushButton is a filled button.
enum class ButtonStyle { filled, outlined, text, destructive };
void setButtonStyle(QPushButton* button, ButtonStyle style);
QPushButton* makeButton(const QString& text, ButtonStyle style, QWidget* parent = nullptr);

// Sets a flag property that the style sheet selects on (such as "focused") and restyles the
// widget, since selectors on dynamic properties are matched only when a widget is polished.
void setStyleProperty(QWidget* widget, const char* name, bool value);

// The keyboard focus ring of a drawn control: 2 logical pixels in the primary colour, following
// the rounded rectangle `box` with corner `radius`, drawn inside it.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius);

}  // namespace varnel
