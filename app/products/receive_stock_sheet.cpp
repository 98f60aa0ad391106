// The receive-stock sheet: a delivery's lines, its supplier, its invoice number and what was paid.
#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <variant>

#include "frame/bidi_text.h"
#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "io/text_util.h"
#include "ops/product_search.h"
#include "products/product_rules.h"
#include "products/product_sheets.h"

namespace varnel {

namespace {

// Gives the UTF-8 bytes of a QString, the form in which ids and typed texts are kept and handed to
// the product rules.
std::string ss(const QString& text) { return text.toStdString(); }

// One suggestion: the product's name and, under it, its cost and stock.
class SuggestionRow : public QAbstractButton {
 public:
  // The subtitle is drawn by hand and is not part of the button's text, so the accessible name
  // joins both; otherwise a screen reader would get the title alone.
  SuggestionRow(const QString& title, const QString& subtitle, QWidget* parent)
      : QAbstractButton(parent), subtitle_(subtitle) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title + QStringLiteral(", ") + subtitle);
  }
  QString subtitle() const { return subtitle_; }
  // The vertical policy is Fixed, so a layout keeps the row at 52 pixels while its width may grow
  // past 240.
  QSize sizeHint() const override { return {240, 52}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = currentTheme(this);
    const ColorScheme& s = theme.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel because the focus ring's pen is two pixels wide and centred on its path:
    // it covers pixels 0 to 2 and is not cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (underMouse() || isDown()) p.fillRect(box, withAlpha(s.onSurface, isDown() ? 0.12 : 0.06));
    if (hasFocus()) {
      p.setPen(QPen(s.primary, 2));
      p.drawRoundedRect(box, 6, 6);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute makes left and right literal. The side is already chosen from the layout
    // direction here, and without the flag Qt could mirror it a second time.
    const int align = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const QRect area = rect().adjusted(12, 4, -12, -4);
    const QFont titleFont = themeFont(theme, theme.type.bodyMedium, 600);
    const QFont subFont = themeFont(theme, theme.type.bodySmall);
    const QFontMetrics tfm(titleFont), sfm(subFont);
    p.setFont(titleFont);
    p.setPen(s.onSurface);
    // Title and subtitle each get half of the padded area. At the hinted height of 52 the area is
    // 52 - 4 - 4 = 44 pixels high, so each has 22. Text wider than the area is shortened with an
    // ellipsis.
    p.drawText(QRect(area.left(), area.top(), area.width(), area.height() / 2), align,
               isolatedRun(tfm.elidedText(text(), Qt::ElideRight, area.width()), layoutDirection()));
    p.setFont(subFont);
    p.setPen(s.onSurfaceVariant);
    p.drawText(QRect(area.left(), area.top() + area.height() / 2, area.width(), area.height() / 2),
               align, sfm.elidedText(subtitle_, Qt::ElideRight, area.width()));
  }

 private:
  QString subtitle_;
};

// Holds the draft of one delivery and keeps the sheet's widgets in step with it. Typing, scanning
// and picking change the draft lines or the supplier id; the rebuild and update methods then
// redraw from those, and submit() turns them into a submission. It is a child of the sheet's body
// and is deleted with it, so work that can outlast the sheet uses guards or local copies.
class ReceiveSheet : public QObject {
 public:
  // The currency is copied once, so all amounts in an open sheet are read and shown in the same
  // one. The listener's handler uses widgets that build() creates, so build() has to run before
  // the state next changes.
  ReceiveSheet(UiContext& context, QWidget* body)
      : QObject(body), context_(context), currency_(context.state.data().settings.currency) {
    // At once: a supplier made from here is in the list before it is chosen.
    new StateListener(context_.state, this, [this] { onDataChanged(); },
                      StateListener::Delivery::immediate);
  }

