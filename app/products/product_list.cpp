/*
 * Shows products as painted cards and turns clicks and keys into signals that carry a product id.
 * The model answers each role from the product records, the delegate paints a card from those
 * roles, and the view handles the input. The view tests pointer positions against the same
 * rectangle functions the delegate paints with, so the drawn button and the clickable one stay
 * together. Positions are worked out left to right inside the card and then mirrored for
 * right-to-left layouts. A press is remembered until its release, and only the pair counts as a
 * click.
 */
#include "products/product_list.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "frame/bidi_text.h"
#include "frame/icons.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "io/translation.h"
#include "products/product_rules.h"

namespace varnel {

namespace {

constexpr int kCardPadding = 16;
constexpr int kBadgeGap = 8;
constexpr int kBadgeSide = 10;
constexpr int kBadgeTop = 4;

QColor toneColor(const StatusColors& colors, StockTone tone) {
  switch (tone) {
    case StockTone::negative:
      return colors.negative;
    case StockTone::warning:
      return colors.warning;
    case StockTone::positive:
      // Leaves the switch for the return below, which also gives the function a result for a value
      // outside the enum.
      break;
  }
  return colors.positive;
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------------

ProductListModel::ProductListModel(const Settings& settings, const Translator& translator,
                                   QObject* parent)
    : QAbstractListModel(parent), settings_(settings), translator_(translator) {}

// A flat list: rows have no children, so a valid parent has none.
int ProductListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Texts are made anew on each call from the record and the current settings, so a changed price or
// currency shows at the next repaint without new rows.
QVariant ProductListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Product& p = *rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return qs(p.name);
    case IdRole:
      return qs(p.id);
    case SubtitleRole:
      return qs(productSubtitle(p, settings_.currency, translator_));
    case TracksStockRole:
      return p.trackStock;
    case BadgeTextRole:
      // Empty for a product that does not track stock; the delegate asks TracksStockRole before it
      // reads the badge roles.
      return p.trackStock ? QVariant(qs(stockBadgeText(p))) : QVariant();
    case BadgeToneRole:
      return p.trackStock ? QVariant(static_cast<int>(stockTone(p, settings_))) : QVariant();
    // The card is painted and has no child widgets to read out, so name, second line and badge are
    // joined into one text for screen readers.
    case Qt::AccessibleTextRole: {
      QString text = qs(p.name) + QStringLiteral(", ") + qs(productSubtitle(p, settings_.currency, translator_));
      if (p.trackStock) text += QStringLiteral(", ") + qs(stockBadgeText(p));
      return text;
    }
    default:
      return {};
  }
}

void ProductListModel::setProducts(std::vector<std::shared_ptr<Product>> products) {
  // Compares the records' addresses, not their contents: a product edited in place counts as the
  // same, while one replaced by an equal copy leads to a reset. The size test comes first because
  // std::equal would otherwise read past the end of rows_.
  const bool same = products.size() == rows_.size() &&
                    std::equal(products.begin(), products.end(), rows_.begin(),
                               [](const auto& a, const auto& b) { return a.get() == b.get(); });
  if (same) {
    rows_ = std::move(products);
    // No roles are named, which tells the view that any of them may have changed. An empty list
    // has no first or last index to send.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  // The rows may change only between these two calls. The reset also invalidates the view's
  // remembered press, so a press before it and a release after it do not make a click.
  beginResetModel();
  rows_ = std::move(products);
  endResetModel();
}

// Searches from the top and returns -1 for an unknown id. Check for that before calling productAt,
// which does not test its row.
int ProductListModel::rowOf(const std::string& id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->id == id) return static_cast<int>(i);
  }
  return -1;
}

// ---- Delegate ---------------------------------------------------------------------------------

QRect ProductRowDelegate::cardRect(const QRect& row) { return row.adjusted(0, 4, 0, -4); }

// In a row 400 wide and 80 high at the origin, the card is 72 high and starts at y = 4. The button
// then lies at x = 344, y = 16, or at x = 8 when the layout runs right to left.
QRect ProductRowDelegate::countButtonRect(const QRect& row, Qt::LayoutDirection direction) {
  const QRect card = cardRect(row);
  const QRect local(card.width() - 8 - kButtonSize, (card.height() - kButtonSize) / 2, kButtonSize,
                    kButtonSize);
  const QRect inCard = QStyle::visualRect(direction, QRect(QPoint(0, 0), card.size()), local);
  return inCard.translated(card.topLeft());
}

