/*
 * Builds the page with the customer and supplier lists and keeps it current. A state change or a
 * keystroke reaches a StateListener, whose callback runs the list's refresh: it sets the
 * translated texts, takes rows from the shop data and hands them to showRows, which puts them into
 * the model without losing the user's place. A card's menu passes an item value and a record id to
 * the list's handler, which opens a sheet or asks for confirmation. The answers come later, so
 * those callbacks hold a QPointer to the list and check it before use.
 */
#include "customers/parties_screen.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "customers/party_list_view.h"
#include "customers/party_lists.h"
#include "customers/party_sheets.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"

namespace varnel {

namespace {

constexpr int kMargin = 16;
constexpr int kHeaderGap = 10;
constexpr int kAfterHeader = 12;
constexpr int kAfterOwed = 8;
constexpr int kEmptyMargin = 24;

// Plain text format keeps a translation from being read as markup, and word wrap lets a long one
// take several lines.
QLabel* makeEmptyText(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("emptyText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(kEmptyMargin, kEmptyMargin, kEmptyMargin, kEmptyMargin);
  return label;
}

// The model's badge texts: the translated text with the amount in the store's money.
PartyListModel::BadgeText badgeTexts(UiContext& ctx) {
  // Language and currency are read when a badge is asked for, not when the model is made, so a
  // change of either shows without a new model. The context is held by reference and must outlive
  // the model.
  return [&ctx](const BalanceBadge& badge) {
    return qs(ctx.state.translate(badge.text,
                                  {{"n", formatMoney(badge.amount, ctx.state.data().settings.currency)}}));
  };
}

// Shows new rows in the view while keeping the keyboard's place (by record id) and, when
// `keepScroll`, the scroll position. Rows of the same records in the same order only repaint.
void showRows(PartyListView* view, PartyListModel* model, PartyRows all, std::vector<uint32_t> shown,
              bool keepScroll) {
  // The place is noted before setRows, because a model reset clears the view's current index.
  const QModelIndex current = view->currentIndex();
  const std::string currentId =
      current.isValid() ? current.data(PartyListModel::IdRole).toString().toStdString() : std::string();
  const int scroll = view->verticalScrollBar()->value();
  bool reset = false;
  // The slot writes to a local variable, so the connection must end before this function does. It
  // lives just for the setRows call and tells whether that call reset the model.
  const auto connection =
      QObject::connect(model, &QAbstractItemModel::modelReset, view, [&reset] { reset = true; });
  model->setRows(std::move(all), std::move(shown));
  QObject::disconnect(connection);
  // Without a reset the view still has its current index and scroll position, so there is nothing
  // to restore.
  if (!reset) return;
  // Laid out now rather than later: the scroll bar clamps a value to its range, which until then
  // still belongs to the old rows.
  view->doItemsLayout();
  if (!currentId.empty()) {
    const int row = model->rowOf(currentId);
    // NoUpdate moves the keyboard's place without selecting the row. A record that is gone or
    // filtered out has no row, and then no card is current.
    if (row >= 0) view->selectionModel()->setCurrentIndex(model->index(row), QItemSelectionModel::NoUpdate);
  }
  // Set last, because making a card current can itself scroll the view to it.
  view->verticalScrollBar()->setValue(keepScroll ? scroll : 0);
}

}  // namespace

// A label in one of the status colours, following the theme.
class ToneLabel : public QLabel {
 public:
  explicit ToneLabel(QWidget* parent) : QLabel(parent) { applyTone(); }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) applyTone();
  }

 private:
  void applyTone() {
    const QColor tone = statusColorsOf(this).warning;
    // setPalette raises another PaletteChange, which changeEvent sends back here; once the tone is
    // in place this comparison ends the round.
    if (palette().color(QPalette::WindowText) == tone) return;
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, tone);
    p.setColor(QPalette::Inactive, QPalette::WindowText, tone);
    setPalette(p);
  }
};

