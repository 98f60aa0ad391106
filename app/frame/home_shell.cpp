/*
 * Lays out the application's main frame and decides which screen fills it. The set-up screen and
 * the body, which holds the app bar, the navigation and one page, take turns according to the
 * setupDone setting. Three values drive the rest: selectedTab_ picks the page and the checked
 * buttons, wide_ picks rail or bottom bar, and showingSetup_ records which screen is up. State
 * changes arrive in refresh(), which updates labels and banner at once and leaves the change of
 * screen to a queued call. Pages are created when a tab is chosen and deleted once control is back
 * in the event loop.
 */
#include "frame/home_shell.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "frame/brand_app_bar.h"
#include "frame/load_error_banner.h"
#include "frame/overlay.h"
#include "frame/state_listener.h"
#include "frame/theme.h"

namespace varnel {

// ---- Tabs -------------------------------------------------------------------------------------

namespace {

// The position in this list is the tab's identity: it is the button id, the value of selectedTab_
// and the index of the page factory, so reordering here means reordering the factories and
// kSettingsTab too.
constexpr std::array<HomeTab, kHomeTabCount> kTabs{{
    {trKey("Sell"), IconKind::pointOfSale},
    {trKey("Sales"), IconKind::receiptLong},
    {trKey("Products"), IconKind::inventory},
    {trKey("Customers"), IconKind::people},
    {trKey("Reports"), IconKind::insights},
    {trKey("Settings"), IconKind::settings},
}};

constexpr int kSettingsTab = 5;

// Destination geometry, in logical pixels.
constexpr int kRailItemHeight = 64;
constexpr QSizeF kRailIndicator{56, 32};
constexpr QSizeF kBarIndicator{64, 32};
constexpr int kIconSize = 24;
constexpr int kLabelHeight = 16;
constexpr int kLabelGap = 4;

}  // namespace

std::span<const HomeTab> homeTabs() { return kTabs; }

// An index outside 0 to 4 falls back to the settings page, so both 5 and -1 give 5 and the result
// can index the factories.
int pageIndexForTab(int index) { return index >= 0 && index <= 4 ? index : kSettingsTab; }

// ---- Destination ------------------------------------------------------------------------------

NavDestination::NavDestination(int index, IconKind icon, Placement placement, QWidget* parent)
    : QAbstractButton(parent), index_(index), icon_(icon), placement_(placement) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, true);
  if (placement == Placement::rail) {
    setFixedSize(HomeShell::kRailWidth, kRailItemHeight);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
}

bool NavDestination::labelShown() const { return placement_ == Placement::rail || isChecked(); }

QSize NavDestination::sizeHint() const {
  if (placement_ == Placement::rail) return size();
  return {int(kBarIndicator.width()) + 8, HomeShell::kBarHeight};
}

QSize NavDestination::minimumSizeHint() const {
  if (placement_ == Placement::rail) return size();
  return {kIconSize + 8, HomeShell::kBarHeight};
}

QRectF NavDestination::indicatorRect() const {
  if (placement_ == Placement::rail) {
    return QRectF(QPointF((width() - kRailIndicator.width()) / 2, 4), kRailIndicator);
  }
  const qreal w = qMin(kBarIndicator.width(), qreal(width() - 8));
  const qreal h = kBarIndicator.height();
  // With its label the icon sits above it; alone it is centred.
  const qreal top = labelShown() ? 12 : (height() - h) / 2;
  return QRectF((width() - w) / 2, top, w, h);
}

QRectF NavDestination::labelRect() const {
  const QRectF indicator = indicatorRect();
  // On a rail item 64 high the indicator ends at 36, so the label starts at 40 and has 64 - 36 - 4
  // - 2 = 22 pixels.
  return QRectF(2, indicator.bottom() + kLabelGap, width() - 4,
                std::max<qreal>(kLabelHeight, height() - indicator.bottom() - kLabelGap - 2));
}

