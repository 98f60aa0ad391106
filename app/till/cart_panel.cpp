/*
 * Shows the current sale: its customer, its lines with quantity steppers, its totals and the
 * button that pays. Buttons and sheets change the cart through context_.state, and rebuild then
 * copies the cart into widgets that are kept and reused. A line is known by its key, so a tile
 * looks its line up again before it changes a quantity. Pickers and sheets answer through
 * callbacks that hold the panel by QPointer, as it may be gone by then. Icons carry the theme's
 * colours in their pixmaps and are made again when the palette or style changes.
 */
#include "till/cart_panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/layout_direction.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "ops/cart_totals.h"
#include "till/checkout.h"
#include "till/till_logic.h"
#include "till/till_sheets.h"

namespace varnel {

namespace {

// The position here is the index into labels_ and values_, and the text begins their object names:
// index 2 gives "taxLabel" and "taxValue".
constexpr const char* kTotalRows[4] = {"subtotal", "discounts", "tax", "total"};

// The quantity's and the line amount's columns, wider only when a figure needs it.
constexpr int kQtyWidth = 34;
constexpr int kAmountWidth = 84;
// The least width a line's name keeps beside its figures.
constexpr int kNameRoom = 96;

// A name that is not in the table gives 0, the subtotal's row, so the result can be used as an
// index without a check.
int totalRowIndex(const char* row) {
  for (int i = 0; i < 4; ++i) {
    if (qstrcmp(kTotalRows[i], row) == 0) return i;
  }
  return 0;
}

QToolButton* makeIconButton(const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setProperty("iconButton", true);
  button->setAutoRaise(true);
  button->setIconSize(QSize(24, 24));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  // Reached with Tab, never taken by a click: the search field keeps the focus for the scanner.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

// A hairline in the theme's outline colour, read when it paints so that it follows a change
// between light and dark.
class Hairline : public QFrame {
 public:
  explicit Hairline(QWidget* parent) : QFrame(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), withAlpha(currentTheme(this).scheme.outlineVariant, 0.8));
  }
};

}  // namespace

// Only the thickness is fixed; the length is left to the layout that holds the line.
QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new Hairline(parent);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  line->setObjectName(QStringLiteral("divider"));
  return line;
}

// Qt may mirror AlignLeft and AlignRight by direction unless AlignAbsolute is set, so the side is
// chosen here and then pinned. It is worked out once from the direction at the time of the call,
// which is why setLine calls this again for each line it shows.
void alignTextToStart(QLabel* label) {
  const bool rtl = label->layoutDirection() == Qt::RightToLeft;
  label->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
}

// ---- Stepper ----------------------------------------------------------------------------------

