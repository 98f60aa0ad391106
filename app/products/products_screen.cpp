/*
 * Shows the shop's catalogue as a filtered list with totals and starts the product tasks from its
 * buttons and rows. Typing, the low-stock chip, finished sheets and app-state changes all lead to
 * one listener, which runs a single function that recomputes the rows and totals from the state
 * and swaps between the list and an empty notice. The tasks work on the app state, not on the
 * widgets, so what they change comes back through that same path. Their callbacks hold a guarded
 * pointer, because a sheet or an import can outlast the screen. The listener must exist before a
 * refresh is asked for, and the widgets before the listener's first run.
 */
#include "products/products_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "products/product_list.h"
#include "products/product_rules.h"
#include "products/product_sheets.h"

namespace varnel {

namespace {

// Pixels the search field takes on a wide window; on a narrow one applyWidth() lifts this limit.
constexpr int kSearchWidthWide = 320;

}  // namespace

// The order matters: refresh() uses nearly every widget and the model, and both refresh calls go
// through listener_, so refreshNow() comes last. The width is not applied here but on the first
// show or resize.
ProductsScreen::ProductsScreen(UiContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("productsScreen"));
  const Theme& theme = currentTheme(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 0);
  column->setSpacing(8);

  toolbar_ = new QWidget(this);
  // Each control centred in its line; the search field is never squeezed below 160 pixels, and
  // takes a line of its own when the window is narrow ("fullLine").
  auto* flow = new FlowLayout(toolbar_, 8, 4, Qt::AlignLeading | Qt::AlignVCenter);
  flow->setItemMinimumWidth(160);
  search_ = new QLineEdit(toolbar_);
  search_->setObjectName(QStringLiteral("productsSearch"));
  search_->setClearButtonEnabled(true);
  search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  flow->addWidget(search_);
  // Made without text, because its label carries a count that refresh() fills in.
  lowChip_ = new ChoiceChip(QString(), false, toolbar_);
  lowChip_->setCheckable(true);
  // The 32 high pill sits in a 48 high touch area.
  lowChip_->setTouchHeight(48);
  lowChip_->setObjectName(QStringLiteral("productsLowStock"));
  flow->addWidget(lowChip_);
  addButton_ = makeButton(QString(), ButtonStyle::filled, toolbar_);
  addButton_->setObjectName(QStringLiteral("productsAdd"));
  flow->addWidget(addButton_);
  receiveButton_ = makeButton(QString(), ButtonStyle::outlined, toolbar_);
  receiveButton_->setObjectName(QStringLiteral("productsReceive"));
  flow->addWidget(receiveButton_);
  importButton_ = makeButton(QString(), ButtonStyle::outlined, toolbar_);
  importButton_->setObjectName(QStringLiteral("productsImport"));
  flow->addWidget(importButton_);
  exportButton_ = makeButton(QString(), ButtonStyle::outlined, toolbar_);
  exportButton_->setObjectName(QStringLiteral("productsExport"));
  flow->addWidget(exportButton_);
  busy_ = new QProgressBar(toolbar_);
  busy_->setObjectName(QStringLiteral("productsBusy"));
  busy_->setRange(0, 0);  // a busy indicator: the reading's length is not known
  busy_->setTextVisible(false);
  busy_->setFixedSize(120, 6);
  busy_->hide();
  flow->addWidget(busy_);
  column->addWidget(toolbar_);

  totals_ = new QLabel(this);
  totals_->setObjectName(QStringLiteral("productsTotals"));
  totals_->setTextFormat(Qt::PlainText);
  totals_->setWordWrap(true);
  totals_->setFont(themeFont(theme, theme.type.bodyMedium));
  column->addWidget(totals_);

  stack_ = new QStackedWidget(this);
  // Stretch 1 gives the list or the notice all the height that the toolbar and totals leave.
  column->addWidget(stack_, 1);

  model_ = new ProductListModel(context_.state.data().settings, context_.state.translator(), this);
  list_ = new ProductListView(stack_);
  list_->setModel(model_);
  stack_->addWidget(list_);