namespace {

QFont boldFont() {
  const Theme& theme = currentTheme();
  return themeFont(theme, theme.type.bodyLarge, 600);
}

// The colour is drawn into the icon, so the icon does not follow the theme by itself; the lists
// call this again from changeEvent.
void setIconFor(QPushButton* button, IconKind icon) {
  button->setIcon(makeIcon(icon, currentTheme(button).scheme.onPrimary, 20, {1.0, 2.0}));
  button->setIconSize(QSize(20, 20));
}

}  // namespace

// ---- Customers --------------------------------------------------------------------------------

CustomersList::CustomersList(UiContext& context, QWidget* parent)
    : QWidget(parent), ctx_(context), index_(std::make_unique<CustomerSearchIndex>()) {
  setObjectName(QStringLiteral("customersList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(kHeaderGap);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("customerSearch"));
  search_->setClearButtonEnabled(true);
  search_->addAction(makeIcon(IconKind::search,
                              currentTheme(this).scheme.onSurfaceVariant, 20, {1.0, 2.0}),
                     QLineEdit::LeadingPosition);
  header->addWidget(search_, 1);
  add_ = makeButton(QString(), ButtonStyle::filled, this);
  add_->setObjectName(QStringLiteral("addCustomer"));
  setIconFor(add_, IconKind::personAddSolid);
  header->addWidget(add_);
  column->addLayout(header);
  column->addSpacing(kAfterHeader);

  owed_ = new ToneLabel(this);
  owed_->setObjectName(QStringLiteral("owedTotal"));
  owed_->setTextFormat(Qt::PlainText);
  owed_->setWordWrap(true);
  owed_->setFont(boldFont());
  owed_->setContentsMargins(0, 0, 0, kAfterOwed);
  column->addWidget(owed_);

  empty_ = makeEmptyText(this);
  column->addWidget(empty_);
  model_ = new PartyListModel(&customerBadge, badgeTexts(ctx_), this);
  view_ = new PartyListView(this);
  view_->setObjectName(QStringLiteral("customerCards"));
  view_->setModel(model_);
  column->addWidget(view_, 1);
  // Takes up the free height while the cards are hidden, so that the empty text stays under the
  // header. Beside the view's stretch of 1 it gets nothing.
  column->addStretch(0);

  // A keystroke only filters again; a change of the data also rebuilds the index (below).
  connect(search_, &QLineEdit::textChanged, this, [this] { listener_->schedule(); });
  connect(add_, &QPushButton::clicked, this, [this] { openCustomerEditor(ctx_, this, std::string()); });
  connect(view_, &PartyListView::menuRequested, this,
          [this](const QString& id, const QPoint& at) { showMenu(id.toStdString(), at); });
  listener_ = new StateListener(ctx_.state, this, [this] {
    // A run that came from typing leaves the index as it is; one that came from the state may
    // bring changed names or balances, so the index must be rebuilt.
    if (listener_->notified()) indexStale_ = true;
    refresh();
  });
  retranslate();
  refreshNow();
}

// Defined here because the header only declares CustomerSearchIndex, and unique_ptr needs the
// complete type to delete it.
CustomersList::~CustomersList() = default;

// Defined here because the header only declares ToneLabel, so the conversion to QLabel is not
// known there.
QLabel* CustomersList::owedLine() const { return owed_; }

namespace {
// Sets texts only when they change, so that a refresh lays nothing out again for nothing.
void setLabel(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}
void setLabel(QPushButton* button, const QString& text) {
  if (button->text() != text) button->setText(text);
}
}  // namespace

void CustomersList::retranslate() {
  const QString hint = qs(ctx_.tr("Search customers"));
  // The accessible name records which hint is in place. The placeholder cannot serve for that,
  // since it may hold the shorter text.
  if (search_->accessibleName() != hint) {
    // Beside the "Add" button on narrow windows the field may be too short for the whole hint.
    setFittingPlaceholder(search_, hint, qs(ctx_.tr("Search")));
    search_->setAccessibleName(hint);
  }
  setLabel(add_, qs(ctx_.tr("Add")));
  setLabel(empty_, qs(ctx_.tr("No customers yet. Add one, or add them while selling.")));
}

// A direct call says nothing about what has changed, so the index is rebuilt in any case.
void CustomersList::refreshNow() {
  indexStale_ = true;
  refresh();
}

void CustomersList::refresh() {
  retranslate();
  const ShopData& data = ctx_.state.data();
  // The size check catches a customer added or removed before the notification has arrived: 12
  // indexed against 13 stored forces a rebuild. An edit keeps the count and depends on the flag
  // alone.
  if (indexStale_ || index_->size() != data.customers.size()) {
    index_->rebuild(data.customers);
    indexStale_ = false;
  }
  const QString query = search_->text();
  // The property holds the query of the previous refresh. Going from "an" to "ann" gives a new
  // result list, which starts at the top; a refresh under the same query keeps the scroll
  // position. On the first run the unset property reads as empty text and so matches an empty
  // field.
  const bool sameQuery = query == property("shownQuery").toString();
  setProperty("shownQuery", query);
  // The results are positions in index_->rows(), so they fit only the rows they were found in, and
  // both go to the model together.
  std::vector<uint32_t> shown = index_->find(query.toStdString());
  // Read before the vector is moved away below.
  const bool none = shown.empty();
  showRows(view_, model_, index_->rows(), std::move(shown), sameQuery);

  // What all customers owe, whatever the search shows.
  const int64_t owed = positiveBalanceTotal(data.customers);
  owed_->setVisible(owed > 0);
  if (owed > 0) {
    setLabel(owed_, qs(ctx_.tr("Customers owe you {n} in total.",
                               {{"n", formatMoney(owed, data.settings.currency)}})));
  }
  empty_->setVisible(none);
  view_->setVisible(!none);
}

void CustomersList::showMenu(const std::string& customerId, const QPoint& globalPos) {
  // A new menu is made for each call, so its labels are in the current language, and it deletes
  // itself on closing. popup() returns at once, so the actions keep their own copies of the item
  // and the id.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("customerMenu"));
  const std::pair<const char*, std::string> items[] = {
      {kMenuPay, ctx_.tr("Record payment")}, {kMenuEdit, ctx_.tr("Edit")}, {kMenuDelete, ctx_.tr("Delete")}};
  for (const auto& [value, label] : items) {
    QAction* action = menu->addAction(qs(label));
    action->setData(QString::fromLatin1(value));
    const std::string item = value;
    connect(action, &QAction::triggered, this,
            [this, item, customerId] { handleCustomerMenu(item, customerId); });
  }
  // In left-to-right layouts the point is the menu's right edge: at x 900 with a menu 160 wide, it
  // opens at 740 and ends at 900. In right-to-left layouts the point is used as it is.
  menu->popup(layoutDirection() == Qt::RightToLeft ? globalPos : globalPos - QPoint(menu->sizeHint().width(), 0));
}

// Carries out one menu item for the customer with the id. An unknown item does nothing, and
// neither does deleting a customer who is already gone.
void CustomersList::handleCustomerMenu(const std::string& item, const std::string& customerId) {
  QPointer<CustomersList> guard(this);
  if (item == kMenuEdit) {
    openCustomerEditor(ctx_, this, customerId);
  } else if (item == kMenuPay) {
    openCustomerPayment(ctx_, this, customerId, [guard] {
      // The payment sheet may call back after this list was destroyed, so the guard is tested
      // first. schedule() leaves the refresh to the listener instead of running it inside the
      // sheet's callback.
      if (guard) guard->listener_->schedule();
    });
  } else if (item == kMenuDelete) {
    auto customer = ctx_.state.data().customers.find(customerId);
    if (!customer) return;
    // The confirmation's callback takes the context through this local reference, since ctx_ could
    // only be reached through a list that may no longer exist.
    UiContext& ctx = ctx_;
    confirmAction(
        this, qs(ctx.trIn("customers", "Delete {name}?", {{"name", shortName(customer->name)}})),
        qs(ctx.tr("Their past sales stay in your history.")), qs(ctx.tr("Delete")),
        [guard, &ctx, customerId](bool confirmed) {
          if (!confirmed || !guard) return;
          // Looked up again: the answer came later, and the record may have changed or gone.
          auto current = ctx.state.data().customers.find(customerId);
          if (!current) return;
          const auto outcome = runWithErrorDisplay(guard.data(), ctx.state.translator(), ctx.log,
                                                   [&] { return ctx.state.deleteCustomer(current); });
          // An empty outcome means the deletion gave no result, so there is nothing to report
          // about saving. The guard was tested above and is not tested again here.
          if (outcome) reportUnsaved(ctx, guard.data(), *outcome);
        },
        true);
  }
}

// Renews what was derived from the old theme: the icons with their drawn-in colours and the bold
// font. The null checks cover an event that arrives while the constructor is still making the
// children.
void CustomersList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
    if (add_) setIconFor(add_, IconKind::personAddSolid);
    if (search_ && !search_->actions().isEmpty()) {
      search_->actions().first()->setIcon(makeIcon(IconKind::search,
                                                   currentTheme(this).scheme.onSurfaceVariant, 20,
                                                   {1.0, 2.0}));
    }
    if (owed_) owed_->setFont(boldFont());
  }
}

