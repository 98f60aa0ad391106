/*
 * Draws and lays out the small pieces a report is put together from. The two text widgets do their
 * fitting at paint time from the width they were given, so they report a minimum width of 0 and
 * leave the sizing to the layout. Rows and cards are assembled once, at construction, and take
 * their fonts from the theme at that moment. The column grid measures and places through one
 * shared routine, so the height it announces is the height it uses. The two-card row picks its
 * direction on resize.
 */
#include "reports/report_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/qt_text.h"
#include "frame/theme.h"
#include "reports/report_view.h"

namespace varnel {

namespace {

QColor textColor(const QWidget* w, const std::optional<QColor>& color) {
  return color ? *color : currentTheme(w).scheme.onSurface;
}

}  // namespace

// ---- ElidedText --------------------------------------------------------------------------------

ElidedText::ElidedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  // Ignored takes the text's own width out of the layout's sums, so a long text cannot claim room
  // from its neighbours; the height stays at one line of the font.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setToolTip(QString());
}

void ElidedText::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QSize ElidedText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize ElidedText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(textColor(this, color_));
  const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width());
  // For the layout checks: a text that had to be cut (names cut on purpose say so themselves).
  const bool cut = shown != text_;
  // Setting a dynamic property sends a change event to the widget, so it is written only when the
  // answer differs. Unset reads as false, so a text that has fitted so far has no such property.
  if (property("textCut").toBool() != cut) setProperty("textCut", cut);
  p.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading)) |
                         Qt::AlignVCenter | Qt::TextSingleLine,
             shown);
}

// ---- FitText -----------------------------------------------------------------------------------

FitText::FitText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void FitText::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QSize FitText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize FitText::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void FitText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = font();
  const int natural = fontMetrics().horizontalAdvance(text_);
  if (natural > width() && natural > 0) {
    // Shrink the whole text, not just cut it: a figure must be read whole.
    const qreal size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    // The advance grows roughly in line with the font size, so the ratio of widths gives the new
    // size: 22 pixels, a text of 200 and a widget of 150 give 16.5. At 6 the shrinking stops,
    // whatever the width.
    const qreal scaled = std::max<qreal>(6, size * width() / natural);
    if (f.pixelSize() > 0) {
      // Pixel sizes are whole numbers: 16.5 becomes 16, cut down because rounding up could make
      // the text wider than the widget.
      f.setPixelSize(std::max(6, static_cast<int>(scaled)));
    } else {
      f.setPointSizeF(scaled);
    }
  }
  p.setFont(f);
  p.setPen(textColor(this, color_));
  p.drawText(rect(), int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading)) |
                         Qt::AlignVCenter | Qt::TextSingleLine,
             text_);
}

// ---- Rows and cards ----------------------------------------------------------------------------

QWidget* labelValueRow(const QString& label, const QString& value, std::optional<QColor> color,
                       QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 5, 0, 5);
  layout->setSpacing(12);
  const Theme& theme = currentTheme(parent);
  auto* l = new ElidedText(label, row);
  l->setObjectName(QStringLiteral("rowLabel"));
  l->setFont(themeFont(theme, theme.type.bodyMedium));
  auto* v = new QLabel(value, row);
  v->setObjectName(QStringLiteral("rowValue"));
  v->setTextFormat(Qt::PlainText);
  v->setFont(themeFont(theme, theme.type.bodyMedium, 600));
  if (color) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::WindowText, *color);
    v->setPalette(pal);
    v->setProperty("valueColor", *color);
  }
  // Stretch 1 against 0 gives the value the width it asks for and the label the rest: in a row of
  // 300 with a value of 80, the label gets 300 - 12 - 80 = 208.
  layout->addWidget(l, 1);
  layout->addWidget(v, 0);
  return row;
}

