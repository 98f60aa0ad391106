#include "frame/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

#include "frame/hct.h"

namespace varnel {

namespace {

QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// Style sheet colour text; rgba() when the colour is not opaque.
QString css(const QColor& c) {
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(c.alpha());
}

// A colour laid over another at an opacity, as one opaque colour: the hover and press states.
QColor overlay(const QColor& base, const QColor& layer, double opacity) {
  return lerpColor(base, QColor(layer.red(), layer.green(), layer.blue(), base.alpha()), opacity);
}

// The applied theme lives on the application object, so it ends with it.
class ThemeHolder : public QObject {
 public:
  explicit ThemeHolder(QObject* parent) : QObject(parent) { setObjectName(kName); }
  static constexpr const char* kName = "varnel.theme";
  Theme theme;
};

ThemeHolder* holder(bool create) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  auto* found =
      app->findChild<QObject*>(QLatin1String(ThemeHolder::kName), Qt::FindDirectChildrenOnly);
  if (found) return static_cast<ThemeHolder*>(found);
  return create ? new ThemeHolder(app) : nullptr;
}

}  // namespace

// ---- Status colours ---------------------------------------------------------------------------

StatusColors StatusColors::light() {
  return {rgb(0xFF0F7A4D), rgb(0xFFB4382A), rgb(0xFF8A5A00), rgb(0xFF06739B)};
}

StatusColors StatusColors::dark() {
  return {rgb(0xFF4ADE9A), rgb(0xFFFF8A7A), rgb(0xFFF2B84B), rgb(0xFF5CC8F0)};
}

StatusColors StatusColors::lerp(const std::optional<StatusColors>& other, double t) const {
  if (!other) return *this;
  return {lerpColor(positive, other->positive, t), lerpColor(negative, other->negative, t),
          lerpColor(warning, other->warning, t), lerpColor(info, other->info, t)};
}

// ---- Colour helpers ---------------------------------------------------------------------------

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  auto mix = [t](int x, int y) {
    double v = x + (y - x) * t;
    return static_cast<int>(std::clamp(v + 0.5, 0.0, 255.0));
  };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

QColor withAlpha(const QColor& c, double opacity) {
  QColor out = c;
  out.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return out;
}

QColor readableOn(const QColor& background) {
  // Tone 50 is where white and near-black text have about the same contrast.
  return hct::lstarOf(background.rgb()) > 60.0 ? rgb(0xFF1A1C1E) : rgb(0xFFFFFFFF);
}

// ---- Schemes ----------------------------------------------------------------------------------

ColorScheme schemeFromSeed(QRgb seed, bool dark) {
  const hct::SchemeRoles r = hct::schemeRolesOf(seed, dark);
  ColorScheme s;
  s.dark = dark;
  s.primary = rgb(r.primary);
  s.onPrimary = rgb(r.onPrimary);
  s.primaryContainer = rgb(r.primaryContainer);
  s.onPrimaryContainer = rgb(r.onPrimaryContainer);
  s.secondary = rgb(r.secondary);
  s.onSecondary = rgb(r.onSecondary);
  s.secondaryContainer = rgb(r.secondaryContainer);
  s.onSecondaryContainer = rgb(r.onSecondaryContainer);
  s.tertiary = rgb(r.tertiary);
  s.onTertiary = rgb(r.onTertiary);
  s.tertiaryContainer = rgb(r.tertiaryContainer);
  s.onTertiaryContainer = rgb(r.onTertiaryContainer);
  s.error = rgb(r.error);
  s.onError = rgb(r.onError);
  s.errorContainer = rgb(r.errorContainer);
  s.onErrorContainer = rgb(r.onErrorContainer);
  s.surface = rgb(r.surface);
  s.onSurface = rgb(r.onSurface);
  s.surfaceVariant = rgb(r.surfaceVariant);
  s.onSurfaceVariant = rgb(r.onSurfaceVariant);
  s.surfaceContainerLow = rgb(r.surfaceContainerLow);
  s.surfaceContainer = rgb(r.surfaceContainer);
  s.surfaceContainerHigh = rgb(r.surfaceContainerHigh);
  s.surfaceContainerHighest = rgb(r.surfaceContainerHighest);
  s.outline = rgb(r.outline);
  s.outlineVariant = rgb(r.outlineVariant);
  s.inverseSurface = rgb(r.inverseSurface);
  s.onInverseSurface = rgb(r.onInverseSurface);
  s.inversePrimary = rgb(r.inversePrimary);
  s.shadow = rgb(r.shadow);
  s.scrim = rgb(r.scrim);
  return s;
}

