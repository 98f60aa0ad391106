/*
 * Turns the rows of a receipt into positioned text blocks and draws them, on screen or into an
 * image. The layout's constructor does all the measuring: it stacks one block per row from the top
 * down and keeps the finished text layouts, so painting merely offsets and draws them. The widget
 * keeps the rows and fonts it was built with and caches one layout, so size queries and painting
 * at the same width share it. The image routine paints the same layout through a shifted origin
 * and a clip, which lets a tall receipt be rendered in bands.
 */
#include "receipt/receipt_view.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/theme.h"

namespace varnel {

namespace {

constexpr qreal kValueGap = 8;
// A value may take at most this share of a row before it wraps too, so a long customer name
// never leaves its label no room at all.
constexpr qreal kValueShare = 0.6;

// Sizes are set in pixels, not points, so line breaks do not depend on a screen's DPI.
QFont receiptFont(const QStringList& families, ReceiptTextStyle style) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(style == ReceiptTextStyle::largeBold ? kReceiptLargeSize : kReceiptBaseSize);
  font.setWeight(style == ReceiptTextStyle::base ? QFont::Normal : QFont::Bold);
  // Unhinted outlines lay out alike at every pixel ratio, so the screen, the PDF picture and
  // the paper break their lines in the same places.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// A text laid out at a width: wraps at word boundaries (anywhere when a word is too long),
// lines set at the receipt's line height.
struct Text {
  // Held by pointer because a QTextLayout can be neither copied nor moved; null means the block
  // has no such text.
  std::unique_ptr<QTextLayout> layout;
  qreal height = 0;
  // Width of the widest line actually laid out, not the width that was offered.
  qreal naturalWidth = 0;
};

Text layoutText(const std::string& utf8, const QFont& font, Qt::LayoutDirection direction,
                Qt::Alignment alignment, qreal width) {
  Text text;
  text.layout = std::make_unique<QTextLayout>(QString::fromStdString(utf8), font);
  QTextOption option;
  // Each text is ordered by its own first strong character (an English address on an Arabic
  // receipt reads left to right); where it stands follows the receipt's direction.
  option.setTextDirection(Qt::LayoutDirectionAuto);
  // The caller has already resolved left or right. Without AlignAbsolute Qt would swap the two
  // sides for a text that reads right to left.
  option.setAlignment(alignment | Qt::AlignAbsolute);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text.layout->setTextOption(option);
  text.layout->setCacheEnabled(true);
  const qreal lineHeight = font.pixelSize() * kReceiptLineHeight;
  qreal y = 0;
  text.layout->beginLayout();
  for (QTextLine line = text.layout->createLine(); line.isValid(); line = text.layout->createLine()) {
    // A width of zero or less is raised to 1, so a line always has some room to be laid out in.
    line.setLineWidth(std::max<qreal>(width, 1));
    // At 13 pixels the box is 13 x 1.35 = 17.55 high. A shorter line is centred in it, while a
    // taller one, as from a fallback font, enlarges its box instead of running into the next line.
    const qreal h = std::max(lineHeight, line.height());
    line.setPosition(QPointF(0, y + (h - line.height()) / 2));
    y += h;
    text.naturalWidth = std::max(text.naturalWidth, line.naturalTextWidth());
  }
  text.layout->endLayout();
  // An empty text (a store without a name) still takes one line.
  text.height = std::max(y, lineHeight);
  return text;
}

// Distance from the top of the text to its first baseline, including the offset that centres the
// line in its box; 0 when there is no line.
qreal firstBaseline(const Text& text) {
  if (!text.layout || text.layout->lineCount() == 0) return 0;
  const QTextLine line = text.layout->lineAt(0);
  return line.position().y() + line.ascent();
}

// Lays the text out at a width far beyond any receipt, so that it does not wrap. Rounding up keeps
// a text that is later given exactly this width from wrapping over a fraction of a pixel.
qreal naturalWidth(const std::string& utf8, const QFont& font, Qt::LayoutDirection direction) {
  Text probe = layoutText(utf8, font, direction, Qt::AlignLeft, 1e6);
  return std::ceil(probe.naturalWidth);
}

}  // namespace

// One laid-out row. `top` counts from the top of the receipt, while `firstAt` and `secondAt` count
// from the block's own corner. `second` is used by label and value pairs and stays empty
// otherwise.
struct ReceiptLayout::Block {
  qreal top = 0;
  qreal height = 0;
  bool rule = false;
  Text first;
  QPointF firstAt;
  Text second;
  QPointF secondAt;
};

ReceiptLook receiptLookFor(const Translator& translator) {
  return {currentTheme().fontFamilies,
          translator.currentLanguage().rightToLeft ? Qt::RightToLeft : Qt::LeftToRight};
}

ReceiptLayout::ReceiptLayout(const std::vector<ReceiptRow>& rows, const ReceiptLook& look, qreal width)
    : width_(width) {
  const bool rtl = look.direction == Qt::RightToLeft;
  const Qt::Alignment startAlign = rtl ? Qt::AlignRight : Qt::AlignLeft;
  const Qt::Alignment endAlign = rtl ? Qt::AlignLeft : Qt::AlignRight;
  // Indexed below by the integer value of the row's style, so this order has to match the enum's.
  QFont fonts[3] = {receiptFont(look.fontFamilies, ReceiptTextStyle::base),
                    receiptFont(look.fontFamilies, ReceiptTextStyle::bold),
                    receiptFont(look.fontFamilies, ReceiptTextStyle::largeBold)};
  qreal y = 0;
  blocks_.reserve(rows.size());
  for (const ReceiptRow& row : rows) {
    auto block = std::make_unique<Block>();
    block->top = y;
    const QFont& font = fonts[static_cast<int>(row.style)];
    switch (row.kind) {
      case ReceiptRow::Kind::space:
        block->height = row.height;
        break;
      case ReceiptRow::Kind::divider:
        block->height = 18;
        block->rule = true;
        break;
      case ReceiptRow::Kind::centred:
      case ReceiptRow::Kind::start:
        block->first = layoutText(row.label, font, look.direction,
                                  row.kind == ReceiptRow::Kind::centred ? Qt::AlignHCenter : startAlign,
                                  width);
        block->height = block->first.height;
        break;
      case ReceiptRow::Kind::pair: {
        // At width 300 the room is 292 and a value gets at most floor(175.2) = 175. A value 60
        // wide leaves the label 232: left to right the label starts at 0 and the value at 240,
        // right to left the value starts at 0 and the label at 68.
        const qreal room = std::max<qreal>(width - kValueGap, 1);
        const qreal valueWidth =
            std::min(naturalWidth(row.value, font, look.direction), std::floor(room * kValueShare));
        const qreal labelWidth = std::max<qreal>(room - valueWidth, 1);
        block->first = layoutText(row.label, font, look.direction, startAlign, labelWidth);
        block->second = layoutText(row.value, font, look.direction, endAlign, valueWidth);
        // Label and value share their first baseline, also when a fallback font for another
        // script gives one of them a taller line.
        const qreal labelBase = firstBaseline(block->first);
        // Whichever text has the higher baseline moves down by the difference: with baselines at
        // 13 and 16 the first is lowered by 3 and the other stays at 0.
        const qreal valueBase = firstBaseline(block->second);
        block->firstAt = QPointF(rtl ? width - labelWidth : 0, std::max<qreal>(valueBase - labelBase, 0));
        block->secondAt = QPointF(rtl ? 0 : width - valueWidth, std::max<qreal>(labelBase - valueBase, 0));
        block->height = std::max(block->firstAt.y() + block->first.height,
                                 block->secondAt.y() + block->second.height);
        break;
      }
    }
    y += block->height;
    blocks_.push_back(std::move(block));
  }
  height_ = y;
}

// These are defaulted here because Block is incomplete in the header, and destroying the owned
// blocks needs the full type.
ReceiptLayout::~ReceiptLayout() = default;
ReceiptLayout::ReceiptLayout(ReceiptLayout&&) noexcept = default;
ReceiptLayout& ReceiptLayout::operator=(ReceiptLayout&&) noexcept = default;

// Gives one edge more than there are rows; a receipt without rows gives the single edge 0.
std::vector<qreal> ReceiptLayout::rowEdges() const {
  std::vector<qreal> edges;
  edges.reserve(blocks_.size() + 1);
  for (const auto& block : blocks_) edges.push_back(block->top);
  edges.push_back(height_);
  return edges;
}

void ReceiptLayout::paint(QPainter& painter, const QPointF& origin) const {
  painter.save();
  painter.setPen(QColor::fromRgba(kReceiptInk));
  // A null rectangle stands for "no clip" and turns the skipping below off, so every row is drawn.
  const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
  for (const auto& block : blocks_) {
    const QPointF at = origin + QPointF(0, block->top);
    if (!clip.isNull() && (at.y() > clip.bottom() || at.y() + block->height < clip.top())) continue;
    if (block->rule) {
      // The one-pixel line from 8.5 to 9.5 sits in the middle of the divider's height of 18.
      painter.fillRect(QRectF(at.x(), at.y() + 8.5, width_, 1), QColor::fromRgba(kReceiptRule));
      continue;
    }
    if (block->first.layout) block->first.layout->draw(&painter, at + block->firstAt);
    if (block->second.layout) block->second.layout->draw(&painter, at + block->secondAt);
  }
  painter.restore();
}

// The pointers still belong to this layout and must not be used after it is gone.
std::vector<const QTextLayout*> ReceiptLayout::textLayouts() const {
  std::vector<const QTextLayout*> layouts;
  for (const auto& block : blocks_) {
    if (block->first.layout) layouts.push_back(block->first.layout.get());
    if (block->second.layout) layouts.push_back(block->second.layout.get());
  }
  return layouts;
}

QImage renderReceiptImage(const ReceiptLayout& layout, qreal padding, qreal top, qreal bottom,
                          qreal ratio) {
  const qreal logicalWidth = layout.width() + 2 * padding;
  const qreal logicalHeight = bottom - top;
  QImage image(static_cast<int>(std::lround(logicalWidth * ratio)),
               static_cast<int>(std::lround(logicalHeight * ratio)), QImage::Format_RGB32);
  // Set before the painter is created, so that everything painted below is in logical pixels.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setClipRect(QRectF(0, 0, logicalWidth, logicalHeight));
  layout.paint(painter, QPointF(padding, padding - top));
  return image;
}

// ---- ReceiptView ----------------------------------------------------------------------------

ReceiptView::ReceiptView(const ReceiptData& receipt, const Translator& translator, QWidget* parent)
    : QWidget(parent),
      rows_(buildReceiptRows(receipt, translator)),
      fonts_(receiptLookFor(translator).fontFamilies) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Qt no longer clears the background, so paintEvent has to fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

ReceiptView::~ReceiptView() = default;

// Rebuilds the cached layout when the width differs from the last one. The returned reference
// holds only until a call with another width or a change of direction.
const ReceiptLayout& ReceiptView::layoutAt(int width) const {
  if (!layout_ || layout_->width() != width) {
    layout_ = std::make_unique<ReceiptLayout>(rows_, ReceiptLook{fonts_, layoutDirection()}, width);
  }
  return *layout_;
}

int ReceiptView::heightForWidth(int width) const {
  // Rounded up so that a fractional height does not cut the last row.
  return static_cast<int>(std::ceil(layoutAt(width).height()));
}

QSize ReceiptView::sizeHint() const {
  // The card's width of 340 less its side margins of 20 each.
  constexpr int kCardInner = 300;
  return {kCardInner, heightForWidth(kCardInner)};
}

QSize ReceiptView::minimumSizeHint() const { return {120, 0}; }

void ReceiptView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipRect(event->rect());
  layoutAt(width()).paint(painter, QPointF(0, 0));
}

void ReceiptView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) {
    // Sides are fixed when a layout is built, and the cache compares widths alone, so the old
    // layout must be dropped here.
    layout_.reset();
    updateGeometry();
    update();
  }
  QWidget::changeEvent(event);
}

// ---- ReceiptCard ----------------------------------------------------------------------------

ReceiptCard::ReceiptCard(const ReceiptData& receipt, const Translator& translator, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("receiptCard"));
  setFixedWidth(340);
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(0);
  view_ = new ReceiptView(receipt, translator, this);
  column->addWidget(view_);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(14);
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 36));
  setGraphicsEffect(shadow);
}

void ReceiptCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // Inset by half a pixel so that the one-pixel border covers whole pixels inside the widget.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(card, Qt::white);
  painter.setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
  painter.drawPath(card);
}

}  // namespace varnel