QtyStepper::QtyStepper(UiContext& context, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  less_ = makeIconButton(qs(context.tr("Less")), this);
  less_->setObjectName(QStringLiteral("less"));
  more_ = makeIconButton(qs(context.tr("More")), this);
  more_->setObjectName(QStringLiteral("more"));
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("qty"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setFixedWidth(kQtyWidth);
  const Theme& theme = currentTheme(this);
  label_->setFont(themeFont(theme, theme.type.bodyMedium, 700));
  row->addWidget(less_);
  row->addWidget(label_);
  row->addWidget(more_);
  // The stepper changes no quantity itself. Its owner sets onLess and onMore, and shows the result
  // later through setQuantity; a press while they are unset does nothing.
  connect(less_, &QToolButton::clicked, this, [this] {
    if (onLess) onLess();
  });
  connect(more_, &QToolButton::clicked, this, [this] {
    if (onMore) onMore();
  });
  refreshIcons();
}

void QtyStepper::setQuantity(double qty) { label_->setText(qs(formatQty(qty))); }

void QtyStepper::refreshIcons() {
  const QColor color = currentTheme(this).scheme.primary;
  less_->setIcon(makeIcon(IconKind::minusCircle, color, 24, {1.0, 2.0}));
  more_->setIcon(makeIcon(IconKind::plusCircle, color, 24, {1.0, 2.0}));
}

// ---- Line tile --------------------------------------------------------------------------------

CartLineTile::CartLineTile(UiContext& context, QWidget* parent)
    : QFrame(parent), context_(context) {
  setObjectName(QStringLiteral("cartLine"));
  // A tap opens the line editor without taking the focus from the search field, which gets it
  // back when the editor closes.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // Asks for a repaint when the pointer enters or leaves, which the tint in paintEvent depends on.
  setAttribute(Qt::WA_Hover);
  grid_ = new QGridLayout(this);
  setStartEndMargins(this, grid_, QMargins(16, 8, 12, 8));
  grid_->setHorizontalSpacing(8);
  grid_->setVerticalSpacing(4);
  // The name's column takes all spare width, so the quantity and the amount stay at the end edge
  // in their fixed widths.
  grid_->setColumnStretch(0, 1);
  texts_ = new QWidget(this);
  auto* texts = new QVBoxLayout(texts_);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  const Theme& theme = currentTheme(this);
  name_ = new QLabel(texts_);
  name_->setObjectName(QStringLiteral("lineName"));
  name_->setFont(themeFont(theme, theme.type.bodyMedium, 600));
  name_->setWordWrap(true);
  // Left to itself a QLabel guesses whether its text is markup; a product name with tags in it
  // must show as it was typed.
  name_->setTextFormat(Qt::PlainText);
  sub_ = new MutedLabel(QString(), texts_);
  sub_->setObjectName(QStringLiteral("lineSub"));
  sub_->setFont(themeFont(theme, theme.type.bodySmall));
  sub_->setWordWrap(true);
  sub_->setTextFormat(Qt::PlainText);
  texts->addWidget(name_);
  texts->addWidget(sub_);
  stepper_ = new QtyStepper(context, this);
  amount_ = new QLabel(this);
  amount_->setObjectName(QStringLiteral("lineAmount"));
  amount_->setFixedWidth(kAmountWidth);
  amount_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  amount_->setFont(themeFont(theme, theme.type.bodyMedium, 700));
  placeColumns();
  stepper_->onLess = [this] { change(false); };
  stepper_->onMore = [this] { change(true); };
}

// Tiles are reused for other lines, so every text is set on each call, even to an empty one when
// the line has no product. Anything skipped would still show the line before. The key kept here is
// what later taps and steps act on.
void CartLineTile::setLine(const CartLine& line, const Currency& currency) {
  key_ = line.key;
  const TranslateFn tr = [this](std::string_view text) { return context_.tr(text); };
  // Isolated in a right-to-left language: a Latin name keeps its own order and punctuation.
  name_->setText(line.product ? context_.qisolated(line.product->name) : QString());
  sub_->setText(qs(lineSubText(line, currency, tr)));
  alignTextToStart(name_);
  alignTextToStart(sub_);
  stepper_->setQuantity(line.qty);
  amount_->setText(qs(formatMoney(lineAmount(line), currency)));
  // This name is read out rather than laid out, so it goes in without the isolation the label
  // gets.
  setAccessibleName(line.product ? qs(line.product->name) : QString());
}

// The constants are the least widths. Texts of 20 and 97 pixels give columns of 34 and 97, and the
// panel passes the same pair to each shown tile so that the figures line up.
void CartLineTile::setColumnWidths(int qty, int amount) {
  stepper_->quantityLabel()->setFixedWidth(std::max(kQtyWidth, qty));
  amount_->setFixedWidth(std::max(kAmountWidth, amount));
}

void CartLineTile::setStacked(bool stacked) {
  if (stacked == stacked_) return;
  stacked_ = stacked;
  placeColumns();
}

// Gives the width needed with the name beside the figures, whichever way the tile is laid out now.
// It is summed from the parts because the grid's own hint changes once the tile is stacked, and
// the decision could then flip back and forth. Margins of 16 and 12, a name room of 96, two gaps
// of 8 and an amount of 84 make 224, plus the stepper. The amount's maximum width is its fixed
// width, since setFixedWidth sets both limits.
int CartLineTile::sideBySideWidth(int nameRoom) const {
  const QMargins m = grid_->contentsMargins();
  return m.left() + m.right() + nameRoom + 2 * grid_->horizontalSpacing() + stepper_->sizeHint().width() +
         amount_->maximumWidth();
}

void CartLineTile::placeColumns() {
  // All three leave the grid before any is placed, so that no cell holds two of them on the way.
  // On the first call there is nothing to take out.
  for (QWidget* w : {texts_, static_cast<QWidget*>(stepper_), static_cast<QWidget*>(amount_)}) grid_->removeWidget(w);
  if (stacked_) {
    // The name and its line take the whole width; the quantity and the amount stand under them.
    grid_->addWidget(texts_, 0, 0, 1, 3);
    // The figures keep columns 1 and 2 in the second row, so the stretch of column 0 still pushes
    // them to the end edge.
    grid_->addWidget(stepper_, 1, 1, Qt::AlignVCenter);
    grid_->addWidget(amount_, 1, 2, Qt::AlignVCenter);
  } else {
    grid_->addWidget(texts_, 0, 0);
    grid_->addWidget(stepper_, 0, 1, Qt::AlignVCenter);
    grid_->addWidget(amount_, 0, 2, Qt::AlignVCenter);
  }
}

// Measures the text, not the label: the label's width was fixed by an earlier setColumnWidths, and
// measuring that would never let a column become narrow again. Call it after setLine, which sets
// the text.
int CartLineTile::qtyTextWidth() const {
  const QLabel* label = stepper_->quantityLabel();
  return label->fontMetrics().horizontalAdvance(label->text()) + 4;
}

int CartLineTile::amountTextWidth() const {
  return amount_->fontMetrics().horizontalAdvance(amount_->text()) + 2;
}

// Serves both stepper buttons. The new quantity goes to the state only; the tile's own text
// changes when the panel rebuilds and calls setLine.
void CartLineTile::change(bool more) {
  // The quantity is read again from the line itself: the tile may show an older one.
  const CartLine* line = context_.state.cart().findLine(key_);
  // The line may have left the cart since the tile was last filled; the press then does nothing.
  if (!line) return;
  const double qty = more ? line->qty + 1 : lessQuantity(line->qty);
  // One more past the limits is refused with the line editor's message; the line stays.
  runWithErrorDisplay(this, context_.state.translator(), context_.log,
                      [&] { context_.state.setLineQty(key_, qty); });
}

void CartLineTile::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so the
  // position is checked: sliding off the tile before letting go opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) {
    onOpen(key_);
  }
}