  void build(QWidget* body, const SheetContext& sheet) {
    // Stored before anything else because rebuildLines(), called at the end, asks it whether the
    // sheet has its dialog form.
    sheet_ = sheet;
    const Theme& theme = currentTheme(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* supplierLabel = new QLabel(qs(context_.tr("Supplier")), body);
    supplierLabel->setProperty("fieldLabel", true);
    column->addWidget(supplierLabel);
    auto* supplierRow = new QHBoxLayout();
    supplierRow->setSpacing(8);
    supplier_ = new QComboBox(body);
    supplier_->setObjectName(QStringLiteral("receiveSupplier"));
    supplier_->setMinimumHeight(48);
    // The outlined look of the other fields (the style sheet has no rule for choice fields).
    supplier_->setStyleSheet(
        QStringLiteral("QComboBox { border: 1px solid %1; border-radius: %2px; padding: 0px 15px;"
                       " background: transparent; color: %3; font-size: %4px; }"
                       " QComboBox:focus { border: 2px solid %5; padding: 0px 14px; }"
                       " QComboBox QAbstractItemView { background: %6; color: %3;"
                       " selection-background-color: %7; selection-color: %3; }")
            .arg(theme.scheme.outline.name())
            .arg(theme.radii.field)
            .arg(theme.scheme.onSurface.name())
            .arg(theme.type.bodyLarge.size)
            .arg(theme.scheme.primary.name(), theme.scheme.surfaceContainer.name(),
                 withAlpha(theme.scheme.primary, 0.2).name(QColor::HexArgb)));
    supplier_->setAccessibleName(supplierLabel->text());
    supplierRow->addWidget(supplier_, 1);
    newSupplier_ = new QToolButton(body);
    newSupplier_->setObjectName(QStringLiteral("receiveNewSupplier"));
    newSupplier_->setProperty("iconButton", true);
    newSupplier_->setIcon(
        makeIcon(IconKind::add, theme.scheme.onSurfaceVariant, 24, {1.0, 2.0}, false, true));
    newSupplier_->setIconSize(QSize(24, 24));
    newSupplier_->setToolTip(qs(context_.tr("New supplier")));
    newSupplier_->setAccessibleName(newSupplier_->toolTip());
    // Without the supplier editor in this build there is nothing to open.
    newSupplier_->setVisible(static_cast<bool>(context_.sheets.newSupplier));
    supplierRow->addWidget(newSupplier_);
    column->addLayout(supplierRow);
    // The activated signal comes only from the user's choice, so the setCurrentIndex in
    // refillSuppliers() does not come back here. Entry 0 is "No supplier" and gives an empty id;
    // other entries carry their supplier's id as item data.
    QObject::connect(supplier_, &QComboBox::activated, this, [this](int index) {
      supplierId_ = index <= 0 ? std::string() : ss(supplier_->itemData(index).toString());
      refillSuppliers();
      updatePaid();
    });
    QObject::connect(newSupplier_, &QToolButton::clicked, this, [this] { openNewSupplier(); });

    invoice_ = new LabeledField(qs(context_.tr("Invoice or delivery number")), body);
    invoice_->setObjectName(QStringLiteral("receiveInvoice"));
    column->addWidget(invoice_);

    search_ = new QLineEdit(body);
    search_->setObjectName(QStringLiteral("receiveSearch"));
    search_->setAccessibleName(qs(context_.tr("Scan or search a product to add")));
    setFittingPlaceholder(search_, search_->accessibleName(), qs(context_.tr("Scan or search")));
    search_->addAction(
        makeIcon(IconKind::scannerBars, theme.scheme.onSurfaceVariant, 20, {1.0, 2.0}, false, true),
        QLineEdit::LeadingPosition);
    column->addWidget(search_);
    QPointer<QLineEdit> focusTarget(search_);
    // Waits for the next turn of the event loop: while this method runs, the body has not yet been
    // returned to the sheet, so a focus request now would come too early. The guard covers a field
    // deleted before then.
    QTimer::singleShot(0, search_, [focusTarget] {
      if (focusTarget) focusTarget->setFocus(Qt::OtherFocusReason);
    });
    // textChanged also fires when the code clears the field, so each search_->clear() after an
    // added line empties and hides the suggestions too.
    QObject::connect(search_, &QLineEdit::textChanged, this, [this] { rebuildSuggestions(); });
    QObject::connect(search_, &QLineEdit::returnPressed, this, [this] { addByCode(); });

    suggestions_ = new QWidget(body);
    suggestions_->setObjectName(QStringLiteral("receiveSuggestions"));
    auto* suggestionColumn = new QVBoxLayout(suggestions_);
    suggestionColumn->setContentsMargins(0, 0, 0, 0);
    suggestionColumn->setSpacing(0);
    suggestions_->hide();
    column->addWidget(suggestions_);

    lines_ = new QWidget(body);
    lines_->setObjectName(QStringLiteral("receiveLines"));
    auto* linesColumn = new QVBoxLayout(lines_);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(8);
    column->addWidget(lines_);

    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;")
                               .arg(withAlpha(theme.scheme.outlineVariant, 1.0).name()));
    column->addWidget(divider);
    total_ = new QLabel(body);
    total_->setObjectName(QStringLiteral("receiveTotal"));
    total_->setTextFormat(Qt::PlainText);
    total_->setFont(themeFont(theme, theme.type.titleMedium, 700));
    column->addWidget(total_);

    paid_ = new MoneyField(currency_, qs(context_.tr("Paid now")), {}, body);
    paid_->setObjectName(QStringLiteral("receivePaid"));
    column->addWidget(paid_);

    // These come last because they write to widgets made above: rebuildLines() ends by setting the
    // total's text, and updatePaid() shows or hides the paid field.
    refillSuppliers();
    rebuildLines();
    updatePaid();
  }