// ---- Suppliers --------------------------------------------------------------------------------

SuppliersList::SuppliersList(UiContext& context, QWidget* parent) : QWidget(parent), ctx_(context) {
  setObjectName(QStringLiteral("suppliersList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(kHeaderGap);
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("suppliersHeader"));
  header_->setTextFormat(Qt::PlainText);
  header_->setWordWrap(true);
  header_->setFont(boldFont());
  header->addWidget(header_, 1);
  add_ = makeButton(QString(), ButtonStyle::filled, this);
  add_->setObjectName(QStringLiteral("addSupplier"));
  setIconFor(add_, IconKind::addBusiness);
  header->addWidget(add_, 0, Qt::AlignVCenter);
  column->addLayout(header);
  column->addSpacing(kAfterHeader);

  empty_ = makeEmptyText(this);
  column->addWidget(empty_);
  model_ = new PartyListModel(&supplierBadge, badgeTexts(ctx_), this);
  view_ = new PartyListView(this);
  view_->setObjectName(QStringLiteral("supplierCards"));
  view_->setModel(model_);
  column->addWidget(view_, 1);
  column->addStretch(0);

  connect(add_, &QPushButton::clicked, this, [this] {
    QPointer<SuppliersList> guard(this);
    // The new supplier's id is ignored, because a refresh reads the whole list anyway. The guard
    // covers a sheet that outlives this list.
    openSupplierEditor(ctx_, this, std::string(), [guard](std::optional<std::string>) {
      if (guard) guard->listener_->schedule();
    });
  });
  connect(view_, &PartyListView::menuRequested, this,
          [this](const QString& id, const QPoint& at) { showMenu(id.toStdString(), at); });
  // There is no index to mark as stale here, so the callback need not ask what caused the run.
  listener_ = new StateListener(ctx_.state, this, [this] { refresh(); });
  refreshNow();
}

void SuppliersList::retranslate() {
  setLabel(add_, qs(ctx_.tr("Add")));
  setLabel(empty_, qs(ctx_.tr("No suppliers yet. Add one when you receive stock.")));
}

// Nothing has to be marked first, unlike in the customers' list: refresh builds the rows anew on
// each run.
void SuppliersList::refreshNow() { refresh(); }

void SuppliersList::refresh() {
  retranslate();
  const ShopData& data = ctx_.state.data();
  PartyRows rows = supplierRows(data.suppliers);
  // Both this and the size below are read before the rows are moved into showRows.
  const bool none = rows->empty();
  std::vector<uint32_t> shown(rows->size());
  // There is no search here, so the positions list every row in order: three suppliers give 0, 1,
  // 2.
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = static_cast<uint32_t>(i);
  // With no query that could change, the scroll position is kept on every refresh.
  showRows(view_, model_, std::move(rows), std::move(shown), true);
  const int64_t owed = positiveBalanceTotal(data.suppliers);
  // The header stays visible whatever is owed and changes its sentence instead: a total of 0 gives
  // the general line, a total of 300 the amount owed.
  setLabel(header_, owed < 1 ? qs(ctx_.tr("Suppliers you buy stock from."))
                            : qs(ctx_.tr("You owe suppliers {n}.",
                                         {{"n", formatMoney(owed, data.settings.currency)}})));
  empty_->setVisible(none);
  view_->setVisible(!none);
}

void SuppliersList::showMenu(const std::string& supplierId, const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("supplierMenu"));
  const std::pair<const char*, std::string> items[] = {{kMenuPay, ctx_.tr("Record payment")},
                                                       {kMenuEdit, ctx_.tr("Edit")}};
  for (const auto& [value, label] : items) {
    QAction* action = menu->addAction(qs(label));
    action->setData(QString::fromLatin1(value));
    const std::string item = value;
    connect(action, &QAction::triggered, this,
            [this, item, supplierId] { handleSupplierMenu(item, supplierId); });
  }
  // Placed as the customers' menu is, with its right edge at the point in left-to-right layouts.
  menu->popup(layoutDirection() == Qt::RightToLeft ? globalPos : globalPos - QPoint(menu->sizeHint().width(), 0));
}