// The height is the same for each row, as setUniformItemSizes in the view requires. The width of
// 320 is used only while the option has no width yet.
QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const Theme& theme = currentTheme(option.widget);
  const ColorScheme& s = theme.scheme;
  const Qt::LayoutDirection dir = option.direction;
  const QRect card = cardRect(option.rect);

  // The same painter goes on to the next row, so pen, brush, font and render hints are put back at
  // the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half-pixel inset places a one-pixel border on pixel centres, so it is not smeared over two
  // pixels.
  shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), theme.radii.card, theme.radii.card);
  painter->fillPath(shape, s.surface);
  if (option.state & QStyle::State_MouseOver) painter->fillPath(shape, withAlpha(s.onSurface, 0.04));
  // The ring marks the current row only while the list itself has the keyboard focus.
  const bool focused = (option.state & QStyle::State_HasFocus) && option.widget &&
                       option.widget->hasFocus();
  if (focused) {
    painter->setPen(QPen(s.primary, 2));
    painter->drawPath(shape);
  } else {
    painter->setPen(QPen(withAlpha(s.outlineVariant, 0.6), 1));
    painter->drawPath(shape);
  }

  // The end edge: the button, then the badge before it.
  const QRect button = countButtonRect(option.rect, dir);
  const bool tracks = index.data(ProductListModel::TracksStockRole).toBool();
  // A dimmed icon marks a button that does nothing: mouseReleaseEvent ignores it for products
  // without stock tracking.
  const QColor iconInk = tracks ? s.onSurfaceVariant : withAlpha(s.onSurface, 0.38);
  // An inset of 12 on each side leaves 24 of the 48-pixel button, the size the icon is made in.
  painter->drawPixmap(
      button.adjusted(12, 12, -12, -12),
      makeIconPixmap(IconKind::inventory, iconInk, 24, painter->device()->devicePixelRatioF()));

  // Counts the width taken from the end edge: 56 for the button and its margin, plus gap and badge
  // if there is one. The texts get what remains.
  int endUsed = 8 + kButtonSize;
  if (tracks) {
    const QString badge = index.data(ProductListModel::BadgeTextRole).toString();
    const auto tone = static_cast<StockTone>(index.data(ProductListModel::BadgeToneRole).toInt());
    const QColor color = toneColor(theme.status.value_or(StatusColors::light()), tone);
    QFont badgeFont = themeFont(theme, theme.type.labelMedium, 600);
    const QFontMetrics fm(badgeFont);
    // The badge may take a third of the card but at least 40 pixels. On a card of 400 that is 133,
    // which leaves 113 for the words between the side paddings.
    const int maxBadge = std::max(40, card.width() / 3);
    const QString shown = fm.elidedText(badge, Qt::ElideRight, maxBadge - 2 * kBadgeSide);
    // For the layout checks: the stock badge's words were cut (names may be, by design).
    if (shown != badge && option.widget) {
      // The option only gives a const widget, hence the cast. The view's paintEvent clears the
      // property before the rows are painted.
      const_cast<QWidget*>(option.widget)->setProperty("textCut", true);
    }
    const int w = fm.horizontalAdvance(shown) + 2 * kBadgeSide;
    const int h = fm.height() + 2 * kBadgeTop;
    // With a badge 60 wide on a card of 400, x is 400 - 56 - 8 - 60 = 276, so it ends 8 pixels
    // before the button.
    const QRect local(card.width() - endUsed - kBadgeGap - w, (card.height() - h) / 2, w, h);
    const QRect badgeRect =
        QStyle::visualRect(dir, QRect(QPoint(0, 0), card.size()), local).translated(card.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(color, 0.12));
    painter->drawRoundedRect(badgeRect, h / 2.0, h / 2.0);
    painter->setPen(color);
    painter->setFont(badgeFont);
    painter->drawText(badgeRect, Qt::AlignCenter, shown);
    endUsed += kBadgeGap + w;
  }

  // The texts between the start padding and what stands at the end.
  const int textWidth = std::max(0, card.width() - kCardPadding - endUsed - 8);
  const QFont titleFont = themeFont(theme, theme.type.bodyLarge, 600);
  const QFont subFont = themeFont(theme, theme.type.bodyMedium);
  const QFontMetrics tfm(titleFont), sfm(subFont);
  // Both lines and the 2 pixels between them are centred as one block.
  const int blockHeight = tfm.height() + 2 + sfm.height();
  const int top = card.top() + (card.height() - blockHeight) / 2;
  const QRect titleLocal(kCardPadding, top - card.top(), textWidth, tfm.height());
  const QRect subLocal(kCardPadding, top - card.top() + tfm.height() + 2, textWidth, sfm.height());
  const QRect cardLocal(QPoint(0, 0), card.size());
  const QRect titleRect = QStyle::visualRect(dir, cardLocal, titleLocal).translated(card.topLeft());
  const QRect subRect = QStyle::visualRect(dir, cardLocal, subLocal).translated(card.topLeft());
  // The side is already chosen from the layout direction. Without AlignAbsolute Qt would swap left
  // and right once more in a right-to-left layout.
  const int align = Qt::AlignVCenter | Qt::AlignAbsolute | (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  painter->setFont(titleFont);
  painter->setPen(s.onSurface);
  // The name reads in its own direction ("-Minus name" keeps its dash in front in Arabic).
  painter->drawText(titleRect, align,
                    isolatedRun(tfm.elidedText(index.data(Qt::DisplayRole).toString(),
                                               Qt::ElideRight, textWidth),
                                dir));
  painter->setFont(subFont);
  painter->setPen(s.onSurfaceVariant);
  painter->drawText(subRect, align,
                    sfm.elidedText(index.data(ProductListModel::SubtitleRole).toString(),
                                   Qt::ElideRight, textWidth));
  painter->restore();
}