  // Checks the draft, books it through the state, and closes the sheet only when a result comes
  // back. A refusal or an empty result leaves the sheet open with what was typed.
  void submit() {
    if (!sheet_.isOpen()) return;
    const ShopData& data = context_.state.data();
    // Looked up afresh by id. The shared pointer also keeps the supplier alive through the call
    // below, whatever happens to the list meanwhile.
    std::shared_ptr<Supplier> supplier =
        supplierId_.empty() ? nullptr : data.suppliers.find(supplierId_);
    // The paid text is passed together with whether there is a supplier, because hiding the paid
    // field does not empty it: an amount typed for a supplier that was then deselected is still in
    // it.
    std::variant<ReceiveSubmission, FieldRefusal> prepared = prepareReceiveSubmission(
        data, lines, supplier != nullptr, ss(paid_->text()), currency_);
    if (auto* refusal = std::get_if<FieldRefusal>(&prepared)) {
      showMessage(sheet_.widget(), qs(context_.tr(refusal->message, refusal->values)), true);
      return;
    }
    const ReceiveSubmission& submission = std::get<ReceiveSubmission>(prepared);
    const std::string reference(trimText(ss(invoice_->edit()->text())));
    // From here on only locals are used, as closing the sheet leads to the deletion of this object
    // and its members. The screen is held by a guarded pointer because it may go away as well.
    QPointer<QWidget> screen = screen_;
    UiContext& context = context_;
    const SheetContext sheet = sheet_;
    auto done = done_;
    std::optional<ActionResult<int64_t>> result = runWithErrorDisplay(
        sheet.widget(), context.state.translator(), context.log, [&] {
          return context.state.receiveStockAndSave(submission.lines, submission.paid, reference,
                                                   supplier);
        });
    // `this` may be gone now: the sheet is closed below and its body deleted later.
    if (result) {
      // Closed even when the save did not succeed, since the result says the receipt itself went
      // through. What follows is shown over the screen, as the sheet is on its way out.
      sheet.close();
      if (screen) {
        if (result->save.ok()) {
          showMessage(screen, qs(context.tr("Stock received.")));
        } else {
          reportUnsaved(context, screen, result->save);
        }
      }
    }
    if (done) done();
  }

  // Called before build(). The screen is where messages appear once the sheet has closed.
  void setScreen(QWidget* screen, std::function<void()> done) {
    screen_ = screen;
    done_ = std::move(done);
  }

  // The draft, in the order shown. rows_ and the index held by each row's handlers refer to
  // positions in it, so adding or erasing an entry must be followed by rebuildLines().
  std::vector<ReceiveDraftLine> lines;