ColorScheme lightScheme() {
  ColorScheme s = schemeFromSeed(kSeedColor, false);
  s.primary = rgb(kBrandColor);
  s.onPrimary = rgb(0xFFFFFFFF);
  s.surface = rgb(0xFFFFFFFF);
  s.onSurface = rgb(0xFF0D1D23);
  s.error = rgb(0xFFB4382A);
  return s;
}

ColorScheme darkScheme() {
  ColorScheme s = schemeFromSeed(kSeedColor, true);
  s.primary = rgb(kSeedColor);
  s.error = rgb(0xFFE5806F);
  return s;
}

// ---- Themes -----------------------------------------------------------------------------------

Theme buildTheme(const ColorScheme& scheme, const QColor& pageBackground,
                 std::optional<StatusColors> status) {
  Theme t;
  t.scheme = scheme;
  t.pageBackground = pageBackground;
  t.status = std::move(status);
  // The app font first; the Noto families cover the scripts it lacks (Arabic, Urdu, Bengali,
  // Devanagari, Chinese, Japanese, Korean).
  t.fontFamilies = {QStringLiteral("Public Sans"),       QStringLiteral("Noto Sans"),
                    QStringLiteral("Noto Sans Arabic"),  QStringLiteral("Noto Naskh Arabic"),
                    QStringLiteral("Noto Sans Bengali"), QStringLiteral("Noto Sans Devanagari"),
                    QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("Noto Sans CJK KR")};
  return t;
}

Theme lightTheme() { return buildTheme(lightScheme(), rgb(0xFFF4F9FB), StatusColors::light()); }

Theme darkTheme() { return buildTheme(darkScheme(), rgb(0xFF0B1418), StatusColors::dark()); }

Theme lerpTheme(const Theme& from, const Theme& to, double t) {
  Theme out = to;
  const ColorScheme& a = from.scheme;
  const ColorScheme& b = to.scheme;
  ColorScheme& s = out.scheme;
  auto mix = [t](const QColor& x, const QColor& y) { return lerpColor(x, y, t); };
  s.primary = mix(a.primary, b.primary);
  s.onPrimary = mix(a.onPrimary, b.onPrimary);
  s.primaryContainer = mix(a.primaryContainer, b.primaryContainer);
  s.onPrimaryContainer = mix(a.onPrimaryContainer, b.onPrimaryContainer);
  s.secondary = mix(a.secondary, b.secondary);
  s.onSecondary = mix(a.onSecondary, b.onSecondary);
  s.secondaryContainer = mix(a.secondaryContainer, b.secondaryContainer);
  s.onSecondaryContainer = mix(a.onSecondaryContainer, b.onSecondaryContainer);
  s.tertiary = mix(a.tertiary, b.tertiary);
  s.onTertiary = mix(a.onTertiary, b.onTertiary);
  s.tertiaryContainer = mix(a.tertiaryContainer, b.tertiaryContainer);
  s.onTertiaryContainer = mix(a.onTertiaryContainer, b.onTertiaryContainer);
  s.error = mix(a.error, b.error);
  s.onError = mix(a.onError, b.onError);
  s.errorContainer = mix(a.errorContainer, b.errorContainer);
  s.onErrorContainer = mix(a.onErrorContainer, b.onErrorContainer);
  s.surface = mix(a.surface, b.surface);
  s.onSurface = mix(a.onSurface, b.onSurface);
  s.surfaceVariant = mix(a.surfaceVariant, b.surfaceVariant);
  s.onSurfaceVariant = mix(a.onSurfaceVariant, b.onSurfaceVariant);
  s.surfaceContainerLow = mix(a.surfaceContainerLow, b.surfaceContainerLow);
  s.surfaceContainer = mix(a.surfaceContainer, b.surfaceContainer);
  s.surfaceContainerHigh = mix(a.surfaceContainerHigh, b.surfaceContainerHigh);
  s.surfaceContainerHighest = mix(a.surfaceContainerHighest, b.surfaceContainerHighest);
  s.outline = mix(a.outline, b.outline);
  s.outlineVariant = mix(a.outlineVariant, b.outlineVariant);
  s.inverseSurface = mix(a.inverseSurface, b.inverseSurface);
  s.onInverseSurface = mix(a.onInverseSurface, b.onInverseSurface);
  s.inversePrimary = mix(a.inversePrimary, b.inversePrimary);
  s.shadow = mix(a.shadow, b.shadow);
  s.scrim = mix(a.scrim, b.scrim);
  // The brightness flips half way, where the two looks are mixed evenly.
  s.dark = t < 0.5 ? a.dark : b.dark;
  out.pageBackground = mix(from.pageBackground, to.pageBackground);
  out.status = from.status ? std::optional(from.status->lerp(to.status, t)) : std::nullopt;
  return out;
}