QFont NavDestination::labelFont() const {
  const Theme& theme = currentTheme(this);
  return themeFont(theme, theme.type.labelMedium, isChecked() ? 600 : 500);
}

int NavDestination::labelWidth() const {
  // Measured in the heavier weight, so that selecting the tab never makes its label longer
  // than its place.
  const Theme& theme = currentTheme(this);
  return QFontMetrics(themeFont(theme, theme.type.labelMedium, 600)).horizontalAdvance(text()) + 2;
}

int NavDestination::labelHeightFor(int width) const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics fm(themeFont(theme, theme.type.labelMedium, 600));
  // Wraps at the width labelRect() leaves, which is 4 less than the item; the height of 1000 only
  // gives the lines room.
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - 4), 1000),
                                  Qt::AlignHCenter | Qt::TextWordWrap, text());
  return std::max(kLabelHeight, r.height());
}

void NavDestination::setRailSize(int width) {
  if (placement_ != Placement::rail) return;
  // A label too long for the widest rail wraps, and the item grows to hold its lines.
  const int extra = labelHeightFor(width) - kLabelHeight;
  // A wrapped label 34 high gives 34 - 16 = 18 extra, and the item becomes 82 high.
  setFixedSize(width, kRailItemHeight + std::max(0, extra));
}

void NavDestination::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);

  const QRectF indicator = indicatorRect();
  const qreal radius = indicator.height() / 2;
  painter.setPen(Qt::NoPen);
  if (isChecked()) {
    painter.setBrush(s.secondaryContainer);
    painter.drawRoundedRect(indicator, radius, radius);
  }
  // The state layer: hover, press and keyboard focus tint the indicator's place.
  double state = 0;
  if (isDown()) {
    state = 0.12;
  } else if (hovered_) {
    state = 0.08;
  }
  if (state > 0) {
    painter.setBrush(withAlpha(s.onSurface, state));
    painter.drawRoundedRect(indicator, radius, radius);
  }

  const QColor iconColor = isChecked() ? s.onSecondaryContainer : s.onSurfaceVariant;
  const QRectF iconRect(indicator.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0),
                        QSizeF(kIconSize, kIconSize));
  paintIcon(painter, icon_, isChecked(), iconColor, iconRect);

  if (keyboardFocus_ && hasFocus()) paintFocusRing(painter, indicator.adjusted(-3, -3, 3, 3), radius + 3);

  bool cut = false;
  if (labelShown()) {
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(isChecked() ? s.onSurface : s.onSurfaceVariant);
    const QRectF area = labelRect();
    // boundingRect() may return a rectangle larger than the one it is given, and that shows the
    // overflow. The slack of 1 below covers the rounding in toRect().
    const QRect needed = QFontMetrics(font).boundingRect(
        area.toRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
    cut = needed.width() > area.width() + 1 || needed.height() > area.height() + 1;
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
  }
  // For the layout checks: a label that does not fit its place.
  if (property("textCut").toBool() != cut) setProperty("textCut", cut);
}

void NavDestination::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) update();
  QAbstractButton::changeEvent(event);
}

bool NavDestination::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
      hovered_ = true;
      update();
      break;
    case QEvent::HoverLeave:
      hovered_ = false;
      update();
      break;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void NavDestination::focusInEvent(QFocusEvent* event) {
  // A click or a plain setFocus() call has another reason and leaves the flag false, so
  // paintEvent() draws no ring for it.
  keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                   event->reason() == Qt::BacktabFocusReason ||
                   event->reason() == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(event);
}

void NavDestination::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

// ---- Surfaces ---------------------------------------------------------------------------------

ThemedSurface::ThemedSurface(Role role, QWidget* parent) : QWidget(parent), role_(role) {}

void ThemedSurface::paintEvent(QPaintEvent*) {
  const ColorScheme& s = currentTheme(this).scheme;
  QColor color = s.surface;
  if (role_ == Role::surfaceContainer) color = s.surfaceContainer;
  if (role_ == Role::outlineVariant) color = s.outlineVariant;
  QPainter(this).fillRect(rect(), color);
}