 private:
  // refillSuppliers() goes first because it drops the id of a supplier that no longer exists, and
  // updatePaid() then reads that id. The lines are followed in place, not rebuilt, since a rebuild
  // would replace the field being typed in.
  void onDataChanged() {
    refillSuppliers();
    updatePaid();
    rebuildSuggestions();
    followProducts();
  }

  // The lines show their products as they are now, in place: a field being typed in keeps its
  // text and the focus.
  void followProducts() {
    const ShopData& data = context_.state.data();
    for (size_t i = 0; i < lines.size() && i < rows_.size(); ++i) {
      std::shared_ptr<Product> product = data.products.find(lines[i].productId);
      // A line whose product has gone keeps its last known name and cost.
      if (!product) continue;
      followReceiveProduct(lines[i], *product, currency_);
      if (rows_[i].name) rows_[i].name->setText(context_.qisolated(lines[i].productName));
      // Written only when it differs, as setText moves the cursor to the end. setText does not
      // emit textEdited, so this is not taken for a cost typed by the user.
      if (rows_[i].cost && rows_[i].cost->text() != qs(lines[i].costText)) {
        rows_[i].cost->setText(qs(lines[i].costText));
      }
    }
    updateTotal();
  }

  // Rebuilds the choices and selects the one matching supplierId_. With suppliers A and B and B
  // chosen, the entries are 0 "No supplier", 1 A and 2 B, and the index becomes 2. With no
  // supplier chosen the index is -1, so no entry is current.
  void refillSuppliers() {
    const ShopData& data = context_.state.data();
    if (!supplierId_.empty() && !data.suppliers.contains(supplierId_)) supplierId_.clear();
    QSignalBlocker block(supplier_);
    supplier_->clear();
    supplier_->setPlaceholderText(QString());
    supplier_->addItem(qs(context_.tr("No supplier")), QString());
    int chosen = -1;
    for (const auto& s : data.suppliers) {
      supplier_->addItem(context_.qisolated(s->name), qs(s->id));
      if (s->id == supplierId_) chosen = supplier_->count() - 1;
    }
    supplier_->setCurrentIndex(chosen);
  }

  // The paid field is shown only with a supplier, whose name its note gives as the one the unpaid
  // rest is owed to.
  void updatePaid() {
    std::shared_ptr<Supplier> supplier =
        supplierId_.empty() ? nullptr : context_.state.data().suppliers.find(supplierId_);
    paid_->setVisible(supplier != nullptr);
    if (supplier) {
      paid_->setNote(qs(context_.tr("The rest is added to what you owe {name}", {{"name", supplier->name}})));
    }
  }

  void openNewSupplier() {
    if (!context_.sheets.newSupplier) return;
    // The editor calls back later, when this sheet may already be closed; the guard then makes the
    // callback do nothing.
    QPointer<ReceiveSheet> guard(this);
    context_.sheets.newSupplier(context_, sheet_.widget(), [guard](const std::string& id) {
      if (!guard) return;
      // Set before the refill, which selects the entry with this id, or clears the id if the list
      // has no such supplier.
      guard->supplierId_ = id;
      guard->refillSuppliers();
      guard->updatePaid();
    });
  }

