/*
 * Shows the selling screen in one of two arrangements chosen by the window's width: products
 * beside a cart column, or products alone with a bar at the bottom that opens the cart as a page
 * over them. Show and resize events, the screen's own or the window's, lead to applyWidth, which
 * swaps the arrangement and then refreshes the bar. Changes in the app state reach the bar through
 * the listener. The flag for the wide arrangement and the pointer to the open page decide what is
 * visible, so both are set before a refresh is asked for.
 */
#include "till/sell_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/icons.h"
#include "frame/layout_direction.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "ops/cart_totals.h"
#include "till/cart_panel.h"
#include "till/product_panel.h"
#include "till/till_logic.h"

namespace varnel {

namespace {

constexpr int kCartWidth = 400;
constexpr int kBarHeight = 56;
constexpr int kBarMargin = 12;
// Handed to the product panel as bottom space. The bar takes 56 + 12 = 68 up from the bottom edge,
// so 76 leaves 8 clear above it.
constexpr int kBarSpace = 76;

}  // namespace

QWidget* createSellScreen(UiContext& context, QWidget* parent) { return new SellScreen(context, parent); }

// ---- Cart bar ---------------------------------------------------------------------------------

CartBar::CartBar(QWidget* parent) : QPushButton(parent) {
  setObjectName(QStringLiteral("cartBar"));
  setFixedHeight(kBarHeight);
  setCursor(Qt::PointingHandCursor);
}

// The texts are painted by hand and never set as the button's own text, so the accessible name has
// to be given here and the repaint requested.
void CartBar::setTexts(const QString& items, const QString& total) {
  items_ = items;
  total_ = total;
  setAccessibleName(items + QStringLiteral(", ") + total);
  update();
}

void CartBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  QColor fill = s.primary;
  if (isDown()) fill = lerpColor(fill, s.onPrimary, 0.12);
  else if (underMouse() || hasFocus()) fill = lerpColor(fill, s.onPrimary, 0.08);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), theme.radii.button, theme.radii.button);
  p.fillPath(shape.translated(0, 2), withAlpha(s.shadow, s.dark ? 0.4 : 0.18));
  p.fillPath(shape, fill);
  if (hasFocus()) {
    p.setPen(QPen(s.onPrimary, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), theme.radii.button - 2, theme.radii.button - 2);
  }
  // Laid out from the start edge: icon, 10, items, flexible space, total, 6, chevron.
  const double inner = width() - 32;
  // Maps a distance from the start edge to a full-height box, mirrored for right-to-left. At width
  // 376, place(34, 100) begins at x = 50 left-to-right; right-to-left it begins at 226 and ends at
  // 326, again 50 from its start edge.
  auto place = [&](double start, double w) {
    return rtl ? QRectF(width() - 16 - start - w, 0, w, height()) : QRectF(16 + start, 0, w, height());
  };
  const QColor ink = s.onPrimary;
  paintIcon(p, IconKind::cart, false, ink,
            place(0, 24).adjusted(0, (height() - 24) / 2.0, 0, -(height() - 24) / 2.0));
  const QFont totalFont = themeFont(theme, TextStyle{16, 800});
  const QFontMetricsF tm(totalFont);
  const double chevron = 20;
  // The total shows whole up to the largest a sale may come to; the count's words give way first.
  const double totalW =
      std::min(tm.horizontalAdvance(total_) + 1, std::max(inner / 2, inner - 24 - 10 - 6 - chevron - 8 - 48));
  const QFont itemsFont = themeFont(theme, theme.type.labelLarge, 600);
  const QFontMetricsF im(itemsFont);
  // What the total leaves over. At width 376, inner is 344 and the total is capped at max(172,
  // 228) = 228, which still leaves 48 here; a total 91 wide leaves 185. On a very narrow bar the
  // sum can go below zero, hence the floor.
  const double itemsW = std::max(0.0, inner - 24 - 10 - totalW - 6 - chevron - 8);
  p.setPen(ink);
  p.setFont(itemsFont);
  const QString itemsShown = im.elidedText(items_, Qt::ElideRight, itemsW);
  // AlignAbsolute stops Qt from swapping left and right by itself in a right-to-left layout; the
  // side is already chosen here.
  p.drawText(place(34, itemsW), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter,
             itemsShown);
  // For the layout checks: the count's words did not fit.
  const bool cut = itemsShown != items_;
  // Written only when it changes, since setting a dynamic property sends the widget an event and
  // this runs on each paint.
  if (property("textCut").toBool() != cut) setProperty("textCut", cut);
  p.setFont(totalFont);
  p.drawText(place(inner - chevron - 6 - totalW, totalW), Qt::AlignCenter,
             tm.elidedText(total_, Qt::ElideRight, totalW));
  paintIcon(p, IconKind::chevron, false, ink,
            place(inner - chevron, chevron)
                .adjusted(0, (height() - chevron) / 2.0, 0, -(height() - chevron) / 2.0),
            rtl);
}