void SuppliersList::handleSupplierMenu(const std::string& item, const std::string& supplierId) {
  QPointer<SuppliersList> guard(this);
  // Shared by both sheets. The editor's callback also receives an optional id, which the small
  // wrapper below drops.
  auto rebuild = [guard] {
    if (guard) guard->listener_->schedule();
  };
  if (item == kMenuEdit) {
    openSupplierEditor(ctx_, this, supplierId, [rebuild](std::optional<std::string>) { rebuild(); });
  } else if (item == kMenuPay) {
    openSupplierPayment(ctx_, this, supplierId, rebuild);
  }
}

// Renews the icon and the font as the customers' list does; the children may still be null during
// construction.
void SuppliersList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
    if (add_) setIconFor(add_, IconKind::addBusiness);
    if (header_) header_->setFont(boldFont());
  }
}

// ---- Tabs -------------------------------------------------------------------------------------

PartiesTab::PartiesTab(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  // Checking one tab unchecks the other, since both have the same parent. showTab relies on this
  // and checks just the tab it wants.
  setAutoExclusive(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // Fixed keeps the tab at its size hint, so the free width of the bar goes to the stretch after
  // the tabs.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measured in the font paintEvent draws with, plus 16 on either side: a text 70 wide gives a tab
// of 102 by 48.
QSize PartiesTab::sizeHint() const {
  const Theme& theme = currentTheme(this);
  const QFontMetrics fm(themeFont(theme, theme.type.titleSmall));
  return {fm.horizontalAdvance(text()) + 32, 48};
}

void PartiesTab::paintEvent(QPaintEvent*) {
  const Theme& theme = currentTheme(this);
  const ColorScheme& s = theme.scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || keyboardFocus_) p.fillRect(rect(), withAlpha(isChecked() ? s.primary : s.onSurface, 0.08));
  p.setFont(themeFont(theme, theme.type.titleSmall));
  p.setPen(isChecked() ? s.primary : s.onSurfaceVariant);
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (isChecked()) {
    const QFontMetrics fm(p.font());
    // The indicator is as wide as the text but at least 24, centred on the bottom edge. In a tab
    // of 102 by 48 with a text 70 wide, it starts at x 16 and covers y 45 to 48.
    const int w = std::max(24, fm.horizontalAdvance(text()));
    p.setPen(Qt::NoPen);
    p.setBrush(s.primary);
    p.drawRoundedRect(QRectF((width() - w) / 2.0, height() - 3, w, 3), 1.5, 1.5);
  }
  if (keyboardFocus_) {
    // The brush must be cleared, because a selected tab has just set it to the primary colour and
    // the ring would otherwise fill the whole tab.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(s.primary, 2));
    // Half of the 2-wide stroke falls outside its path, so an inset of 1 keeps the ring within the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

void PartiesTab::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // Only focus that came by Tab or Shift+Tab shows the ring; a mouse click gives focus without it.
  keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
}

void PartiesTab::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  keyboardFocus_ = false;
  update();
}

void PartiesTab::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  hovered_ = true;
  update();
}