// ---- Shell ------------------------------------------------------------------------------------

HomeShell::HomeShell(UiContext& context, ScreenFactories screens, QWidget* parent)
    : QWidget(parent), context_(context), screens_(std::move(screens)) {
  // The order in this constructor matters: the buttons must exist before retranslate(), which
  // writes to all of them, and body_ and the layouts before showSetup() or buildPage() use them.
  setObjectName(QStringLiteral("homeShell"));

  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  // Holds everything except the set-up screen, so hiding this one widget clears the frame for it.
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("shellBody"));
  root_->addWidget(body_);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  appBar_ = new BrandAppBar(context_, body_);
  column->addWidget(appBar_);

  auto* middle = new QHBoxLayout();
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  column->addLayout(middle, 1);

  rail_ = new ThemedSurface(ThemedSurface::Role::surface, body_);
  rail_->setObjectName(QStringLiteral("navigationRail"));
  rail_->setFixedWidth(kRailWidth);
  auto* railColumn = new QVBoxLayout(rail_);
  railColumn->setContentsMargins(0, 8, 0, 8);
  railColumn->setSpacing(12);
  middle->addWidget(rail_);

  divider_ = new ThemedSurface(ThemedSurface::Role::outlineVariant, body_);
  divider_->setObjectName(QStringLiteral("navigationDivider"));
  divider_->setFixedWidth(1);
  middle->addWidget(divider_);

  auto* content = new QWidget(body_);
  content->setObjectName(QStringLiteral("shellContent"));
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(0);
  middle->addWidget(content, 1);

  bannerRow_ = new QWidget(content);
  bannerLayout_ = new QHBoxLayout(bannerRow_);
  bannerLayout_->setContentsMargins(16, 12, 16, 0);
  banner_ = new LoadErrorBanner(QString(), bannerRow_);
  bannerLayout_->addWidget(banner_);
  bannerRow_->hide();
  contentColumn->addWidget(bannerRow_);

  pageArea_ = new QWidget(content);
  pageArea_->setObjectName(QStringLiteral("pageArea"));
  pageLayout_ = new QVBoxLayout(pageArea_);
  pageLayout_->setContentsMargins(0, 0, 0, 0);
  pageLayout_->setSpacing(0);
  contentColumn->addWidget(pageArea_, 1);

  bottomBar_ = new ThemedSurface(ThemedSurface::Role::surfaceContainer, body_);
  bottomBar_->setObjectName(QStringLiteral("navigationBar"));
  bottomBar_->setFixedHeight(kBarHeight);
  auto* barRow = new QHBoxLayout(bottomBar_);
  barRow->setContentsMargins(0, 0, 0, 0);
  barRow->setSpacing(0);
  column->addWidget(bottomBar_);

  // Each group is exclusive, Qt's default, so it keeps one button checked at a time;
  // syncDestinations() keeps the two groups on the same tab.
  railGroup_ = new QButtonGroup(this);
  barGroup_ = new QButtonGroup(this);
  for (int i = 0; i < kHomeTabCount; ++i) {
    railItems_[i] =
        new NavDestination(i, kTabs[i].icon, NavDestination::Placement::rail, rail_);
    railItems_[i]->setObjectName(QStringLiteral("railTab%1").arg(i));
    railColumn->addWidget(railItems_[i], 0, Qt::AlignHCenter);
    railGroup_->addButton(railItems_[i], i);

    barItems_[i] = new NavDestination(i, kTabs[i].icon, NavDestination::Placement::bar, bottomBar_);
    barItems_[i]->setObjectName(QStringLiteral("barTab%1").arg(i));
    barRow->addWidget(barItems_[i], 1);
    barGroup_->addButton(barItems_[i], i);
  }
  railColumn->addStretch(1);
  // idClicked comes from clicks, not from setChecked(), so syncDestinations() can set the buttons
  // without calling selectTab() again.
  connect(railGroup_, &QButtonGroup::idClicked, this, &HomeShell::selectTab);
  connect(barGroup_, &QButtonGroup::idClicked, this, &HomeShell::selectTab);

  retranslate();
  syncDestinations();
  // resizeEvent() acts only when wide_ changes, so the first arrangement has to be applied here.
  wide_ = width() >= kWideLayoutWidth;
  applyWidth();
  if (context_.state.data().settings.setupDone) {
    buildPage();
  } else {
    showSetup();
  }
  refresh();

  // At once: the labels follow the language and the banner the load error before the pages
  // refresh.
  listener_ = std::make_unique<StateListener>(context_.state, nullptr, [this] { refresh(); },
                                              StateListener::Delivery::immediate);
}