// ---- Screen -----------------------------------------------------------------------------------

SellScreen::SellScreen(UiContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("sellScreen"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  products_ = new ProductPanel(context_, this);
  row->addWidget(products_, 1);
  side_ = new QFrame(this);
  side_->setObjectName(QStringLiteral("tillCartSide"));
  side_->setFixedWidth(kCartWidth);
  auto* sideColumn = new QHBoxLayout(side_);
  sideColumn->setContentsMargins(0, 0, 0, 0);
  sideColumn->setSpacing(0);
  QFrame* divider = makeDivider(side_, Qt::Vertical);
  sideColumn->addWidget(divider);
  sideCart_ = new CartPanel(
      context_, [this] { focusSearch(); }, nullptr, side_);
  sideCart_->setTypedAfterSale([self = QPointer<SellScreen>(this)](const QString& text) {
    if (self) self->continueInSearch(text);
  });
  sideCart_->setAutoFillBackground(true);
  sideCart_->setBackgroundRole(QPalette::Base);
  sideColumn->addWidget(sideCart_, 1);
  row->addWidget(side_);

  // The bar is in no layout: it floats over the products, and placeBar positions it.
  bar_ = new CartBar(this);
  connect(bar_, &QPushButton::clicked, this, [this] { openCartPage(); });
  products_->onTileAdded = [this] {
    if (wide_) focusSearch();
  };

  // Must exist before applyWidth below, which ends in refresh and so uses the listener; the
  // callback in turn needs the bar and the product panel.
  listener_ = new StateListener(context_.state, this, [this] { refreshBar(); });
  applyWidth(true);
  refresh();
}

SellScreen::~SellScreen() = default;

// Null in the narrow arrangement while no cart page is open.
CartPanel* SellScreen::cartPanel() const { return wide_ ? sideCart_ : pageCart_.data(); }

void SellScreen::focusSearch() { products_->searchField()->setFocus(Qt::OtherFocusReason); }

void SellScreen::continueInSearch(const QString& text) {
  // A new search, in both layouts: what the field held belonged to the last customer. The keys
  // after this one follow the focus into the field, and Enter there adds the product.
  QLineEdit* search = products_->searchField();
  search->setFocus(Qt::OtherFocusReason);
  // setText leaves the cursor at the end with nothing selected, so the next keys extend this text
  // instead of replacing it.
  search->setText(text);
}

void SellScreen::refresh() { listener_->runNow(); }

void SellScreen::refreshBar() {
  const Cart& cart = context_.state.cart();
  const bool showBar = !wide_ && !cart.isCartEmpty() && !cartPage_;
  if (showBar) {
    const auto total = computeCartTotals(cart, context_.state.data().settings).total;
    bar_->setTexts(qs(itemsText(cart.cartQuantity(), [this](std::string_view t) { return context_.tr(t); })),
                   qs(formatMoney(total, context_.state.data().settings.currency)));
  }
  bar_->setVisible(showBar);
  // Unlike showBar, this ignores an open cart page: the space stays reserved beneath it, so
  // opening or closing the page does not shift the products.
  products_->setBottomSpace(!wide_ && !cart.isCartEmpty() ? kBarSpace : 0);
  if (showBar) {
    placeBar();
    bar_->raise();
  }
}

void SellScreen::placeBar() {
  // In a 400 by 800 screen this gives x 12, y 732, width 376, height 56.
  bar_->setGeometry(kBarMargin, height() - kBarMargin - kBarHeight, std::max(0, width() - 2 * kBarMargin),
                    kBarHeight);
}

void SellScreen::applyWidth(bool force) {
  // The whole window's width decides, not the room left beside the navigation rail.
  const int windowWidth = window() ? window()->width() : width();
  const bool wide = windowWidth >= kTillWideWidth;
  // Resizes that stay on the same side of the threshold stop here, so dragging the window's edge
  // does not redo the arrangement each time.
  if (!force && wide == wide_ && laidOut_) return;
  laidOut_ = true;
  wide_ = wide;
  products_->setWide(wide);
  side_->setVisible(wide);
  // wide_ is already updated, so the refresh inside closeCartPage keeps the bar hidden instead of
  // flashing it up.
  if (wide && cartPage_) closeCartPage();
  refresh();
}

void SellScreen::openCartPage() {
  // At most one page exists, and only in the narrow arrangement.
  if (cartPage_ || wide_) return;
  auto* page = new QFrame(this);
  page->setObjectName(QStringLiteral("cartPage"));
  page->setProperty("page", true);
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QHBoxLayout();
  setStartEndMargins(page, appBar, QMargins(4, 4, 16, 4));
  appBar->setSpacing(4);
  auto* back = new QToolButton(page);
  back->setObjectName(QStringLiteral("cartPageBack"));
  back->setProperty("iconButton", true);
  back->setAutoRaise(true);
  back->setIconSize(QSize(24, 24));
  back->setIcon(makeIcon(IconKind::back, currentTheme(this).scheme.onSurface, 24, {1.0, 2.0},
                         layoutDirection() == Qt::RightToLeft));
  back->setToolTip(qs(context_.tr("Back")));
  back->setAccessibleName(back->toolTip());
  appBar->addWidget(back);
  auto* title = new QLabel(qs(context_.tr("Cart")), page);
  title->setObjectName(QStringLiteral("cartPageTitle"));
  const Theme& theme = currentTheme(this);
  title->setFont(themeFont(theme, theme.type.titleLarge, 700));
  appBar->addWidget(title, 1);
  column->addLayout(appBar);
  QPointer<SellScreen> self(this);
  // The page's Pay road can end after the window was widened and the page closed: the till
  // then stands side by side and the search field takes the focus as it would there.
  auto* panel = new CartPanel(
      context_,
      [self] {
        if (self && self->wide_) self->focusSearch();
      },
      [self] {
        if (self) self->closeCartPage();
      },
      page);
  panel->setTypedAfterSale([self](const QString& text) {
    if (self) self->continueInSearch(text);
  });
  column->addWidget(panel, 1);
  connect(back, &QToolButton::clicked, this, [this] { closeCartPage(); });
  // Set before the refresh below, which hides the bar because a page is open.
  cartPage_ = page;
  pageCart_ = panel;
  // The page lies outside the layout and covers the whole screen; resizeEvent keeps it at that
  // size.
  page->setGeometry(rect());
  page->show();
  page->raise();
  refresh();
}

void SellScreen::closeCartPage() {
  if (!cartPage_) return;
  QWidget* page = cartPage_;
  // Cleared first, so a repeated call returns early and the refresh below sees no page and can
  // bring the bar back.
  cartPage_ = nullptr;
  pageCart_ = nullptr;
  page->hide();
  // The call can come from the page's own Back button or cart panel, so deletion waits for the
  // event loop; deleting at once would destroy an object whose code is still running.
  page->deleteLater();
  refresh();
}

bool SellScreen::eventFilter(QObject* watched, QEvent* event) {
  // Only observes: the event is passed on, so the window still handles its own resize.
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) applyWidth(false);
  return QWidget::eventFilter(watched, event);
}

void SellScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The screen can be moved into another window, so the filter follows it. When the screen is
  // itself the window no filter is needed, as this handler already sees its resizes.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
  applyWidth(false);
  if (cartPage_) cartPage_->setGeometry(rect());
  if (bar_->isVisible()) placeBar();
}

void SellScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
  // Settles wide_ for the window the screen is now shown in, before the focus decision below reads
  // it.
  applyWidth(false);
  // Later shows leave the focus alone.
  if (!shownOnce_) {
    shownOnce_ = true;
    // The scanner's next code must land in the field: it holds the focus from the start, but
    // only where the keyboard is the cashier's (the wide layout).
    if (wide_) focusSearch();
  }
}

}  // namespace varnel