void CartLineTile::keyPressEvent(QKeyEvent* event) {
  // A frame has no key handling of its own, so the keys that press a button are given to the tile
  // here. They are not passed on, or a parent could act on the same key as well.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Space) &&
      onOpen) {
    onOpen(key_);
    return;
  }
  QFrame::keyPressEvent(event);
}

void CartLineTile::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const ColorScheme& s = currentTheme(this).scheme;
  if (underMouse()) p.fillRect(rect(), withAlpha(s.onSurface, 0.04));
  if (hasFocus()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.primary, 2));
    // The pen is 2 wide and centred on the outline, so it covers 1 to 3 pixels from the edge and
    // is not cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
  }
  QFrame::paintEvent(event);
}

void CartLineTile::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  // The focus ring is drawn only while the tile has the focus, so gaining or losing it needs a
  // repaint.
  update();
}

void CartLineTile::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  update();
}

// ---- Badge button -----------------------------------------------------------------------------

void BadgeIconButton::setCount(int count) {
  // The panel sets the count on every rebuild; an unchanged one costs no repaint.
  if (count == count_) return;
  count_ = count;
  update();
}

void BadgeIconButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (count_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = currentTheme(this);
  const QString text = count_ > 99 ? QStringLiteral("99+") : QString::number(count_);
  QFont font = themeFont(theme, TextStyle{11, 700});
  const QFontMetricsF fm(font);
  const double h = 16;
  // Never narrower than it is high, so a single digit sits in a circle. Text 6 wide would need 14
  // and gets 16; text 20 wide gets 28.
  const double w = std::max(h, fm.horizontalAdvance(text) + 8);
  // Painting by coordinates is not mirrored by Qt, so the end corner is chosen by hand. In a
  // button 40 wide a badge of 16 starts at 18 from left to right, and at 6 from right to left.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double x = rtl ? 6 : width() - 6 - w;
  const QRectF pill(x, 6, w, h);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.scheme.error);
  p.drawRoundedRect(pill, h / 2, h / 2);
  p.setFont(font);
  p.setPen(readableOn(theme.scheme.error));
  p.drawText(pill, Qt::AlignCenter, text);
}

