/*
 * Draws the app's title bar from a painted tile, a painted two-line title and an update button in
 * one row. The title keeps no fonts or sizes of its own; it works them out from the current theme
 * whenever it is measured or painted, so a theme change needs just a new layout pass and a
 * repaint. The bar gives its spare width to the title.
 */
#include "frame/brand_app_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "frame/icons.h"
#include "frame/layout_direction.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "frame/update_check.h"

namespace varnel {

namespace {

QFont titleFont(const Theme& theme) { return themeFont(theme, theme.type.titleMedium, 700); }
QFont subtitleFont(const Theme& theme) { return themeFont(theme, theme.type.labelSmall); }

}  // namespace

// ---- Tile -------------------------------------------------------------------------------------

BrandTile::BrandTile(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brandTile"));
  setFixedSize(32, 32);
}

void BrandTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(kBrandColor));
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
  // The icon is centred: 6 + 20 + 6 fills the 32 of the tile.
  paintIcon(painter, IconKind::pointOfSale, true, Qt::white, QRectF(6, 6, 20, 20));
}

// ---- Title ------------------------------------------------------------------------------------

BrandTitle::BrandTitle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brandTitle"));
  // The text is painted rather than held in labels, so a screen reader gets it from this name,
  // "Varnel by Halvorn".
  setAccessibleName(title() + QLatin1Char(' ') + subtitle());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize BrandTitle::sizeHint() const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics top(titleFont(theme));
  const QFontMetrics bottom(subtitleFont(theme));
  // As wide as the wider line, as high as both together; paintEvent stacks the lines with the same
  // two heights.
  return {qMax(top.horizontalAdvance(title()), bottom.horizontalAdvance(subtitle())),
          top.height() + bottom.height()};
}

QSize BrandTitle::minimumSizeHint() const {
  // It may shrink to an ellipsis.
  const QFontMetrics top(titleFont(currentTheme(this)));
  // Twice the ellipsis width in the title font; the height is not reduced, since both lines stay.
  return {top.horizontalAdvance(QStringLiteral("…")) * 2, sizeHint().height()};
}

void BrandTitle::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  QPainter painter(this);
  const QFont topFont = titleFont(theme);
  const QFont bottomFont = subtitleFont(theme);
  const QFontMetrics top(topFont);
  const QFontMetrics bottom(bottomFont);
  const int height = top.height() + bottom.height();
  // Centres the two lines as one block: with line heights 24 and 16 in a widget 64 high, y is (64
  // - 40) / 2 = 12.
  const int y = (this->height() - height) / 2;
  // Leading alignment: the painter takes the widget's direction, so the lines stand at the right
  // edge in a right-to-left layout.
  painter.setFont(topFont);
  painter.setPen(theme.scheme.onSurface);
  painter.drawText(QRect(0, y, width(), top.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   top.elidedText(title(), Qt::ElideRight, width()));
  painter.setFont(bottomFont);
  painter.setPen(theme.scheme.outline);
  painter.drawText(QRect(0, y + top.height(), width(), bottom.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   bottom.elidedText(subtitle(), Qt::ElideRight, width()));
}

void BrandTitle::changeEvent(QEvent* event) {
  // The theme changes the application's style; the text sizes and colours follow it.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::FontChange) {
    // A new font changes sizeHint, so the layout has to ask again; update alone would repaint in
    // the old space.
    updateGeometry();
    update();
  }
  QWidget::changeEvent(event);
}

// ---- Bar --------------------------------------------------------------------------------------

BrandAppBar::BrandAppBar(UiContext& context, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("brandAppBar"));
  setProperty("titleBar", true);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  // 16 before the brand (the title bar's usual title spacing) and 8 after the update button.
  setStartEndMargins(this, row, QMargins(16, 0, 8, 0));
  row->setSpacing(0);
  row->addWidget(new BrandTile(this), 0, Qt::AlignVCenter);
  row->addSpacing(12);
  title_ = new BrandTitle(this);
  // The stretch of 1 takes the leftover width and so pushes the trailing slot to the end.
  row->addWidget(title_, 1);
  trailing_ = new QHBoxLayout();
  trailing_->setContentsMargins(0, 0, 0, 0);
  trailing_->setSpacing(0);
  // Hidden, taking no space, unless the update check found a newer version.
  updateButton_ = new UpdateButton(context, std::string(kAppProductId), this);
  trailing_->addWidget(updateButton_, 0, Qt::AlignVCenter);
  // The slot has no parent until it is added here; the row then owns it.
  row->addLayout(trailing_);
}

}  // namespace varnel