// ---- Palette, font and style sheet ------------------------------------------------------------

QFont themeFont(const Theme& theme, const TextStyle& style, std::optional<int> weight) {
  QFont f;
  f.setFamilies(theme.fontFamilies);
  f.setPixelSize(style.size);
  f.setWeight(static_cast<QFont::Weight>(weight.value_or(style.weight)));
  return f;
}

QPalette paletteFor(const Theme& theme) {
  const ColorScheme& s = theme.scheme;
  QPalette p;
  auto all = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(role, c); };
  all(QPalette::Window, theme.pageBackground);
  all(QPalette::WindowText, s.onSurface);
  all(QPalette::Base, s.surface);
  all(QPalette::AlternateBase, s.surfaceContainer);
  all(QPalette::Text, s.onSurface);
  all(QPalette::PlaceholderText, s.onSurfaceVariant);
  all(QPalette::Button, s.surfaceContainerHigh);
  all(QPalette::ButtonText, s.onSurface);
  all(QPalette::BrightText, s.error);
  all(QPalette::Highlight, s.primary);
  all(QPalette::HighlightedText, s.onPrimary);
  all(QPalette::Link, s.primary);
  all(QPalette::LinkVisited, s.primary);
  all(QPalette::ToolTipBase, s.inverseSurface);
  all(QPalette::ToolTipText, s.onInverseSurface);
  all(QPalette::Light, s.surfaceContainerLow);
  all(QPalette::Midlight, s.outlineVariant);
  all(QPalette::Mid, s.outline);
  all(QPalette::Dark, s.outline);
  all(QPalette::Shadow, s.shadow);
  const QColor disabledText = withAlpha(s.onSurface, 0.38);
  for (auto role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(s.onSurface, 0.12));
  return p;
}

namespace {
// The focus ring around a filled control: the on-surface colour stands out against both the
// control's fill and the page around it, in light and dark.
QColor focusRingOn(const ColorScheme& s, const QColor&) { return s.onSurface; }
}  // namespace