SummaryCardWidget::SummaryCardWidget(const SummaryCardData& data, QWidget* parent)
    : QFrame(parent) {
  setProperty("card", true);
  const Theme& theme = currentTheme(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  auto* title = new QLabel(qs(data.title), this);
  title->setObjectName(QStringLiteral("cardTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  title->setFont(themeFont(theme, theme.type.labelMedium));
  title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
  {
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    title->setPalette(pal);
  }
  column->addWidget(title);
  column->addSpacing(4);
  value_ = new FitText(qs(data.value), this);
  value_->setObjectName(QStringLiteral("cardValue"));
  value_->setFont(themeFont(theme, theme.type.titleLarge, 700));
  const StatusColors status = statusColorsOf(parent);
  if (data.tone == CardTone::positive) value_->setColor(status.positive);
  if (data.tone == CardTone::negative) value_->setColor(status.negative);
  column->addWidget(value_);
  if (data.subtitle) {
    column->addSpacing(2);
    // On as many lines as the language needs; the cards of a row grow together.
    auto* sub = new QLabel(qs(*data.subtitle), this);
    sub->setObjectName(QStringLiteral("cardSubtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    sub->setFont(themeFont(theme, theme.type.bodySmall));
    QPalette pal = sub->palette();
    pal.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    sub->setPalette(pal);
    column->addWidget(sub);
  }
  // Takes up the extra height when the grid makes this card as high as a taller neighbour, so the
  // texts stay together at the top.
  column->addStretch(1);
}

// ---- EqualColumnsLayout ------------------------------------------------------------------------

EqualColumnsLayout::EqualColumnsLayout(QWidget* parent, int spacing,
                                       std::function<int(int)> columnsFor)
    : QLayout(parent), spacing_(spacing), columnsFor_(std::move(columnsFor)) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here; their widgets are left alone, as they belong to
// the parent widget.
EqualColumnsLayout::~EqualColumnsLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void EqualColumnsLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* EqualColumnsLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* EqualColumnsLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// At least one column: 0 would make arrange() divide by zero and keep its row loop from moving on.
int EqualColumnsLayout::columnsAt(int width) const { return std::max(1, columnsFor_(width)); }

int EqualColumnsLayout::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

QSize EqualColumnsLayout::sizeHint() const {
  return {400, arrange(QRect(0, 0, 400, 0), false)};
}

QSize EqualColumnsLayout::minimumSize() const {
  return {120, 0};
}

void EqualColumnsLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Measures the rows and, with `apply`, places the items; returns the total height. A short last
// row keeps the column width: 5 items in 2 columns make rows starting at 0, 2 and 4.
int EqualColumnsLayout::arrange(const QRect& rect, bool apply) const {
  const int columns = columnsAt(rect.width());
  const double cell = (rect.width() - (columns - 1) * spacing_) / static_cast<double>(columns);
  const bool rtl = parentWidget() && parentWidget()->isRightToLeft();
  int y = rect.y();
  for (int start = 0; start < items_.size(); start += columns) {
    const int end = std::min<int>(start + columns, static_cast<int>(items_.size()));
    int rowHeight = 0;
    for (int i = start; i < end; ++i) {
      QLayoutItem* item = items_.at(i);
      const int w = static_cast<int>(cell);
      rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(w)
                                                                : item->sizeHint().height());
    }
    if (apply) {
      for (int i = start; i < end; ++i) {
        const int col = i - start;
        // Both edges are cut from the fractional position, so rounding errors do not pile up: 402
        // wide with 3 columns and 8 between gives a cell of 128.67 and first columns at 0 to 128
        // and 136 to 265. No column gets narrower than the 128 the heights were measured at.
        const int x0 = static_cast<int>(col * (cell + spacing_));
        const int x1 = static_cast<int>(col * (cell + spacing_) + cell);
        // right() is the last pixel inside, so + 1 gives the outer edge: mirrored in a width of
        // 400, a first column 196 wide starts at 204.
        const int left = rtl ? rect.right() + 1 - x1 : rect.x() + x0;
        items_.at(i)->setGeometry(QRect(left, y, x1 - x0, rowHeight));
      }
    }
    y += rowHeight + spacing_;
  }
  // Takes back the gap added after the last row: two rows of 90 with spacing 8 reach 196, less 8
  // is 188. An empty layout has height 0.
  if (!items_.isEmpty()) y -= spacing_;
  return y - rect.y();
}

// ---- SideBySideRow -----------------------------------------------------------------------------

SideBySideRow::SideBySideRow(QWidget* first, QWidget* second, int sideBySideWidth, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), threshold_(sideBySideWidth) {
  layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(16);
  first_->setParent(this);
  second_->setParent(this);
  // The shares of the width come from the stretch factors alone, not from what each card holds.
  for (QWidget* w : {first_, second_}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    w->setSizePolicy(policy);
  }
  layout_->addWidget(first_, 0, Qt::Alignment());
  layout_->addWidget(second_, 0, Qt::Alignment());
  apply(false);
}

void SideBySideRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  apply(event->size().width() >= threshold_);
}

void SideBySideRow::apply(bool sideBySide) {
  if (sideBySide == sideBySide_ && layout_->count() == 2 &&
      layout_->direction() == (sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) {
    return;
  }
  sideBySide_ = sideBySide;
  layout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  layout_->setStretch(0, sideBySide ? 1 : 0);
  // The width is split 1 to 2 after the gap: 916 leaves 900, so 300 and 600. Stacked, both factors
  // are 0 and the cards go by their own heights.
  layout_->setStretch(1, sideBySide ? 2 : 0);
  // Top alignment keeps the shorter card at its own height; with no horizontal flag both cards
  // still fill their width.
  layout_->setAlignment(first_, sideBySide ? Qt::AlignTop : Qt::Alignment());
  layout_->setAlignment(second_, sideBySide ? Qt::AlignTop : Qt::Alignment());
}

}  // namespace varnel