  empty_ = new QWidget(stack_);
  empty_->setObjectName(QStringLiteral("productsEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  // With 1 part of the spare height above and 2 below, the notice sits a little above the middle:
  // of 300 spare pixels, 100 go above it.
  emptyColumn->addStretch(1);
  emptyText_ = new QLabel(empty_);
  emptyText_->setTextFormat(Qt::PlainText);
  emptyText_->setWordWrap(true);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setFont(themeFont(theme, theme.type.bodyLarge));
  emptyColumn->addWidget(emptyText_);
  emptyColumn->addSpacing(12);
  examplesButton_ = makeButton(QString(), ButtonStyle::outlined, empty_);
  examplesButton_->setObjectName(QStringLiteral("productsExamples"));
  emptyColumn->addWidget(examplesButton_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(2);
  stack_->addWidget(empty_);

  connect(search_, &QLineEdit::textChanged, this, [this] { scheduleRefresh(); });
  connect(lowChip_, &QAbstractButton::toggled, this, [this](bool on) {
    lowStockOnly_ = on;
    scheduleRefresh();
  });
  connect(addButton_, &QPushButton::clicked, this, [this] { openEditorFor({}); });
  connect(receiveButton_, &QPushButton::clicked, this, [this] { openReceive(); });
  connect(importButton_, &QPushButton::clicked, this, [this] { startImport(); });
  connect(exportButton_, &QPushButton::clicked, this, [this] { startExport(); });
  connect(examplesButton_, &QPushButton::clicked, this, [this] { addExamples(); });
  connect(list_, &ProductListView::editRequested, this,
          [this](const QString& id) { openEditorFor(id.toStdString()); });
  connect(list_, &ProductListView::countRequested, this,
          [this](const QString& id) { openCountFor(id.toStdString()); });

  // Refreshes run through this listener, whether they come from the state, a keystroke or a
  // finished sheet, so several causes in one turn cost one recomputation.
  listener_ = new StateListener(context_.state, this, [this] { refresh(); });

  retranslate();
  applyIcons();
  refreshNow();
}

ProductsScreen::~ProductsScreen() = default;

void ProductsScreen::scheduleRefresh() { listener_->schedule(); }

void ProductsScreen::refreshNow() { listener_->runNow(); }

// Rebuilds all that depends on data. The chip's count and the totals describe the catalogue, not
// the filtered rows: with the example products, the chip on and "chips" typed, one row is shown
// while the chip still reads "Low stock (2)".
void ProductsScreen::refresh() {
  const ShopData& data = context_.state.data();
  ProductsOverview overview =
      computeProductsOverview(data, search_->text().toStdString(), lowStockOnly_);

  lowChip_->setText(qs(context_.tr("Low stock ({n})", {{"n", overview.lowStockCount}})));
  // The label's width changes with the count, as from 9 to 10, so the toolbar is told to place its
  // controls again.
  lowChip_->updateGeometry();
  totals_->setText(qs(context_.tr("{n} products", {{"n", overview.productCount}}) + " \u00B7 " +
                      context_.tr("stock value at cost {value}",
                                  {{"value", formatMoney(overview.stockValue, data.settings.currency)}})));

  // "Add example products" fills an empty catalogue only: over a real one a search that found
  // nothing must not offer to add twelve products.
  const bool catalogueEmpty = data.products.empty();
  examplesButton_->setVisible(catalogueEmpty);

  // Read before the rows are moved into the model below; afterwards overview.shown can no longer
  // be relied on.
  const bool none = overview.shown.empty();
  // A new search or filter starts at the top; a notification keeps the place in the list.
  const bool sameFilter = search_->text() == shownSearch_ && lowStockOnly_ == shownLowOnly_;
  // Stored only after the comparison above; stored earlier, each refresh would look like the same
  // filter and a new search would keep the old scroll position.
  shownSearch_ = search_->text();
  shownLowOnly_ = lowStockOnly_;
  // Taken before the model gets its new rows, which can reset the bar. At 1000, a notification
  // puts 1000 back, while a newly typed search gives 0.
  const int scroll = sameFilter ? list_->verticalScrollBar()->value() : 0;
  model_->setProducts(std::move(overview.shown));
  // Covers both an empty catalogue and a filter that matches nothing; only the examples button,
  // set above, tells them apart.
  if (none) {
    stack_->setCurrentWidget(empty_);
  } else {
    stack_->setCurrentWidget(list_);
    // Lay the rows out now, so the scroll range is there before the old position is put back.
    list_->doItemsLayout();
    // The bar limits the value to its range, so if the list has become shorter the view ends at
    // the new bottom.
    list_->verticalScrollBar()->setValue(scroll);
  }
}

// Sets the fixed texts only. The chip and the totals contain numbers and get their text in
// refresh().
void ProductsScreen::retranslate() {
  setFittingPlaceholder(search_, qs(context_.tr("Search name, SKU or barcode")),
                        qs(context_.tr("Search products")));
  addButton_->setText(qs(context_.tr("Add product")));
  receiveButton_->setText(qs(context_.tr("Receive stock")));
  importButton_->setText(qs(context_.tr("Import")));
  exportButton_->setText(qs(context_.tr("Export CSV")));
  emptyText_->setText(qs(context_.tr("No products here yet.")));
  examplesButton_->setText(qs(context_.tr("Add example products")));
  list_->setCountTooltip(qs(context_.tr("Count stock")));
}

// Icons are drawn in the colours of the current scheme, so they have to be made again when it
// changes. Can be called repeatedly.
void ProductsScreen::applyIcons() {
  const ColorScheme& s = currentTheme(this).scheme;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The field's icon is made once and only repainted here: this runs while the application is
  // restyled, and replacing the action would delete its button under the restyle.
  const QIcon searchIcon =
      makeIcon(IconKind::search, s.onSurfaceVariant, 20, {1.0, 2.0}, false, true);
  if (QAction* icon = search_->findChild<QAction*>(QStringLiteral("searchIcon"))) {
    icon->setIcon(searchIcon);
  } else {
    icon = search_->addAction(searchIcon, QLineEdit::LeadingPosition);
    icon->setObjectName(QStringLiteral("searchIcon"));
  }
  // Drawn in onPrimary because this button is filled; the outlined buttons below use primary.
  addButton_->setIcon(makeIcon(IconKind::add, s.onPrimary, 20, {1.0, 2.0}, false, true));
  // The only icon here that is given the layout direction, which is why a change of direction must
  // also lead to this method.
  receiveButton_->setIcon(makeIcon(IconKind::delivery, s.primary, 20, {1.0, 2.0}, rtl, true));
  importButton_->setIcon(makeIcon(IconKind::upload, s.primary, 20, {1.0, 2.0}, false, true));
  exportButton_->setIcon(makeIcon(IconKind::download, s.primary, 20, {1.0, 2.0}, false, true));
  examplesButton_->setIcon(makeIcon(IconKind::sparkle, s.primary, 20, {1.0, 2.0}, false, true));
}

// Switches the search field between a fixed width and a line of its own.
void ProductsScreen::applyWidth() {
  const QWidget* win = window();
  // Measures the whole window, not this widget, which may be narrower. In the tests a window 719
  // wide gets the full line and one 720 wide the fixed field.
  const bool wide = (win ? win->width() : width()) >= kWideLayoutWidth;
  const bool wasFull = search_->property("fullLine").toBool();
  // The toolbar's layout goes by this property, so it must be set before the layout is invalidated
  // below.
  search_->setProperty("fullLine", !wide);
  if (wide) {
    search_->setFixedWidth(kSearchWidthWide);
  } else {
    // setFixedWidth() sets both the minimum and the maximum, so both have to be released or the
    // field would stay at 320.
    search_->setMinimumWidth(0);
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  // Only a crossing of the limit needs a new layout: from 1280 to 1000 nothing changes here. An
  // unset property reads as false, so a first pass on a wide window skips this too.
  if (wasFull != !wide) toolbar_->layout()->invalidate();
}

void ProductsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

void ProductsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Between the last resize and being shown the screen may have come into another window, so the
  // width is checked again.
  applyWidth();
}

void ProductsScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A switch between light and dark, or of the layout direction, redraws the icons.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) {
    applyIcons();
  }
}

// Keeps the flag, the button and the busy bar in step. The disabled button stops clicks; the flag
// also stops direct calls to startImport().
void ProductsScreen::setImporting(bool on) {
  importing_ = on;
  importButton_->setEnabled(!on);
  busy_->setVisible(on);
}

// ---- Tasks ------------------------------------------------------------------------------------

void ProductsScreen::openEditorFor(const std::string& productId) {
  // Stays null for an empty id, which asks the editor for a new product; an id that is not found
  // returns instead, so it never opens as a new one.
  std::shared_ptr<Product> product;
  if (!productId.empty()) {
    product = context_.state.data().products.find(productId);
    if (!product) return;  // gone since the list was drawn
  }
  // Turns null when the screen is destroyed, so a sheet that finishes later does nothing here.
  QPointer<ProductsScreen> guard(this);
  openProductEditor(context_, this, product, [guard] {
    if (guard) guard->scheduleRefresh();
  });
}

void ProductsScreen::openCountFor(const std::string& productId) {
  std::shared_ptr<Product> product = context_.state.data().products.find(productId);
  // The row's count button leads here for untracked products too, and for them nothing opens.
  if (!product || !product->trackStock) return;
  QPointer<ProductsScreen> guard(this);
  openStockCount(context_, this, product, [guard] {
    if (guard) guard->scheduleRefresh();
  });
}

void ProductsScreen::openReceive() {
  QPointer<ProductsScreen> guard(this);
  openReceiveStock(context_, this, [guard] {
    if (guard) guard->scheduleRefresh();
  });
}

void ProductsScreen::startImport() {
  if (importing_) return;
  QPointer<ProductsScreen> guard(this);
  importProductsFromFile(context_, this, [guard](bool busy) {
    if (guard) guard->setImporting(busy);
  });
}

// Needs no callback, since an export leaves the list as it is.
void ProductsScreen::startExport() { exportProductsCsv(context_, this); }

void ProductsScreen::addExamples() {
  // Checked again because the method is public and the button's visibility is only as recent as
  // the last refresh.
  if (!context_.state.data().products.empty()) return;
  QPointer<ProductsScreen> guard(this);
  std::optional<SaveOutcome> outcome = runWithErrorDisplay(
      this, context_.state.translator(), context_.log,
      [this] { return context_.state.addExampleProducts(); });
  // Without an outcome there is nothing to report, and the guard covers a screen destroyed during
  // the call. The new rows appear through listener_, so no refresh is asked for.
  if (outcome && guard) reportUnsaved(context_, this, *outcome);
}

// The parent owns the screen; with a null parent the caller has to delete it.
QWidget* createProductsScreen(UiContext& context, QWidget* parent) {
  return new ProductsScreen(context, parent);
}

}  // namespace varnel