  void rebuildSuggestions() {
    auto* column = static_cast<QVBoxLayout*>(suggestions_->layout());
    // takeAt hands over the layout item but not its widget, so both are disposed of. The widget
    // goes through deleteLater because this can run inside a row's own click: the click clears the
    // search, which leads back here while that row is still sending its signal.
    while (QLayoutItem* item = column->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    shownIds_.clear();
    const std::string text = ss(search_->text());
    if (isBlankText(text)) {
      suggestions_->hide();
      return;
    }
    for (const auto& product :
         searchProducts(context_.state.data(), text, kReceiveSuggestionsLimit)) {
      const QString sub = qs(context_.tr("Cost {n} \u00B7 stock {n2}",
                                         {{"n", formatMoney(product->cost, currency_)},
                                          {"n2", formatQty(product->stock)}}));
      auto* row = new SuggestionRow(qs(product->name), sub, suggestions_);
      // The handler holds the id and not the product, so a click finds the product as it is then.
      const std::string id = product->id;
      QObject::connect(row, &QAbstractButton::clicked, this, [this, id] {
        addLine(id);
        search_->clear();
      });
      column->addWidget(row);
      shownIds_.push_back(id);
    }
    suggestions_->setVisible(!shownIds_.empty());
  }

  // Return adds the product whose code matches the text; failing that, the suggestion if exactly
  // one is shown. With two or more suggestions, or none, nothing is added and the text stays.
  // After a hit the field is emptied, ready for the next scan.
  void addByCode() {
    const ShopData& data = context_.state.data();
    std::shared_ptr<Product> found = findProductByCode(data, ss(search_->text()));
    if (!found && shownIds_.size() == 1) found = data.products.find(shownIds_.front());
    if (!found) return;
    addLine(found->id);
    search_->clear();
  }

  // The product may have been removed since its suggestion was made; then no line is added.
  void addLine(const std::string& id) {
    std::shared_ptr<Product> product = context_.state.data().products.find(id);
    if (!product) return;
    lines.push_back(newReceiveLine(*product, currency_));
    rebuildLines();
  }

  // Recreates all rows from the draft after a line is added or removed. It is not used for typing
  // or state changes, because it would take the focus and cursor away.
  void rebuildLines() {
    auto* column = static_cast<QVBoxLayout*>(lines_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
      // Deferred because the remove button that was clicked sits inside one of these rows and is
      // still emitting its signal.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    rows_.clear();
    const Theme& theme = currentTheme(lines_);
    const bool wide = sheet_.dialogForm();
    if (!lines.empty()) {
      auto* header = new QWidget(lines_);
      auto* row = new QHBoxLayout(header);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      // The header repeats the proportions of the rows below: 3 for the name, 1 for each field,
      // then 48 pixels over the remove button. If 500 pixels are shared out, the name gets 300 and
      // the fields 100 each. A change to one side needs the same change on the other.
      if (wide) row->addStretch(3);
      for (const char* key : {"Qty", "Unit cost"}) {
        auto* label = new QLabel(qs(context_.tr(key)), header);
        label->setProperty("fieldLabel", true);
        row->addWidget(label, 1);
      }
      row->addSpacing(48);
      column->addWidget(header);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      const ReceiveDraftLine& line = lines[i];
      auto* rowWidget = new QWidget(lines_);
      rowWidget->setObjectName(QStringLiteral("receiveLine"));
      auto* row = new QHBoxLayout();
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      auto* name = new QLabel(context_.qisolated(line.productName), rowWidget);
      name->setTextFormat(Qt::PlainText);
      name->setWordWrap(true);
      name->setFont(themeFont(theme, theme.type.bodyMedium, 600));
      if (wide) {
        auto* only = new QVBoxLayout(rowWidget);
        only->setContentsMargins(0, 0, 0, 0);
        only->addLayout(row);
        // Ignored makes the layout disregard the label's own width, so the stretch factors alone
        // set the columns and a long name cannot push the fields out of line with the header. The
        // two fields do the same.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 3);
      } else {
        // On a narrow page the name stands above its fields, which then get the whole width.
        auto* stacked = new QVBoxLayout(rowWidget);
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->setSpacing(4);
        stacked->addWidget(name);
        stacked->addLayout(row);
      }
      auto* qty = new QLineEdit(qs(line.qtyText), rowWidget);
      qty->setObjectName(QStringLiteral("receiveQty"));
      qty->setAccessibleName(qs(context_.tr("Qty")));
      qty->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      qty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      row->addWidget(qty, 1);
      auto* cost = new QLineEdit(qs(line.costText), rowWidget);
      cost->setObjectName(QStringLiteral("receiveCost"));
      cost->setAccessibleName(qs(context_.tr("Unit cost")));
      cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      cost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      row->addWidget(cost, 1);
      auto* remove = new QToolButton(rowWidget);
      remove->setObjectName(QStringLiteral("receiveRemove"));
      remove->setProperty("iconButton", true);
      remove->setIcon(
          makeIcon(IconKind::remove, theme.scheme.onSurfaceVariant, 20, {1.0, 2.0}, false, true));
      remove->setToolTip(qs(context_.tr("Remove")));
      remove->setAccessibleName(remove->toolTip());
      row->addWidget(remove);
      // The position is captured by value and stays right because each add or removal rebuilds the
      // rows. The bounds check covers an old row that is still waiting for its deletion.
      QObject::connect(qty, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (i < lines.size()) setReceiveQtyText(lines[i], ss(text));
        updateTotal();
      });
      QObject::connect(cost, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (i < lines.size()) setReceiveCostText(lines[i], ss(text), currency_);
        updateTotal();
      });
      // Removing a line moves the later ones up: with three lines, removing the first turns
      // position 1 into 0. The rebuild gives the remaining rows handlers with their new positions.
      QObject::connect(remove, &QToolButton::clicked, this, [this, i] {
        if (i < lines.size()) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        rebuildLines();
      });
      column->addWidget(rowWidget);
      rows_.push_back({name, cost});
    }
    lines_->setVisible(!lines.empty());
    updateTotal();
  }