void PartiesTab::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hovered_ = false;
  update();
}

// ---- Screen -----------------------------------------------------------------------------------

PartiesScreen::PartiesScreen(UiContext& context, QWidget* parent) : QWidget(parent), ctx_(context) {
  setObjectName(QStringLiteral("partiesScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* tabs = new QHBoxLayout();
  tabs->setContentsMargins(8, 0, 8, 0);
  tabs->setSpacing(0);
  customersTab_ = new PartiesTab(QString(), this);
  customersTab_->setObjectName(QStringLiteral("customersTab"));
  suppliersTab_ = new PartiesTab(QString(), this);
  suppliersTab_->setObjectName(QStringLiteral("suppliersTab"));
  tabs->addWidget(customersTab_);
  tabs->addWidget(suppliersTab_);
  tabs->addStretch(1);
  column->addLayout(tabs);

  stack_ = new QStackedWidget(this);
  // The order of adding sets the stack's indexes, customers 0 and suppliers 1, which showTab and
  // tab() count on. Both lists are made now and kept, so switching tabs loses neither the typed
  // search nor the scroll position.
  customers_ = new CustomersList(ctx_, stack_);
  suppliers_ = new SuppliersList(ctx_, stack_);
  stack_->addWidget(customers_);
  stack_->addWidget(suppliers_);
  column->addWidget(stack_, 1);

  // The stack already shows its first page, so only the tab has to be marked to match.
  customersTab_->setChecked(true);
  // setChecked does not emit clicked, so showTab can check a tab without being called again.
  connect(customersTab_, &QAbstractButton::clicked, this, [this] { showTab(0); });
  connect(suppliersTab_, &QAbstractButton::clicked, this, [this] { showTab(1); });
  // Only the tab labels are renewed here, as each list has a listener of its own.
  listener_ = new StateListener(ctx_.state, this, [this] { retranslate(); });
  retranslate();
}

int PartiesScreen::currentTab() const { return stack_->currentIndex(); }

void PartiesScreen::showTab(int index) {
  // Any index other than 1 means the customers, so showTab(7) opens tab 0.
  index = index == 1 ? 1 : 0;
  (index == 0 ? customersTab_ : suppliersTab_)->setChecked(true);
  stack_->setCurrentIndex(index);
}

void PartiesScreen::retranslate() {
  const QString customers = qs(ctx_.tr("Customers"));
  const QString suppliers = qs(ctx_.tr("Suppliers"));
  // A tab's width depends on its text, so a new label needs a new layout of the bar; an unchanged
  // one is left alone.
  if (customersTab_->text() != customers) {
    customersTab_->setText(customers);
    customersTab_->updateGeometry();
  }
  if (suppliersTab_->text() != suppliers) {
    suppliersTab_->setText(suppliers);
    suppliersTab_->updateGeometry();
  }
}

void PartiesScreen::paintEvent(QPaintEvent*) {
  // A hairline under the tab bar, across the whole width.
  QPainter p(this);
  // QRect::bottom() is the last row inside the rectangle: a tab of height 48 at the top gives 47,
  // so y is 48 and the line fills row 47. The tabs are children and paint over it, so the selected
  // tab's indicator covers the line.
  const int y = customersTab_->geometry().bottom() + 1;
  p.fillRect(QRect(0, y - 1, width(), 1), currentTheme(this).scheme.outlineVariant);
}

}  // namespace varnel