// ---- View -------------------------------------------------------------------------------------

ProductListView::ProductListView(QWidget* parent) : QListView(parent) {
  setObjectName(QStringLiteral("productList"));
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
  // Rows are never selected, but the current row still moves, and that is the one Enter opens.
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  // The viewport paints no background of its own, so the page shows through in the gaps between
  // the cards.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setItemDelegate(new ProductRowDelegate(this));
  verticalScrollBar()->setSingleStep(24);
}

// The position must be in viewport coordinates, like visualRect. A point that hits no row gives
// false.
bool ProductListView::onCountButton(const QModelIndex& index, const QPoint& pos) const {
  if (!index.isValid()) return false;
  return ProductRowDelegate::countButtonRect(visualRect(index), layoutDirection()).contains(pos);
}

void ProductListView::paintEvent(QPaintEvent* event) {
  // The rows painted now say again whether a fixed text of theirs had to be cut.
  setProperty("textCut", false);
  QListView::paintEvent(event);
}

// Notes the row under the pointer for any button; the release decides whether it was a left click.
void ProductListView::mousePressEvent(QMouseEvent* event) {
  pressed_ = indexAt(event->position().toPoint());
  QListView::mousePressEvent(event);
}

void ProductListView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // The release must be on the row that was pressed and inside its card, so a drag to another row
  // or a release in the gap between cards does nothing.
  const bool click = event->button() == Qt::LeftButton && index.isValid() && index == pressed_ &&
                     ProductRowDelegate::cardRect(visualRect(index)).contains(pos);
  pressed_ = QPersistentModelIndex();
  QListView::mouseReleaseEvent(event);
  if (!click) return;
  // The id is copied out before a signal is sent, because a slot may replace the rows and leave
  // the index invalid.
  const QString id = index.data(ProductListModel::IdRole).toString();
  if (onCountButton(index, pos)) {
    // A click on the dimmed button ends here and does not fall through to opening the editor.
    if (index.data(ProductListModel::TracksStockRole).toBool()) Q_EMIT countRequested(id);
    return;
  }
  Q_EMIT editRequested(id);
}

// The first release has cleared pressed_ and this event does not set it again, so the release that
// follows a double click matches no press.
void ProductListView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click already opened the sheet; the second must not open another.
  event->accept();
}

void ProductListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Return is the main key and Enter the one on the number pad. Other keys, such as the arrows, go
  // to the base class.
  if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    Q_EMIT editRequested(current.data(ProductListModel::IdRole).toString());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

bool ProductListView::viewportEvent(QEvent* event) {
  // Only the button has a tooltip. The event is answered here in either case, so the base class
  // does not look for an item tooltip, and one still showing disappears when the pointer rests
  // elsewhere.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (onCountButton(index, help->pos())) {
      QToolTip::showText(help->globalPos(), countTooltip_, viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QListView::viewportEvent(event);
}

}  // namespace varnel