  // Computed anew from the whole draft each time, so it cannot drift from the lines after edits
  // and removals.
  void updateTotal() {
    total_->setText(qs(context_.tr("Total cost: {n}",
                                   {{"n", formatMoney(receiveDraftTotal(lines), currency_)}})));
  }

  UiContext& context_;
  Currency currency_;
  SheetContext sheet_;
  QPointer<QWidget> screen_;
  std::function<void()> done_;
  // Empty means no supplier. The id is kept, not the supplier itself, so each use finds the
  // current record.
  std::string supplierId_;
  // The ids of the suggestions on show, in their order; addByCode() reads it to tell whether there
  // is just one.
  std::vector<std::string> shownIds_;
  // Guarded pointers, which turn null by themselves if a row's widgets are deleted;
  // followProducts() tests them before use.
  struct LineRow {
    QPointer<QLabel> name;
    QPointer<QLineEdit> cost;
  };
  std::vector<LineRow> rows_;  // the widgets of `lines`, in their order
  QComboBox* supplier_ = nullptr;
  QToolButton* newSupplier_ = nullptr;
  LabeledField* invoice_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* suggestions_ = nullptr;
  QWidget* lines_ = nullptr;
  QLabel* total_ = nullptr;
  MoneyField* paid_ = nullptr;
};

}  // namespace

// Opens the sheet from two separate builders, one for the body and one for its button. They share
// a heap-held guarded pointer: the body builder fills it, and the button reads it when clicked.
void openReceiveStock(UiContext& context, QWidget* screen, std::function<void()> done) {
  auto sheetObject = std::make_shared<QPointer<ReceiveSheet>>();
  QPointer<QWidget> screenGuard(screen);
  SheetSpec spec;
  spec.title = qs(context.tr("Receive stock"));
  spec.maxWidth = 640;
  spec.body = [&context, sheetObject, screenGuard, done](const SheetContext& sheet) -> QWidget* {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("receiveStock"));
    // Owned by the body, so the state object lives exactly as long as the widgets it drives.
    auto* receive = new ReceiveSheet(context, body);
    receive->setObjectName(QStringLiteral("receiveSheetState"));
    receive->setScreen(screenGuard, done);
    receive->build(body, sheet);
    *sheetObject = receive;
    return body;
  };
  // The pointer is read at the click and not here, so it does not matter which builder runs first.
  // Once the body is deleted it is null and a click does nothing.
  spec.actions = [&context, sheetObject](const SheetContext&) {
    auto* add = makeButton(qs(context.tr("Add to stock")), ButtonStyle::filled);
    add->setObjectName(QStringLiteral("receiveSubmit"));
    QObject::connect(add, &QPushButton::clicked, add, [sheetObject] {
      if (*sheetObject) (*sheetObject)->submit();
    });
    return std::vector<QWidget*>{add};
  };
  showAdaptiveSheet(screen, std::move(spec));
}

}  // namespace varnel