HomeShell::~HomeShell() = default;

NavDestination* HomeShell::railDestination(int index) const {
  return index >= 0 && index < kHomeTabCount ? railItems_[index] : nullptr;
}

NavDestination* HomeShell::barDestination(int index) const {
  return index >= 0 && index < kHomeTabCount ? barItems_[index] : nullptr;
}

void HomeShell::refresh() {
  retranslate();
  // The set-up screen and the tabs take each other's place once this turn of the event loop is
  // over: an action that fails whole ("Start selling" whose record cannot be written) puts the
  // settings back and notifies again before then, and the set-up screen stays as it was, with
  // the answers typed into it.
  const bool setupDone = context_.state.data().settings.setupDone;
  // Equal values mean a mismatch: set-up is done but still showing, or not done and not showing.
  // The flag lets several notifications in one turn queue a single switch.
  if (setupDone == showingSetup_ && !switchPending_) {
    switchPending_ = true;
    // With this as the context object Qt drops the call when the shell is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // Cleared first, so a notification raised while the screens change can queue another switch.
      switchPending_ = false;
      followSetup();
    });
  }
  const auto& loadError = context_.state.loadError();
  if (loadError) banner_->setMessage(context_.qtr(*loadError));
  bannerRow_->setVisible(loadError.has_value());
  updateBottomInset();
}

void HomeShell::followSetup() {
  // Read again rather than passed from refresh(): if the setting was put back meanwhile, neither
  // branch matches and the screen stays.
  const bool setupDone = context_.state.data().settings.setupDone;
  if (!setupDone && !showingSetup_) {
    showSetup();
  } else if (setupDone && showingSetup_) {
    showShell();
  }
}

void HomeShell::retranslate() {
  for (int i = 0; i < kHomeTabCount; ++i) {
    const QString label = context_.qtr(kTabs[i].label);
    for (NavDestination* item : {railItems_[i], barItems_[i]}) {
      if (item->text() == label) continue;
      item->setText(label);
      item->setAccessibleName(label);
      // On the bar an unselected tab shows only its icon, so the tooltip carries its name.
      if (item->placement() == NavDestination::Placement::bar) item->setToolTip(label);
    }
  }
  // Runs even when no text changed, so a change of font is taken into account at the next refresh.
  fitLabels();
}

void HomeShell::fitLabels() {
  // The rail grows to the widest label (up to a limit; a longer one wraps), so that no label is
  // cut in any language.
  int widest = 0;
  // The 4 is the margin that labelRect() takes off, 2 on each side.
  for (NavDestination* item : railItems_) widest = std::max(widest, item->labelWidth() + 4);
  const int railWidth = std::clamp(widest, kRailWidth, kMaxRailWidth);
  if (rail_->width() != railWidth || rail_->minimumWidth() != railWidth) {
    rail_->setFixedWidth(railWidth);
  }
  // Follows the final rail width, because that width decides how many lines a label takes.
  for (NavDestination* item : railItems_) item->setRailSize(railWidth);
  // On the bar only the selected label shows: its destination takes the room the label needs.
  for (NavDestination* item : barItems_) {
    // Qt treats a minimum of 0 as unset and falls back to minimumSizeHint(), so the unselected
    // tabs can shrink to the icon and 8 pixels.
    item->setMinimumWidth(item->isChecked() ? item->labelWidth() + 8 : 0);
  }
}