QString styleSheetFor(const Theme& theme) {
  const ColorScheme& s = theme.scheme;
  const StatusColors status = theme.status.value_or(StatusColors::light());
  const Radii& r = theme.radii;
  const QColor negative = status.negative;
  const QColor onNegative = readableOn(negative);

  QString q;
  auto rule = [&q](const QString& text) { q += text + QLatin1Char('\n'); };

  rule(QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px;"
                      " border-radius: 4px; }")
           .arg(css(s.inverseSurface), css(s.onInverseSurface)));

  // Cards: flat surfaces with a hairline border. Dialog cards float over a scrim.
  rule(QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2;"
                      " border-radius: %3px; }")
           .arg(css(s.surface), css(withAlpha(s.outlineVariant, 0.6)))
           .arg(r.card));
  rule(QStringLiteral("QFrame[dialogCard=\"true\"] { background: %1; border: none;"
                      " border-radius: %2px; }")
           .arg(css(s.surfaceContainerHigh))
           .arg(r.dialog));
  // Title bars and full-window pages sit flat in the page background.
  rule(QStringLiteral("QFrame[titleBar=\"true\"], QFrame[page=\"true\"] { background: %1;"
                      " border: none; }")
           .arg(css(theme.pageBackground)));
  rule(QStringLiteral("QFrame[titleBar=\"true\"] QLabel { color: %1; }").arg(css(s.onSurface)));

  // Buttons: filled by default, at least 48 x 48 (the side padding alone makes the 48 across).
  // Every look keeps a border 2 wide (transparent unless focused), so that the keyboard focus
  // ring follows the button's rounded shape without moving its label.
  rule(QStringLiteral("QPushButton { min-height: 44px; min-width: 0px;"
                      " padding: 0px 22px; border: 2px solid transparent; border-radius: %1px;"
                      " font-weight: 600; background: %2; color: %3; }")
           .arg(r.button)
           .arg(css(s.primary), css(s.onPrimary)));
  // The border is the ring: no second, square focus box of the underlying style.
  rule(QStringLiteral("QPushButton, QToolButton { outline: none; }"));
  rule(QStringLiteral("QPushButton:hover { background: %1; }")
           .arg(css(overlay(s.primary, s.onPrimary, 0.08))));
  rule(QStringLiteral("QPushButton:focus { background: %1; border-color: %2; }")
           .arg(css(overlay(s.primary, s.onPrimary, 0.08)), css(focusRingOn(s, s.primary))));
  rule(QStringLiteral("QPushButton:pressed { background: %1; }")
           .arg(css(overlay(s.primary, s.onPrimary, 0.12))));
  rule(QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
           .arg(css(withAlpha(s.onSurface, 0.12)), css(withAlpha(s.onSurface, 0.38))));

  rule(QStringLiteral("QPushButton[buttonStyle=\"destructive\"] { background: %1; color: %2; }")
           .arg(css(negative), css(onNegative)));
  rule(QStringLiteral("QPushButton[buttonStyle=\"destructive\"]:hover { background: %1; }")
           .arg(css(overlay(negative, onNegative, 0.08))));
  rule(QStringLiteral("QPushButton[buttonStyle=\"destructive\"]:focus { background: %1;"
                      " border-color: %2; }")
           .arg(css(overlay(negative, onNegative, 0.08)), css(focusRingOn(s, negative))));
  rule(QStringLiteral("QPushButton[buttonStyle=\"destructive\"]:pressed { background: %1; }")
           .arg(css(overlay(negative, onNegative, 0.12))));
  // A destructive action that waits (a refund whose quantity does not read) looks disabled too.
  rule(QStringLiteral("QPushButton[buttonStyle=\"destructive\"]:disabled { background: %1; color: %2; }")
           .arg(css(withAlpha(s.onSurface, 0.12)), css(withAlpha(s.onSurface, 0.38))));

  // The outline's two pixels count towards the 48.
  rule(QStringLiteral("QPushButton[buttonStyle=\"outlined\"] { background: transparent;"
                      " color: %1; border: 1px solid %2; font-weight: 500; min-height: 46px;"
                      " padding: 0px 23px; }")
           .arg(css(s.primary), css(s.outline)));
  rule(QStringLiteral("QPushButton[buttonStyle=\"text\"] { background: transparent; color: %1;"
                      " padding: 0px 10px; font-weight: 500; }")
           .arg(css(s.primary)));
  rule(QStringLiteral("QPushButton[buttonStyle=\"outlined\"]:hover,"
                      " QPushButton[buttonStyle=\"text\"]:hover { background: %1; }")
           .arg(css(withAlpha(s.primary, 0.08))));
  // Focused, the outline becomes the ring: 2 wide, so 1 less padding keeps the label in place.
  rule(QStringLiteral("QPushButton[buttonStyle=\"outlined\"]:focus { background: %1;"
                      " border: 2px solid %2; min-height: 44px; padding: 0px 22px; }")
           .arg(css(withAlpha(s.primary, 0.08)), css(s.primary)));
  rule(QStringLiteral("QPushButton[buttonStyle=\"text\"]:focus { background: %1;"
                      " border-color: %2; }")
           .arg(css(withAlpha(s.primary, 0.08)), css(s.primary)));
  rule(QStringLiteral("QPushButton[buttonStyle=\"outlined\"]:pressed,"
                      " QPushButton[buttonStyle=\"text\"]:pressed { background: %1; }")
           .arg(css(withAlpha(s.primary, 0.12))));
  rule(QStringLiteral("QPushButton[buttonStyle=\"outlined\"]:disabled,"
                      " QPushButton[buttonStyle=\"text\"]:disabled { background: transparent;"
                      " color: %1; border-color: %2; }")
           .arg(css(withAlpha(s.onSurface, 0.38)), css(withAlpha(s.onSurface, 0.12))));

  // Round icon buttons (close, menus).
  rule(QStringLiteral("QToolButton[iconButton=\"true\"] { min-width: 48px; min-height: 48px;"
                      " max-width: 48px; max-height: 48px; border: none; border-radius: 24px;"
                      " background: transparent; color: %1; }")
           .arg(css(s.onSurfaceVariant)));
  rule(QStringLiteral("QToolButton[iconButton=\"true\"]:hover { background: %1; }")
           .arg(css(withAlpha(s.onSurfaceVariant, 0.08))));
  rule(QStringLiteral("QToolButton[iconButton=\"true\"]:focus { background: %1;"
                      " border: 2px solid %2; }")
           .arg(css(withAlpha(s.onSurfaceVariant, 0.08)), css(s.primary)));
  // Drop-downs: outlined like the text fields, the outline turning into the focus ring.
  rule(QStringLiteral("QComboBox:focus { border: 2px solid %1; }").arg(css(s.primary)));
  rule(QStringLiteral("QToolButton[iconButton=\"true\"]:pressed { background: %1; }")
           .arg(css(withAlpha(s.onSurfaceVariant, 0.12))));

  // Outlined text fields; the outline turns primary and thicker with the focus.
  rule(QStringLiteral("QLineEdit, QAbstractSpinBox, QPlainTextEdit, QTextEdit {"
                      " border: 1px solid %1; border-radius: %2px; padding: 11px 15px;"
                      " background: transparent; color: %3; font-size: %4px;"
                      " selection-background-color: %5; selection-color: %6; }")
           .arg(css(s.outline))
           .arg(r.field)
           .arg(css(s.onSurface))
           .arg(theme.type.bodyLarge.size)
           .arg(css(withAlpha(s.primary, 0.3)), css(s.onSurface)));
  rule(QStringLiteral("QLineEdit:focus, QAbstractSpinBox:focus, QPlainTextEdit:focus,"
                      " QTextEdit:focus { border: 2px solid %1; padding: 10px 14px; }")
           .arg(css(s.primary)));
  rule(QStringLiteral("QLineEdit:disabled, QAbstractSpinBox:disabled, QPlainTextEdit:disabled,"
                      " QTextEdit:disabled { border-color: %1; color: %2; }")
           .arg(css(withAlpha(s.onSurface, 0.12)), css(withAlpha(s.onSurface, 0.38))));
  // A composite field (a line edit with fixed text beside it) draws the outline on its frame.
  rule(QStringLiteral("QFrame[fieldFrame=\"true\"] { border: 1px solid %1; border-radius: %2px;"
                      " background: transparent; padding: 0px 15px; }")
           .arg(css(s.outline))
           .arg(r.field));
  rule(QStringLiteral("QFrame[fieldFrame=\"true\"][focused=\"true\"] { border: 2px solid %1;"
                      " padding: 0px 14px; }")
           .arg(css(s.primary)));
  rule(QStringLiteral(
      "QFrame[fieldFrame=\"true\"] QLineEdit, QFrame[fieldFrame=\"true\"] QLineEdit:focus"
      " { border: none; padding: 11px 0px; background: transparent; }"));
  rule(QStringLiteral("QFrame[fieldFrame=\"true\"] QLabel { color: %1; font-size: %2px; }")
           .arg(css(s.onSurfaceVariant))
           .arg(theme.type.bodyLarge.size));

  // The label above a field and the note under it.
  rule(QStringLiteral("QLabel[fieldLabel=\"true\"], QLabel[fieldNote=\"true\"] { color: %1;"
                      " font-size: %2px; }")
           .arg(css(s.onSurfaceVariant))
           .arg(theme.type.bodySmall.size));
  rule(QStringLiteral("QLabel[fieldLabel=\"true\"][focused=\"true\"] { color: %1; }")
           .arg(css(s.primary)));

  // Menus with rows 48 high.
  rule(QStringLiteral("QMenu { background: %1; color: %2; border: none; border-radius: 4px;"
                      " padding: 8px 0px; }")
           .arg(css(s.surfaceContainer), css(s.onSurface)));
  rule(QStringLiteral("QMenu::item { padding: 14px 24px 14px 16px; }"));
  rule(QStringLiteral("QMenu::item:selected { background: %1; }")
           .arg(css(withAlpha(s.onSurface, 0.08))));

  // Thin scroll bars that stay out of the content's way.
  rule(QStringLiteral(
      "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }"
      " QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }"));
  rule(QStringLiteral("QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
                      " QScrollBar::handle:vertical { min-height: 32px; }"
                      " QScrollBar::handle:horizontal { min-width: 32px; }")
           .arg(css(withAlpha(s.onSurface, 0.3))));
  rule(
      QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
                     " QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
  return q;
}

