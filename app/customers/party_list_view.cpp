/*
 * Shows people or firms as cards in a scrolling list. The model pairs shared row data with the
 * indices of the rows to show, the delegate lays out and paints a card, and the view turns clicks
 * and keys into a menuRequested signal that carries the record's id. Painting and hit testing both
 * take their rectangles from PartyCardDelegate::geometry(), so the menu button is clickable
 * exactly where it is drawn. Badge texts and theme fonts are worked out on use, so a repaint picks
 * up a new language or theme.
 */
#include "customers/party_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "frame/bidi_text.h"
#include "frame/icons.h"
#include "frame/qt_text.h"
#include "frame/theme.h"

namespace varnel {

namespace {

constexpr int kPadding = 16;     // inside the card, at the start
constexpr int kMenuSize = 48;    // the menu button's touch target
constexpr int kBadgeHeight = 24;
constexpr int kBadgePadding = 10;

// Mirrors a rectangle laid out from the left inside `outer` when the layout runs right to left.
QRect mirrored(const QRect& r, const QRect& outer, Qt::LayoutDirection direction) {
  if (direction != Qt::RightToLeft) return r;
  // QRect::right() is the last pixel inside, so no extra 1 is needed. With `outer` over 0..99 and
  // `r` over 80..89, the new left is 0 + 99 - 89 = 10 and the result covers 10..19.
  return QRect(outer.left() + outer.right() - r.right(), r.top(), r.width(), r.height());
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------------

PartyListModel::PartyListModel(BadgeRule rule, BadgeText text, QObject* parent)
    : QAbstractListModel(parent), rule_(rule), text_(std::move(text)) {}

// `shown` holds positions in `all`, in display order, and each must be smaller than the size of
// `all`; nothing here checks that. If the same ids stay in the same order, the rows are swapped in
// place and views keep their current card and scroll position. Otherwise the model resets.
void PartyListModel::setRows(PartyRows all, std::vector<uint32_t> shown) {
  // A null list becomes an empty one, so all_ can be dereferenced afterwards; `shown` must then be
  // empty too.
  if (!all) all = std::make_shared<const std::vector<PartyRow>>();
  bool sameRecords = shown.size() == shown_.size();
  for (size_t i = 0; sameRecords && i < shown.size(); ++i) {
    // Ids are compared, not positions: a record inserted into `all` but filtered out may shift the
    // shown positions from {0, 1} to {1, 2} without changing what the user sees.
    sameRecords = (*all)[shown[i]].id == (*all_)[shown_[i]].id;
  }
  if (sameRecords) {
    all_ = std::move(all);
    shown_ = std::move(shown);
    refreshTexts();
    return;
  }
  // Both members change between the two calls, so no view reads new positions against old rows.
  beginResetModel();
  all_ = std::move(all);
  shown_ = std::move(shown);
  endResetModel();
}

void PartyListModel::setRows(PartyRows all) {
  // The size is taken here because `all` is moved away below.
  std::vector<uint32_t> shown(all ? all->size() : 0);
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = static_cast<uint32_t>(i);
  setRows(std::move(all), std::move(shown));
}

// Searches the shown rows, so a record hidden by the filter gives -1 just like an unknown id.
int PartyListModel::rowOf(const std::string& id) const {
  for (size_t i = 0; i < shown_.size(); ++i) {
    if ((*all_)[shown_[i]].id == id) return static_cast<int>(i);
  }
  return -1;
}

void PartyListModel::refreshTexts() {
  // With no rows the last index would be -1, and the signal would carry invalid indexes.
  if (shown_.empty()) return;
  // No roles are named, so views treat the whole row as changed, including a badge whose wording
  // alone is new.
  Q_EMIT dataChanged(index(0), index(size() - 1));
}

int PartyListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so a valid parent has none to report.
  return parent.isValid() ? 0 : size();
}

QVariant PartyListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= size()) return {};
  const PartyRow& row = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return qs(row.name);
    case IdRole:
      return qs(row.id);
    case BalanceRole:
      return static_cast<qlonglong>(row.balance);
    case ContactRole:
      return qs(row.contact);
    // Worked out on every read from the balance, with no stored text to go stale. It is empty when
    // the rule gives no badge or no text function was set, and geometry() then leaves out the
    // pill.
    case BadgeTextRole: {
      const BalanceBadge badge = rule_(row.balance);
      return badge.text.empty() || !text_ ? QString() : text_(badge);
    }
    case BadgeToneRole:
      return static_cast<int>(rule_(row.balance).tone);
    default:
      return {};
  }
}