void HomeShell::selectTab(int index) {
  // A click on the current tab keeps its page, and with it anything typed there.
  if (index == selectedTab_) {
    syncDestinations();
    return;
  }
  selectedTab_ = index;
  syncDestinations();
  // During set-up only the choice is stored; showShell() builds its page later.
  if (!showingSetup_) {
    dropPage();
    buildPage();
  }
}

void HomeShell::syncDestinations() {
  for (int i = 0; i < kHomeTabCount; ++i) {
    // An exclusive group refuses to uncheck its checked button, so the old one is released only
    // when the new one is checked.
    railItems_[i]->setChecked(i == selectedTab_);
    barItems_[i]->setChecked(i == selectedTab_);
  }
  // The bar's labels appear and disappear with the selection.
  fitLabels();
  bottomBar_->update();
}

void HomeShell::showSetup() {
  showingSetup_ = true;
  // The body's page is dropped, not just hidden, so showShell() starts with a fresh one and does
  // not add a second.
  dropPage();
  body_->hide();
  // The factory may be unset or return null; either way an empty widget takes the place, so there
  // is something to lay out.
  QWidget* screen = screens_.setup ? screens_.setup(context_, this) : nullptr;
  if (!screen) {
    screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("emptySetupScreen"));
  }
  // A factory that ignored the parent would leave a separate window, so the screen is moved under
  // the shell.
  if (screen->parentWidget() != this) screen->setParent(this);
  root_->addWidget(screen);
  screen->show();
  setup_ = screen;
  updateBottomInset();
}

void HomeShell::showShell() {
  showingSetup_ = false;
  if (setup_) {
    // Deleted later: whatever this turn of the event loop still runs may hold it.
    root_->removeWidget(setup_);
    // Out of the layout it still exists until the deferred delete, so it is hidden to keep it from
    // showing beside the body.
    setup_->hide();
    setup_->deleteLater();
    setup_ = nullptr;
  }
  body_->show();
  buildPage();
  updateBottomInset();
}

void HomeShell::buildPage() {
  // Does not remove an earlier page: the caller must have run dropPage(), or the old page stays in
  // the layout with page_ no longer pointing to it.
  const auto& factory = screens_.tabs[pageIndexForTab(selectedTab_)];
  QWidget* page = factory ? factory(context_, pageArea_) : nullptr;
  if (!page) {
    // The tab's screen is not part of this build: an empty page, nothing that pretends to work.
    page = new QWidget(pageArea_);
    page->setObjectName(QStringLiteral("emptyPage"));
  }
  if (page->parentWidget() != pageArea_) page->setParent(pageArea_);
  pageLayout_->addWidget(page);
  // setParent() hides a widget, so a page that was moved above needs an explicit show.
  page->show();
  page_ = page;
}

void HomeShell::dropPage() {
  if (!page_) return;
  // A page may be on the stack (a tab change it asked for): delete it once control is back.
  pageLayout_->removeWidget(page_);
  page_->hide();
  page_->deleteLater();
  // Cleared at once, so a second call before the deferred delete does nothing.
  page_ = nullptr;
}

void HomeShell::applyWidth() {
  rail_->setVisible(wide_);
  divider_->setVisible(wide_);
  bottomBar_->setVisible(!wide_);
  syncDestinations();
  updateBottomInset();
}

void HomeShell::updateBottomInset() {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) return;
  // Only the bottom bar takes space at the lower edge, so the inset is 0 during set-up and in the
  // wide layout.
  host->setBottomInset(!showingSetup_ && !wide_ ? kBarHeight : 0);
}

void HomeShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= kWideLayoutWidth;
  if (wide != wide_) {
    wide_ = wide;
    applyWidth();
  }
}

void HomeShell::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The overlay host may not have been found while the shell was being built; this tries again
  // once the shell is shown.
  updateBottomInset();
}

}  // namespace varnel