void applyTheme(const Theme& theme) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  // Fusion draws everything from the palette, the same on every platform.
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  holder(true)->theme = theme;
  QApplication::setPalette(paletteFor(theme));
  QApplication::setFont(themeFont(theme, theme.type.bodyMedium));
  app->setStyleSheet(styleSheetFor(theme));
}

const Theme& currentTheme(const QWidget*) {
  if (ThemeHolder* h = holder(false)) return h->theme;
  static const Theme fallback = lightTheme();
  return fallback;
}

StatusColors statusColorsOf(const QWidget* widget) {
  return currentTheme(widget).status.value_or(StatusColors::light());
}

// ---- Buttons ----------------------------------------------------------------------------------

void setButtonStyle(QPushButton* button, ButtonStyle style) {
  const char* name = "filled";
  switch (style) {
    case ButtonStyle::filled:
      name = "filled";
      break;
    case ButtonStyle::outlined:
      name = "outlined";
      break;
    case ButtonStyle::text:
      name = "text";
      break;
    case ButtonStyle::destructive:
      name = "destructive";
      break;
  }
  button->setProperty("buttonStyle", QString::fromLatin1(name));
  // A property selector is matched when the widget is polished; repolish for a later change.
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->update();
}

QPushButton* makeButton(const QString& text, ButtonStyle style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setButtonStyle(button, style);
  return button;
}

void setStyleProperty(QWidget* widget, const char* name, bool value) {
  if (widget->property(name).toBool() == value) return;
  widget->setProperty(name, value);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) {
  const ColorScheme& s = currentTheme().scheme;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(s.primary, 2));
  // The pen is centred on the path: inset by half its width so the whole ring stays inside.
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1),
                          std::max<qreal>(0, radius - 1));
  painter.restore();
}

}  // namespace varnel