// ---- Elided button ----------------------------------------------------------------------------

void ElidedButton::setFullText(const QString& text) {
  // The whole text is kept apart because text() holds only the cut one, and a wider button must be
  // able to show more again. The tooltip and the accessible name always carry it uncut.
  full_ = text;
  setAccessibleName(text);
  setToolTip(text);
  elide();
}

// The usual minimum grows with the text, so a long customer name would keep the panel from
// becoming narrow. The fixed 48 lets the button shrink and elide instead.
QSize ElidedButton::minimumSizeHint() const { return {48, QPushButton::minimumSizeHint().height()}; }

void ElidedButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  elide();
}

void ElidedButton::elide() {
  // The 40 is left for the button's padding and the gap beside the icon: a button 240 wide with an
  // icon of 24 leaves 176 for the text. Below 24 the room is not reduced further.
  const int room = width() - iconSize().width() - 40;
  setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(24, room)));
}

// ---- Panel ------------------------------------------------------------------------------------

CartPanel::CartPanel(UiContext& context, std::function<void()> refocus,
                     std::function<void()> afterSale, QWidget* parent)
    : QWidget(parent), context_(context), refocus_(std::move(refocus)), afterSale_(std::move(afterSale)) {
  setObjectName(QStringLiteral("cartPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header: customer, held sales, sale menu.
  auto* header = new QHBoxLayout();
  header->setContentsMargins(8, 8, 8, 8);
  header->setSpacing(4);
  customer_ = new ElidedButton(this);
  customer_->setObjectName(QStringLiteral("customerButton"));
  setButtonStyle(customer_, ButtonStyle::text);
  customer_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; }"));
  customer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  customer_->setFocusPolicy(Qt::TabFocus);
  header->addWidget(customer_, 1);
  held_ = new BadgeIconButton(this);
  held_->setObjectName(QStringLiteral("heldButton"));
  held_->setProperty("iconButton", true);
  held_->setAutoRaise(true);
  held_->setIconSize(QSize(24, 24));
  held_->setToolTip(qs(context_.tr("Held sales")));
  held_->setAccessibleName(held_->toolTip());
  held_->setFocusPolicy(Qt::TabFocus);
  header->addWidget(held_);
  menuButton_ = makeIconButton(qs(context_.tr("More")), this);
  menuButton_->setObjectName(QStringLiteral("saleMenu"));
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menuButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  menu_ = new QMenu(this);
  discount_ = menu_->addAction(qs(context_.tr("Discount on sale")));
  hold_ = menu_->addAction(qs(context_.tr("Hold sale")));
  clear_ = menu_->addAction(qs(context_.tr("Clear sale")));
  discount_->setData(QStringLiteral("discount"));
  hold_->setData(QStringLiteral("hold"));
  clear_->setData(QStringLiteral("clear"));
  menuButton_->setMenu(menu_);
  // The open menu takes the pointer, and some window systems (X11) never tell the button that the
  // pointer left it: it would keep its pressed look after the menu closed, until the pointer came
  // back and left again. Once the menu is gone, the button looks where the pointer really is.
  connect(menu_, &QMenu::aboutToHide, menuButton_, [button = menuButton_] {
    // aboutToHide comes before the menu has gone, so the check waits for the next turn of the
    // event loop. With the button as its context, the timer is dropped if the button is destroyed
    // first.
    QTimer::singleShot(0, button, [button] {
      if (button->underMouse() && !button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->update();
      }
    });
  });
  header->addWidget(menuButton_);
  column->addLayout(header);
  column->addWidget(makeDivider(this));

  connect(customer_, &QPushButton::clicked, this, [this] { openCustomerPicker(); });
  connect(held_, &QToolButton::clicked, this, [this] { openHeldSales(); });
  QPointer<CartPanel> self(this);
  // The menu's items run once it has closed; the panel may be gone by then.
  connect(discount_, &QAction::triggered, this, [self] {
    QTimer::singleShot(0, self, [self] {
      // A panel that was hidden in the meantime opens no sheet.
      if (self && self->isVisible()) self->openSaleDiscount();
    });
  });
  connect(hold_, &QAction::triggered, this, [this] {
    // The held sale is in memory only when its save failed: say so, or it is gone after a restart.
    reportUnsaved(context_, this, context_.state.holdCart());
  });
  connect(clear_, &QAction::triggered, this, [self] {
    QTimer::singleShot(0, self, [self] {
      if (self && self->isVisible()) self->askClear();
    });
  });

  // Lines.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("cartLines"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  // The lines are the controls; the area that holds them takes no focus of its own (it would
  // show none), and follows the focused line.
  scroll_->setFocusPolicy(Qt::NoFocus);
  linesBox_ = new QWidget();
  linesBox_->setAutoFillBackground(false);
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 0, 0, 0);
  linesLayout_->setSpacing(0);
  empty_ = new MutedLabel(qs(context_.tr("Scan or tap products to start a sale.")), linesBox_);
  empty_->setObjectName(QStringLiteral("emptyCart"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setContentsMargins(24, 24, 24, 24);
  linesLayout_->addWidget(empty_, 1);
  // The empty text and this stretch must stay the last two items: rebuild puts tiles and dividers
  // in at count() - 2, just before them.
  linesLayout_->addStretch(1);
  scroll_->setWidget(linesBox_);
  column->addWidget(scroll_, 1);

  // Totals.
  auto* totalsBox = new QWidget(this);
  totalsBox->setObjectName(QStringLiteral("cartTotals"));
  auto* totalsColumn = new QVBoxLayout(totalsBox);
  totalsColumn->setContentsMargins(16, 12, 16, 16);
  totalsColumn->setSpacing(0);
  totals_ = new QGridLayout();
  totals_->setHorizontalSpacing(12);
  totals_->setVerticalSpacing(4);
  const Theme& theme = currentTheme(this);
  for (int i = 0; i < 4; ++i) {
    labels_[i] = new QLabel(totalsBox);
    values_[i] = new QLabel(totalsBox);
    labels_[i]->setObjectName(QStringLiteral("%1Label").arg(QLatin1String(kTotalRows[i])));
    values_[i]->setObjectName(QStringLiteral("%1Value").arg(QLatin1String(kTotalRows[i])));
    labels_[i]->setWordWrap(true);
    values_[i]->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    if (i == 3) {
      labels_[i]->setFont(themeFont(theme, theme.type.titleLarge, 800));
      values_[i]->setFont(themeFont(theme, theme.type.titleLarge, 800));
    }
    // Grid row 3 holds no widgets and serves as a gap, so the total, index 3, goes into row 4.
    const int row = i == 3 ? 4 : i;
    totals_->addWidget(labels_[i], row, 0);
    totals_->addWidget(values_[i], row, 1);
  }
  totals_->setRowMinimumHeight(3, 2);  // with the spacing, 6 above the total
  totals_->setColumnStretch(0, 1);
  // The tax label, index 2, gets its text in rebuild because it depends on the shop's tax mode.
  labels_[0]->setText(qs(context_.tr("Subtotal")));
  labels_[1]->setText(qs(context_.tr("Discounts")));
  labels_[3]->setText(qs(context_.tr("Total")));
  totalsColumn->addLayout(totals_);
  totalsColumn->addSpacing(12);
  // The icon and label are laid out inside the button, so that they stay together and centred
  // in a right-to-left layout too.
  pay_ = new QPushButton(totalsBox);
  pay_->setObjectName(QStringLiteral("payButton"));
  pay_->setAccessibleName(qs(context_.tr("Pay")));
  pay_->setStyleSheet(QStringLiteral("QPushButton { min-height: 56px; max-height: 56px; }"));
  pay_->setFixedHeight(56);
  pay_->setFocusPolicy(Qt::TabFocus);
  auto* payRow = new QHBoxLayout(pay_);
  payRow->setContentsMargins(16, 0, 16, 0);
  payRow->setSpacing(8);
  payIcon_ = new QLabel(pay_);
  payText_ = new QLabel(qs(context_.tr("Pay")), pay_);
  payText_->setObjectName(QStringLiteral("payLabel"));
  payText_->setFont(themeFont(theme, TextStyle{18, 700}));
  // The labels lie on top of the button; this keeps the button the widget under the pointer, for
  // clicks and for its hover look.
  for (QLabel* label : {payIcon_, payText_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  payRow->addStretch(1);
  payRow->addWidget(payIcon_);
  payRow->addWidget(payText_);
  payRow->addStretch(1);
  totalsColumn->addWidget(pay_);
  connect(pay_, &QPushButton::clicked, this, [this] {
    // The button is disabled only by a rebuild, so the cart itself is asked whether there is still
    // something to pay.
    if (context_.state.cart().isCartEmpty()) return;
    payCart(context_, this, refocus_, afterSale_, typedAfterSale_);
  });
  column->addWidget(makeDivider(this));
  column->addWidget(totalsBox);

  // Comes after every widget has been made, since it sets their icons. It also leaves
  // customerIcon_ at -1, so the rebuild below makes the customer's icon.
  refreshIcons();
  listener_ = new StateListener(context_.state, this, [this] { rebuild(); });
  rebuild();
}

CartPanel::~CartPanel() = default;

void CartPanel::scheduleRebuild() { listener_->schedule(); }

// Only the first shown_ tiles stand for lines; the others are hidden spares. After a cart of 5
// lines shrinks to 2, this gives 2 tiles of a pool of 5.
std::vector<CartLineTile*> CartPanel::lineTiles() const {
  return {tiles_.begin(), tiles_.begin() + static_cast<std::ptrdiff_t>(shown_)};
}

QLabel* CartPanel::totalValue(const char* row) const { return values_[totalRowIndex(row)]; }
QLabel* CartPanel::totalLabel(const char* row) const { return labels_[totalRowIndex(row)]; }
// Asks isHidden rather than isVisible, so that the answer is about the row itself and holds while
// the panel is not on screen.
bool CartPanel::totalShown(const char* row) const { return !labels_[totalRowIndex(row)]->isHidden(); }

// Fills everything from the state, whatever it was that changed. The order matters: the tiles get
// their texts before their widths are measured, and the columns are settled before a line is
// scrolled to, because stacking changes the height of the tiles.
void CartPanel::rebuild() {
  const Cart& cart = context_.state.cart();
  const ShopData& data = context_.state.data();
  const Currency& currency = data.settings.currency;
  const bool hasLines = !cart.isCartEmpty();

  customer_->setFullText(cart.customer ? context_.qisolated(cart.customer->name)
                                        : qs(context_.tr("Add customer")));
  // A long customer name is cut with an ellipsis, by design; "Add customer" never is.
  customer_->setProperty("elidedByDesign", cart.customer != nullptr);
  // Icons and looks are made again only when they change: a scan must not redraw pixmaps.
  const int customerIcon = cart.customer ? 1 : 0;
  // 0 stands for the adding icon and 1 for a chosen customer. After a theme change the field is
  // -1, which equals neither, so the icon is made again.
  if (customerIcon != customerIcon_) {
    customerIcon_ = customerIcon;
    customer_->setIcon(makeIcon(cart.customer ? IconKind::person : IconKind::personAdd,
                                currentTheme(this).scheme.primary, 24, {1.0, 2.0}));
  }
  const int heldCount = static_cast<int>(data.held.size());
  held_->setCount(heldCount);
  held_->setEnabled(heldCount > 0);
  discount_->setEnabled(hasLines);
  hold_->setEnabled(hasLines);
  clear_->setEnabled(hasLines);

  // The tiles are a pool: each shows whatever line stands at its place now, by the line's key.
  while (tiles_.size() < cart.lines.size()) {
    // The first tile gets no divider, so dividers_ is one shorter than tiles_, and dividers_[i -
    // 1] is the one above tiles_[i].
    if (!tiles_.empty()) {
      QFrame* divider = makeDivider(linesBox_);
      divider->setContentsMargins(0, 0, 0, 0);
      auto* holder = new QWidget(linesBox_);
      auto* inset = new QHBoxLayout(holder);
      inset->setContentsMargins(16, 0, 16, 0);
      inset->addWidget(divider);
      dividers_.push_back(divider);
      holder->setObjectName(QStringLiteral("lineDivider"));
      // With one tile the layout counts 3 items, so the divider goes in at 1; the count is then 4
      // and the next tile follows at 2.
      linesLayout_->insertWidget(linesLayout_->count() - 2, holder);
    }
    auto* tile = new CartLineTile(context_, linesBox_);
    tile->onOpen = [this](CartKey key) { openLineEditor(context_, this, key); };
    linesLayout_->insertWidget(linesLayout_->count() - 2, tile);
    tiles_.push_back(tile);
  }
  // The pool never shrinks: tiles from this index on are hidden below and wait for a longer cart.
  shown_ = cart.lines.size();
  int qtyWidth = 0, amountWidth = 0;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const bool show = i < shown_;
    if (show) {
      tiles_[i]->setLine(cart.lines[i], currency);
      qtyWidth = std::max(qtyWidth, tiles_[i]->qtyTextWidth());
      amountWidth = std::max(amountWidth, tiles_[i]->amountTextWidth());
    }
    tiles_[i]->setVisible(show);
    // The divider's parent is the holder that insets it, and it is shown or hidden together with
    // the tile under it.
    if (i > 0) dividers_[i - 1]->parentWidget()->setVisible(show);
  }
  columnWidths_ = {qtyWidth, amountWidth};
  applyColumns();
  empty_->setVisible(!hasLines);
  // Key 0 means that no line is to be shown. The call is needed on each rebuild even so, since it
  // also records the quantities for the next comparison.
  if (const CartKey changed = changedLine(cart)) bringIntoView(changed);

  const CartTotals totals = computeCartTotals(cart, data.settings);
  values_[0]->setText(qs(formatMoney(totals.gross, currency)));
  // The mark keeps the minus in front of the amount in a right-to-left layout.
  values_[1]->setText(QChar(0x200E) + QStringLiteral("-") + qs(formatMoney(totals.discount, currency)));
  labels_[1]->setVisible(totals.discount != 0);
  values_[1]->setVisible(totals.discount != 0);
  labels_[2]->setText(qs(data.settings.taxMode == TaxMode::inclusive ? context_.trIn("till", "Tax included")
                                                                       : context_.tr("Tax")));
  values_[2]->setText(qs(formatMoney(totals.tax, currency)));
  labels_[2]->setVisible(totals.tax != 0);
  values_[2]->setVisible(totals.tax != 0);
  values_[3]->setText(qs(formatMoney(totals.total, currency)));
  // Making the look draws a pixmap and sets a style sheet, so it is done only when the button
  // turns on or off, or was never given its look. The enabled state is set first because
  // refreshPayLook reads it.
  if (pay_->isEnabled() != hasLines || !payLookDone_) {
    pay_->setEnabled(hasLines);
    refreshPayLook();
  }
}

void CartPanel::applyColumns() {
  // The decision below measures the first tile, so there must be one.
  if (shown_ == 0) return;
  // The figures stand beside the name while it keeps room to be read; a line whose figures need
  // more (a quantity and an amount near the largest the till takes) puts them under the name.
  for (size_t i = 0; i < shown_; ++i) tiles_[i]->setColumnWidths(columnWidths_.first, columnWidths_.second);
  // The first tile answers for all, since each was just given the same widths; those must be set
  // before this line. If it needs 330 and the viewport has 320, every shown line is stacked, so
  // the list never mixes the two layouts.
  const bool stacked = tiles_[0]->sideBySideWidth(kNameRoom) > scroll_->viewport()->width();
  for (size_t i = 0; i < shown_; ++i) tiles_[i]->setStacked(stacked);
}

void CartPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Uses the widths kept from the last rebuild, so resizing measures no text again.
  applyColumns();
}

CartKey CartPanel::changedLine(const Cart& cart) {
  CartKey changed = 0;
  if (cart.key == shownCart_) {
    for (const CartLine& line : cart.lines) {
      const auto before = shownQty_.find(line.key);
      if (before == shownQty_.end() || before->second != line.qty) changed = line.key;
    }
  }
  shownCart_ = cart.key;
  shownQty_.clear();
  for (const CartLine& line : cart.lines) shownQty_.emplace(line.key, line.qty);
  return changed;
}

void CartPanel::bringIntoView(CartKey line) {
  for (CartLineTile* tile : lineTiles()) {
    if (tile->key() != line) continue;
    // A tile just shown has its place only once the layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // With margins of 0, a line already in full view does not move the list.
    scroll_->ensureWidgetVisible(tile, 0, 0);
    return;
  }
}

void CartPanel::refreshPayLook() {
  payLookDone_ = true;
  const ColorScheme& s = currentTheme(this).scheme;
  const QColor ink = pay_->isEnabled() ? s.onPrimary : withAlpha(s.onSurface, 0.38);
  // The labels inside the button do not take on its disabled colour, so the ink is set by hand.
  // HexArgb keeps the alpha; the plain colour name would drop it and show the disabled text at
  // full strength.
  payText_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name(QColor::HexArgb)));
  payIcon_->setPixmap(makeIcon(IconKind::payments, ink, 24, {1.0, 2.0}).pixmap(24, 24));
}