// ---- Delegate ---------------------------------------------------------------------------------

QFont PartyCardDelegate::nameFont() {
  const Theme& theme = currentTheme();
  return themeFont(theme, theme.type.bodyLarge, 600);
}

QFont PartyCardDelegate::contactFont() {
  const Theme& theme = currentTheme();
  return themeFont(theme, theme.type.bodyMedium);
}

QFont PartyCardDelegate::badgeFont() {
  const Theme& theme = currentTheme();
  return themeFont(theme, theme.type.labelMedium);
}

// Works from left to right and mirrors the finished rectangles inside the card. The card takes the
// top kCardHeight pixels of the item; the kGap that sizeHint() adds stays free below it.
PartyCardGeometry PartyCardDelegate::geometry(const QRect& item, Qt::LayoutDirection direction,
                                              const QString& badgeText, const QFont& font) {
  PartyCardGeometry g;
  g.card = QRect(item.left(), item.top(), item.width(), kCardHeight);
  const QRect& c = g.card;
  // Laid out from the left, then mirrored.
  const int menuLeft = c.right() - 4 - kMenuSize + 1;
  // In a card over x = 0..319 the button starts at 319 - 4 - 48 + 1 = 268 and ends at 315, which
  // leaves 4 pixels free at the edge.
  const QRect menu(menuLeft, c.top() + (c.height() - kMenuSize) / 2, kMenuSize, kMenuSize);
  int textRight = menu.left() - 4;
  QRect badge;
  if (!badgeText.isEmpty()) {
    const QFontMetrics fm(font);
    // The amount is what matters on the card: the badge takes up to two thirds of the room.
    const int available = std::max(0, (textRight - c.left() - kPadding) * 2 / 3);
    // A pixel or two of slack: shaped right-to-left text can measure a little short.
    const int w = std::min(fm.horizontalAdvance(badgeText) + 2 * kBadgePadding + 2, available);
    badge = QRect(menu.left() - 4 - w, c.top() + (c.height() - kBadgeHeight) / 2, w, kBadgeHeight);
    textRight = badge.left() - 12;
  }
  const QRect text(c.left() + kPadding, c.top() + 12, std::max(0, textRight - c.left() - kPadding),
                   c.height() - 24);
  g.menu = mirrored(menu, c, direction);
  // Stays null without a badge, which is how paint() knows to skip the pill.
  g.badge = badge.isNull() ? QRect() : mirrored(badge, c, direction);
  g.text = mirrored(text, c, direction);
  return g;
}

QSize PartyCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Falls back to 320 while the view has no width to offer. The height is the same for all rows,
  // as setUniformItemSizes() in the view requires.
  return QSize(option.rect.width() > 0 ? option.rect.width() : 320, kCardHeight + kGap);
}

void PartyCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const Theme& theme = currentTheme();
  const ColorScheme& s = theme.scheme;
  // A theme without status colours of its own gets the light set.
  const StatusColors status = theme.status.value_or(StatusColors::light());
  const Qt::LayoutDirection direction = option.direction;
  const QString badgeText = index.data(PartyListModel::BadgeTextRole).toString();
  const QFont bFont = badgeFont();
  const PartyCardGeometry g = geometry(option.rect, direction, badgeText, bFont);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  // An elevated card: a soft shadow under a tonal surface.
  const QRectF card = QRectF(g.card).adjusted(1, 0.5, -1, -1.5);
  const qreal radius = theme.radii.card;
  painter->setPen(Qt::NoPen);
  QColor shadow = s.shadow;
  shadow.setAlphaF(theme.dark() ? 0.45 : 0.10);
  painter->setBrush(shadow);
  painter->drawRoundedRect(card.translated(0, 1.5), radius, radius);
  shadow.setAlphaF(theme.dark() ? 0.25 : 0.06);
  painter->setBrush(shadow);
  painter->drawRoundedRect(card.adjusted(-0.5, 0, 0.5, 2.5), radius, radius);
  painter->setBrush(theme.dark() ? s.surfaceContainerHigh : s.surfaceContainerLow);
  painter->drawRoundedRect(card, radius, radius);

  // The keyboard's place: a ring that follows the card's shape.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const bool focused = (option.state & QStyle::State_HasFocus) && view && view->hasFocus();
  if (focused) {
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(s.primary, 2));
    // The pen is 2 wide and centred on its path, so a path 1 pixel inside puts the ring's outer
    // edge on the card's edge. The radius shrinks by the same 1 to keep the corners parallel.
    painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }

  // Name, and the contact line under it when there is one; each on one line, cut with an ellipsis.
  const QString name = index.data(Qt::DisplayRole).toString();
  const QString contact = index.data(PartyListModel::ContactRole).toString();
  // Each text starts at the layout's start edge but reads in its own direction, so a Latin name
  // or an e-mail address in a right-to-left layout keeps its order (and an Arabic name in a
  // left-to-right one).
  const Qt::Alignment start =
      (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
  // The text is cut to the width first and wrapped for its direction afterwards, so the wrapping
  // encloses what is really drawn. AlignAbsolute keeps Qt from flipping the side a second time in
  // a right-to-left layout.
  auto drawOwnDirection = [&](const QRect& rect, const QString& text, const QFontMetrics& fm) {
    painter->drawText(rect, start | Qt::TextSingleLine,
                      isolatedRun(fm.elidedText(text, Qt::ElideRight, rect.width()), direction));
  };
  const QFont nFont = nameFont();
  const QFont cFont = contactFont();
  const QFontMetrics nfm(nFont);
  const QFontMetrics cfm(cFont);
  QRect nameRect = g.text;
  QRect contactRect;
  if (!contact.isEmpty()) {
    // The two lines and the 2 pixels between them are centred as one block: line heights of 20 and
    // 16 make 38, which starts 11 pixels down in a text area 60 high.
    const int total = nfm.height() + 2 + cfm.height();
    const int top = g.text.top() + (g.text.height() - total) / 2;
    nameRect = QRect(g.text.left(), top, g.text.width(), nfm.height());
    contactRect = QRect(g.text.left(), top + nfm.height() + 2, g.text.width(), cfm.height());
  }
  painter->setFont(nFont);
  painter->setPen(s.onSurface);
  drawOwnDirection(nameRect, name, nfm);
  if (!contactRect.isNull()) {
    painter->setFont(cFont);
    painter->setPen(s.onSurfaceVariant);
    drawOwnDirection(contactRect, contact, cfm);
  }

  // The balance pill: the text in the status colour on that colour at 12 %.
  if (!g.badge.isNull()) {
    const auto tone = static_cast<BalanceBadge::Tone>(index.data(PartyListModel::BadgeToneRole).toInt());
    const QColor color = tone == BalanceBadge::Tone::positive ? status.positive : status.warning;
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(color, 0.12));
    painter->drawRoundedRect(QRectF(g.badge), kBadgeHeight / 2.0, kBadgeHeight / 2.0);
    painter->setPen(color);
    painter->setFont(bFont);
    const QFontMetrics bfm(bFont);
    const QRect inner = g.badge.adjusted(kBadgePadding, 0, -kBadgePadding, 0);
    const QString shownBadge = bfm.elidedText(badgeText, Qt::ElideRight, inner.width());
    painter->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, shownBadge);
    // For the layout checks: the balance's words were cut (names may be, by design).
    if (shownBadge != badgeText && option.widget) {
      // The option hands out the widget as const, hence the cast. paintEvent() clears the mark
      // before the rows are painted, so it describes the latest paint.
      const_cast<QWidget*>(option.widget)->setProperty("textCut", true);
    }
  }

  // The menu button: a round highlight while the pointer is over it.
  if (view) {
    // The hover state covers the whole card, so the pointer's position decides whether it is over
    // the button. It is mapped to the viewport because g.menu is in those coordinates.
    const QPoint mouse = view->viewport()->mapFromGlobal(QCursor::pos());
    if ((option.state & QStyle::State_MouseOver) && g.menu.contains(mouse)) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(withAlpha(s.onSurfaceVariant, 0.08));
      painter->drawEllipse(QRectF(g.menu).adjusted(2, 2, -2, -2));
    }
  }
  paintIcon(*painter, IconKind::moreVertical, false, s.onSurfaceVariant,
            QRectF(g.menu.center().x() - 11.5, g.menu.center().y() - 11.5, 24, 24));
  painter->restore();
}

// ---- View -------------------------------------------------------------------------------------

PartyListView::PartyListView(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
  // Cards are not selected; the current index alone marks the keyboard's place.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, move events would come only while a button is held down, and the highlight
  // could not follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setItemDelegate(new PartyCardDelegate(this));
}

QRect PartyListView::menuButtonRect(const QModelIndex& index) const {
  const QRect item = visualRect(index);
  // An invalid index has no rectangle on screen. The empty result contains no point, so hit tests
  // against it fail.
  if (item.isEmpty()) return {};
  const QString badge = index.data(PartyListModel::BadgeTextRole).toString();
  return PartyCardDelegate::geometry(item, layoutDirection(), badge, PartyCardDelegate::badgeFont())
      .menu;
}

void PartyListView::requestMenu(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QRect menu = menuButtonRect(index);
  const QPoint corner = layoutDirection() == Qt::RightToLeft ? menu.bottomLeft() : menu.bottomRight();
  // Sends the id and not the index, since a refresh may move or remove the row while the menu is
  // open. The position is the button's lower outer corner in screen coordinates.
  Q_EMIT menuRequested(index.data(PartyListModel::IdRole).toString(),
                       viewport()->mapToGlobal(corner));
}

void PartyListView::paintEvent(QPaintEvent* event) {
  // The rows painted now say again whether a fixed text of theirs had to be cut.
  setProperty("textCut", false);
  QListView::paintEvent(event);
}

void PartyListView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() &&
      menuButtonRect(index).contains(event->position().toPoint())) {
    // The menu waits for the release, as with a normal button. A persistent index follows its row
    // when rows move and turns invalid on a model reset, so a press from before a reset opens
    // nothing.
    pressedMenu_ = index;
    // The base class does not see this press, so the card has to be made current here.
    setCurrentIndex(index);
    event->accept();
    return;
  }
  pressedMenu_ = QPersistentModelIndex();
  QListView::mousePressEvent(event);
}

void PartyListView::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedMenu_.isValid() && event->button() == Qt::LeftButton) {
    const QModelIndex index = pressedMenu_;
    // Cleared before requestMenu(), because slots connected to the signal may run inside that call
    // and should find no press pending.
    pressedMenu_ = QPersistentModelIndex();
    // The release must land on the button of the same card, so sliding off it cancels. The event
    // is accepted either way, since the base class never saw the press.
    if (indexAt(event->position().toPoint()) == index &&
        menuButtonRect(index).contains(event->position().toPoint())) {
      requestMenu(index);
    }
    event->accept();
    return;
  }
  QListView::mouseReleaseEvent(event);
}

void PartyListView::mouseMoveEvent(QMouseEvent* event) {
  QListView::mouseMoveEvent(event);
  // The menu button's highlight follows the pointer.
  viewport()->update();
}

void PartyListView::leaveEvent(QEvent* event) {
  QListView::leaveEvent(event);
  // No more move events come once the pointer is outside, so this repaint removes a highlight left
  // behind.
  viewport()->update();
}

void PartyListView::focusInEvent(QFocusEvent* event) {
  // The keyboard arrives on a card, so the ring shows where it is.
  if (!currentIndex().isValid() && model() && model()->rowCount() > 0) {
    // An earlier current card is kept; the first one is chosen only when there is none. NoUpdate
    // moves the current index without touching the selection.
    selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  QListView::focusInEvent(event);
  // paint() draws the ring only while the view has focus, so gaining focus needs a repaint.
  viewport()->update();
}

void PartyListView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Menu:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // Without a current card these keys go on to QListView, as do the arrow keys, which move
      // between cards.
      if (currentIndex().isValid()) {
        requestMenu(currentIndex());
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

}  // namespace varnel