void CartPanel::openCustomerPicker() {
  QPointer<CartPanel> self(this);
  // The qualified name is needed: inside the class the member of the same name hides the free
  // function.
  varnel::openCustomerPicker(context_, this, [self](std::optional<PickedCustomer> picked) {
    // An empty answer leaves the cart's customer as it was.
    if (!self || !picked) return;
    self->context_.state.setCartCustomer(picked->customer);
  });
}

void CartPanel::openHeldSales() { openHeldSalesSheet(context_, this); }

void CartPanel::openSaleDiscount() {
  QPointer<CartPanel> self(this);
  openDiscountSheet(context_, this, context_.state.cart().discount,
                    qs(context_.tr("Discount on sale")), [self](std::optional<Discount> discount) {
                      // No answer leaves the discount alone. A given one is set inside
                      // runWithErrorDisplay, as a step of a line's quantity is, so that a refusal
                      // by the state reaches the user.
                      if (!self || !discount) return;
                      runWithErrorDisplay(self, self->context_.state.translator(), self->context_.log,
                                          [&] { self->context_.state.setCartDiscount(*discount); });
                    });
}

void CartPanel::askClear() {
  QPointer<CartPanel> self(this);
  confirmAction(this, qs(context_.tr("Clear this sale?")), qs(context_.tr("All items will be removed.")),
                qs(context_.tr("Clear")), [self](bool yes) {
                  if (self && yes) self->context_.state.clearCart();
                });
}

void CartPanel::refreshIcons() {
  const ColorScheme& s = currentTheme(this).scheme;
  held_->setIcon(makeIcon(IconKind::pause, s.onSurfaceVariant, 24, {1.0, 2.0}));
  menuButton_->setIcon(makeIcon(IconKind::more, s.onSurfaceVariant, 24, {1.0, 2.0}));
  refreshPayLook();
  customerIcon_ = -1;  // made again at the next rebuild
  // Goes through the whole pool, not just the lines shown, so that a spare tile has the right
  // colours when a longer cart brings it back.
  for (CartLineTile* tile : tiles_) tile->stepper()->refreshIcons();
}

void CartPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The style sheet set by refreshPayLook belongs to a child label, so it raises no style change
  // on the panel and this does not call itself again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    refreshIcons();
  }
}

}  // namespace varnel
