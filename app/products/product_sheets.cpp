// The product editor and the stock-count sheet.
#include "products/product_sheets.h"

#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <any>
#include <exception>
#include <variant>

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

namespace varnel {

namespace {

// The result is UTF-8, so names in any script reach the rules unchanged.
std::string ss(const QString& text) { return text.toStdString(); }

// In Qt's device-independent pixels; works alongside the limit of five visible items.
constexpr int kCategoryPopupHeight = 200;

// Gives the edit the keyboard focus once the sheet is on screen.
void focusSoon(QWidget* widget) {
  // The sheet's body is still being built when this is called, so the focus is asked for on a
  // later pass of the event loop. The widget is also the timer's context object: if it is
  // destroyed first, the call is dropped.
  QPointer<QWidget> guard(widget);
  QTimer::singleShot(0, widget, [guard] {
    if (guard) guard->setFocus(Qt::OtherFocusReason);
  });
}

// Moves both widgets into a new row that shares the width equally and returns the row; the caller
// still has to add it to a layout. Aligning to the top keeps the two inputs level when just one of
// them has a note below it. Hiding the row hides both fields, which the editor uses for the stock
// figures.
QWidget* sideBySide(QWidget* parent, QWidget* first, QWidget* second) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  first->setParent(row);
  second->setParent(row);
  layout->addWidget(first, 1, Qt::AlignTop);
  layout->addWidget(second, 1, Qt::AlignTop);
  return row;
}

// Opens the category suggestions when the user brings the focus to the field (a click, Tab or
// Shift+Tab), all of them for an empty field. A focus that merely comes back opens nothing: from
// the list as it closes, from a sheet or confirmation stacked over the editor, or when the window
// is activated again. Reopening there would catch the next click outside the list, so that Save
// and the close button would only close the list.
class CompleterOnFocus : public QObject {
 public:
  // Being a child of the edit, the filter is deleted with it, so the caller can create it and keep
  // no pointer.
  CompleterOnFocus(QLineEdit* edit, QCompleter* completer) : QObject(edit), edit_(edit), completer_(completer) {
    edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit_ && event->type() == QEvent::FocusIn && completer_) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // These are the reasons Qt gives for a click, Tab and Shift+Tab. A closing popup, a
      // reactivated window or a call from code reports another reason and is passed over.
      if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
          reason == Qt::BacktabFocusReason) {
        // The popup is opened after the focus event has been dealt with, not from inside it. By
        // then the edit or the completer may be gone, so both are held by guarded pointers.
        QPointer<QCompleter> c(completer_);
        QPointer<QLineEdit> e(edit_);
        QTimer::singleShot(0, this, [c, e] {
          // Checked again because things can change before the timer fires: the focus may have
          // moved on, or typing may have opened the list already.
          if (!c || !e || !e->hasFocus() || c->popup()->isVisible()) return;
          // The prefix may be left over from earlier typing, so it is set to the present text. An
          // empty prefix matches each category, which is how an empty field offers the full list.
          c->setCompletionPrefix(e->text());
          if (c->completionCount() > 0) c->complete();
        });
      }
    }
    // The event is watched, not consumed: the edit must still receive it to show its cursor and
    // take the keys.
    return QObject::eventFilter(watched, event);
  }

 private:
  // A plain pointer is enough here, since the edit is this object's parent and deletes it.
  QLineEdit* edit_;
  QPointer<QCompleter> completer_;
};

}  // namespace

// ---- Product editor ---------------------------------------------------------------------------

namespace {

// The widgets belong to the sheet's body, while this struct is shared by handlers that can outlive
// it. Guarded pointers turn null when the body is destroyed, so a handler can test one field,
// usually the name, to learn whether the editor still exists.
struct EditorFields {
  QPointer<LabeledField> name;
  QPointer<MoneyField> price;
  QPointer<MoneyField> cost;
  QPointer<LabeledField> barcode;
  QPointer<LabeledField> sku;
  QPointer<LabeledField> category;
  QPointer<LabeledField> unit;
  QPointer<LabeledField> taxRate;
  QPointer<SwitchRow> track;
  QPointer<QWidget> stockRow;
  QPointer<LabeledField> stock;
  QPointer<LabeledField> lowStock;
};

// Expects every field to exist, so callers must run it after the body is built and while it is
// alive. The opening texts and the texts at saving both come through here, read back from the
// widgets, so a field the user left alone compares equal to itself.
ProductFormTexts readTexts(const EditorFields& f) {
  ProductFormTexts t;
  t.name = ss(f.name->edit()->text());
  t.price = ss(f.price->text());
  t.cost = ss(f.cost->text());
  t.barcode = ss(f.barcode->edit()->text());
  t.sku = ss(f.sku->edit()->text());
  t.category = ss(f.category->edit()->text());
  t.unit = ss(f.unit->edit()->text());
  t.taxRate = ss(f.taxRate->edit()->text());
  t.stock = ss(f.stock->edit()->text());
  t.lowStock = ss(f.lowStock->edit()->text());
  t.trackStock = f.track->toggle()->isChecked();
  return t;
}

// Shows the product as it is now in every field the user has left as it opened (an import, a sale
// or a count changed the product meanwhile), and takes that as the field's opening text, so that
// the sheet shows what a save keeps. What the user typed stays.
void followStoredProduct(const EditorFields& f, ProductFormTexts& opened, const ProductFormTexts& now) {
  // Pairs each input with the text it shows, so that one loop applies the same rule to all of
  // them. A text field added to the form needs a row here, or it would go on showing its old value
  // after a change elsewhere.
  const std::pair<QLineEdit*, std::string ProductFormTexts::*> texts[] = {
      {f.name->edit(), &ProductFormTexts::name},       {f.price->lineEdit(), &ProductFormTexts::price},
      {f.cost->lineEdit(), &ProductFormTexts::cost},   {f.barcode->edit(), &ProductFormTexts::barcode},
      {f.sku->edit(), &ProductFormTexts::sku},         {f.category->edit(), &ProductFormTexts::category},
      {f.unit->edit(), &ProductFormTexts::unit},       {f.taxRate->edit(), &ProductFormTexts::taxRate},
      {f.stock->edit(), &ProductFormTexts::stock},     {f.lowStock->edit(), &ProductFormTexts::lowStock},
  };
  for (const auto& [edit, member] : texts) {
    // Skips a field the user has changed, and one whose stored text has not moved; setting a text
    // again would needlessly throw the cursor to the end. Say the price opened as "1.95" and is
    // now "2.10": an untouched field goes to "2.10", while a typed "1.99" stays and still counts
    // as an edit.
    if (ss(edit->text()) != opened.*member || opened.*member == now.*member) continue;
    edit->setText(qs(now.*member));
    // The opening text has to move together with the field. Left behind, it would make the new
    // value look typed by the user, and the next change from elsewhere would no longer be
    // followed.
    opened.*member = now.*member;
  }
  // The same rule for the switch. Setting it emits toggled, so the stock row is shown or hidden
  // along with it.
  if (f.track->toggle()->isChecked() == opened.trackStock && opened.trackStock != now.trackStock) {
    f.track->toggle()->setChecked(now.trackStock);
    opened.trackStock = now.trackStock;
  }
}

}  // namespace

// A null product opens the editor for a new one. The sheet is described by two builders, one for
// the fields and one for the buttons, which work together through shared objects: the first fills
// in the fields and their opening texts, and the save handler reads them later. The context is
// captured by reference and must outlive the sheet. The callback runs after a completed save or
// delete, when the product to delete is already gone, and after a failed save.
void openProductEditor(UiContext& context, QWidget* screen, std::shared_ptr<Product> product,
                       std::function<void()> done) {
  AppState& state = context.state;
  const bool isNew = product == nullptr;
  // A copy, so that the texts are read back in the same currency they were written in, even if the
  // settings change while the sheet is open.
  const Currency currency = state.data().settings.currency;
  // The working product: a fresh one, or a copy of the stored one that reaches the catalogue only
  // when the save is accepted.
  auto working = std::make_shared<Product>(isNew ? Product(std::string(), 0) : copyProduct(*product));
  // The handlers find the product by this id each time they need it, because the stored one can be
  // changed or removed while the editor is open.
  const std::string productId = working->id;
  const std::string storedName = isNew ? std::string() : product->name;
  // What the fields show when the editor opens: a save takes only the fields that differ from it.
  auto opened = std::make_shared<ProductFormTexts>();
  auto fields = std::make_shared<EditorFields>();
  // What could not be saved is reported after the sheet has closed, so it is shown on the screen
  // behind it, which may itself be gone by then.
  QPointer<QWidget> screenGuard(screen);

  SheetSpec spec;
  spec.title = qs(isNew ? context.tr("New product") : context.tr("Edit product"));
  spec.maxWidth = 600;
  spec.body = [&context, working, opened, fields, isNew, currency](const SheetContext&) -> QWidget* {
    const Settings& settings = context.state.data().settings;
    const ProductFormTexts texts = productFormTextsFor(*working, isNew, currency);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("productEditor"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    fields->name = new LabeledField(qs(context.tr("Product name *")), body);
    fields->name->setObjectName(QStringLiteral("editorName"));
    fields->name->edit()->setText(qs(texts.name));
    column->addWidget(fields->name);
    // An existing product opens without taking the focus, since the user may want any of its
    // fields.
    if (isNew) focusSoon(fields->name->edit());

    // Created without a parent: sideBySide gives both fields one when it puts them in their row.
    fields->price = new MoneyField(currency, qs(context.tr("Selling price *")));
    fields->price->setObjectName(QStringLiteral("editorPrice"));
    fields->price->setText(qs(texts.price));
    fields->cost = new MoneyField(currency, qs(context.tr("Cost price")));
    fields->cost->setObjectName(QStringLiteral("editorCost"));
    fields->cost->setText(qs(texts.cost));
    column->addWidget(sideBySide(body, fields->price, fields->cost));

    fields->barcode = new LabeledField(qs(context.tr("Barcode")));
    fields->barcode->setObjectName(QStringLiteral("editorBarcode"));
    fields->barcode->edit()->setText(qs(texts.barcode));
    fields->barcode->edit()->addAction(
        makeIcon(IconKind::barcode, currentTheme(body).scheme.onSurfaceVariant, 20, {1.0, 2.0},
                 false, true),
        QLineEdit::LeadingPosition);
    fields->sku = new LabeledField(qs(context.tr("SKU / code")));
    fields->sku->setObjectName(QStringLiteral("editorSku"));
    fields->sku->edit()->setText(qs(texts.sku));
    column->addWidget(sideBySide(body, fields->barcode, fields->sku));

    fields->category = new LabeledField(qs(context.tr("Category")));
    fields->category->setObjectName(QStringLiteral("editorCategory"));
    fields->category->edit()->setText(qs(texts.category));
    // Collected once, when the sheet opens; a category that appears later is not offered until the
    // editor is opened again.
    QStringList categories;
    for (const std::string& c : listCategories(context.state.data())) categories << qs(c);
    auto* completer = new QCompleter(new QStringListModel(categories), fields->category->edit());
    // The model was created without an owner; as a child of the completer it is deleted together
    // with it.
    completer->model()->setParent(completer);
    completer->setObjectName(QStringLiteral("editorCategoryCompleter"));
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name, so "veg" also finds "Fresh vegetables". The field still takes
    // a category that is not in the list.
    completer->setFilterMode(Qt::MatchContains);
    // Tells Qt to make no assumption about the order of the list. Declared as sorted, it could be
    // searched by halving, and matches would be missed if the order differed from the one Qt
    // expects.
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(5);
    completer->popup()->setMaximumHeight(kCategoryPopupHeight);
    fields->category->edit()->setCompleter(completer);
    new CompleterOnFocus(fields->category->edit(), completer);
    fields->unit = new LabeledField(qs(context.tr("Unit")));
    fields->unit->setObjectName(QStringLiteral("editorUnit"));
    fields->unit->edit()->setText(qs(texts.unit));
    fields->unit->setNote(qs(context.tr("pc, kg, L, box...")));
    column->addWidget(sideBySide(body, fields->category, fields->unit));

    fields->taxRate = new LabeledField(qs(context.tr("Tax rate %")), body);
    fields->taxRate->setObjectName(QStringLiteral("editorTaxRate"));
    fields->taxRate->edit()->setText(qs(texts.taxRate));
    // A hint for on-screen keyboards, not a check: letters can still be typed or pasted, and
    // readProductForm decides what is accepted.
    fields->taxRate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields->taxRate->setNote(qs(context.tr("Leave empty to use the store rate ({n}%)",
                                           {{"n", formatQty(settings.defaultTaxRate)}})));
    column->addWidget(fields->taxRate);

    fields->track = new SwitchRow(qs(context.tr("Track stock")), texts.trackStock, body);
    fields->track->setObjectName(QStringLiteral("editorTrackStock"));
    column->addWidget(fields->track);

    fields->stock = new LabeledField(
        qs(isNew ? context.tr("Opening stock") : context.tr("Stock (use Count stock to change)")));
    fields->stock->setObjectName(QStringLiteral("editorStock"));
    fields->stock->edit()->setText(qs(texts.stock));
    fields->stock->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // For an existing product the stock is shown but cannot be typed; it changes through the stock
    // count. Being disabled is not the only bar, as reading the form leaves that stock alone too.
    fields->stock->setEnabled(isNew);
    fields->lowStock = new LabeledField(qs(context.tr("Low stock alert at")));
    fields->lowStock->setObjectName(QStringLiteral("editorLowStock"));
    fields->lowStock->edit()->setText(qs(texts.lowStock));
    fields->lowStock->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields->lowStock->setNote(qs(context.tr("Empty = store default ({n})",
                                            {{"n", formatQty(settings.lowStockDefault)}})));
    fields->stockRow = sideBySide(body, fields->stock, fields->lowStock);
    // The toggled signal fires on a change, not for the starting state, so the first visibility
    // has to be set by hand.
    fields->stockRow->setVisible(texts.trackStock);
    column->addWidget(fields->stockRow);
    // The stock fields keep their texts while hidden; the opening stock is read either way.
    QObject::connect(fields->track->toggle(), &QAbstractButton::toggled, body,
                     [fields](bool on) {
                       if (fields->stockRow) fields->stockRow->setVisible(on);
                     });
    *opened = readTexts(*fields);
    // A new product has nothing in the catalogue to follow yet.
    if (!isNew) {
      new StateListener(context.state, body, [&context, fields, opened, currency, id = working->id] {
        std::shared_ptr<Product> now = context.state.data().products.find(id);
        // If the product was deleted meanwhile, the fields keep their texts and saving reports
        // that it is gone. The field pointers are tested because the change may arrive while the
        // body is being torn down.
        if (!now || !fields->name || !fields->track) return;
        followStoredProduct(*fields, *opened, productFormTextsFor(*now, false, currency));
      });
    }
    return body;
  };

  spec.actions = [&context, working, opened, isNew, currency, fields, productId, storedName,
                  screenGuard, done](const SheetContext& sheet) {
    std::vector<QWidget*> actions;
    if (!isNew) {
      auto* del = makeButton(qs(context.tr("Delete")), ButtonStyle::text);
      del->setObjectName(QStringLiteral("editorDelete"));
      del->setIcon(makeIcon(IconKind::trashSquare, statusColorsOf(del).negative, 20, {1.0, 2.0},
                            false, true));
      del->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                             .arg(statusColorsOf(del).negative.name()));
      QObject::connect(del, &QPushButton::clicked, del, [&context, sheet, productId, storedName,
                                                         screenGuard, done] {
        // The answer comes later through the callback, so what it needs is captured by value.
        confirmAction(
            sheet.widget(), qs(context.trIn("products", "Delete {name}?", {{"name", storedName}})),
            qs(context.tr("Products that were sold are hidden instead of deleted, so old receipts "
                          "stay complete.")),
            qs(context.tr("Delete")),
            [&context, sheet, productId, screenGuard, done](bool confirmed) {
              // The editor may have been closed while the question was open; a confirmation must
              // not act for a sheet that is gone.
              if (!confirmed || !sheet.isOpen()) return;
              std::shared_ptr<Product> stored = context.state.data().products.find(productId);
              // Someone else has already removed it, which is what the user asked for, so this
              // ends like a successful delete, without a message.
              if (!stored) {
                sheet.close();
                if (done) done();
                return;
              }
              SaveOutcome outcome;
              try {
                outcome = context.state.deleteProduct(stored);
              } catch (...) {
                // Loading older sales failed: nothing was changed, the editor stays open.
                displayFailure(sheet.widget(), context.state.translator(), context.log,
                               std::current_exception());
                return;
              }
              // Closed before reporting, so that the message does not appear on a sheet that is
              // about to vanish.
              sheet.close();
              reportUnsaved(context, screenGuard, outcome);
              if (done) done();
            },
            true);
      });
      actions.push_back(del);
    }
    auto* save = makeButton(qs(context.tr("Save product")), ButtonStyle::filled);
    save->setObjectName(QStringLiteral("editorSave"));
    QObject::connect(save, &QPushButton::clicked, save, [&context, sheet, working, opened, isNew,
                                                         currency, fields, screenGuard, done] {
      // A click can still arrive after the sheet has closed, for example a quick second one; it
      // must not save again.
      if (!sheet.isOpen() || !fields->name) return;
      // Taken once, so that the texts that are checked and the texts compared with the opening
      // ones are the same.
      const ProductFormTexts typed = readTexts(*fields);
      // Read against the working copy, which is not changed here; a refused form can be corrected
      // and saved again from the same start.
      std::variant<Product, FieldRefusal> read = readProductForm(typed, *working, isNew, currency);
      if (auto* refusal = std::get_if<FieldRefusal>(&read)) {
        showMessage(sheet.widget(), qs(context.tr(refusal->message, refusal->values)), true);
        return;
      }
      Product values = std::move(std::get<Product>(read));
      if (!isNew) {
        // For example, the editor opened at price 195, an import made it 210, and the user edited
        // just the name. The form may still describe the old product, so the result must be built
        // on the stored one: the new name with price 210.
        std::shared_ptr<Product> stored = context.state.data().products.find(values.id);
        if (!stored) {
          // Deleted elsewhere meanwhile: saving would bring it back.
          showMessage(sheet.widget(),
                      qs(context.tr(kLineProductGone, {{"name", values.name}})), true);
          return;
        }
        // An import or a sale may have changed the product since the editor opened: what the
        // user did not touch keeps its value of now, the stock above all.
        values = applyEditedFields(*stored, values, *opened, typed);
      }
      // Gives no outcome when the save throws, after the error display has dealt with the
      // exception.
      std::optional<SaveOutcome> outcome = runWithErrorDisplay(
          sheet.widget(), context.state.translator(), context.log,
          [&] { return context.state.saveProduct(values); });
      // The sheet stays open here with the typed texts, so the user can try again; the caller is
      // told all the same.
      if (!outcome) {
        if (done) done();
        return;
      }
      // An outcome means that the save went through in the running program, even if writing it out
      // did not. The sheet can close, and any such problem is reported on the screen behind it.
      sheet.close();
      reportUnsaved(context, screenGuard, *outcome);
      if (done) done();
    });
    actions.push_back(save);
    return actions;
  };

  showAdaptiveSheet(screen, std::move(spec));
}

// ---- Stock count ------------------------------------------------------------------------------

void openStockCount(UiContext& context, QWidget* screen, std::shared_ptr<Product> product,
                    std::function<void()> done) {
  // Without a product nothing opens, and the callback is not run.
  if (!product) return;
  const std::string productId = product->id;
  const std::string productName = product->name;
  // Two layers with separate jobs: the shared pointer lets the button handlers see a field that
  // the body builder fills in later, and the guarded pointer inside turns null once that field is
  // destroyed.
  auto counted = std::make_shared<QPointer<LabeledField>>();
  auto reason = std::make_shared<QPointer<LabeledField>>();
  QPointer<QWidget> screenGuard(screen);

  SheetSpec spec;
  spec.title = qs(context.tr("Count stock: {name}", {{"name", product->name}}));
  spec.maxWidth = 400;
  spec.body = [&context, product, productId, counted, reason](const SheetContext&) -> QWidget* {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("stockCount"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* count = new LabeledField(QString(), body);
    count->setObjectName(QStringLiteral("countQuantity"));
    count->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The label and the note say what is stored now: a sale or an import while the sheet is open
    // moves the stock. The counted figure follows it too until the user types one, so that saving
    // an untouched sheet records no move back to a stock that has gone.
    auto typed = std::make_shared<bool>(false);
    // Used for the first fill and again on each change of state. With 30 in stock when the sheet
    // opens and a sale that leaves 28, an untouched field goes to 28. If the user had typed 25,
    // the field keeps 25 and the note alone changes to 28.
    auto follow = [&context, count, typed](const Product& now) {
      count->setLabel(qs(context.tr("Counted quantity ({unit})", {{"unit", now.unit}})));
      count->setNote(qs(context.tr("Currently {n}", {{"n", formatQty(now.stock)}})));
      if (!*typed) count->edit()->setText(qs(formatQty(now.stock)));
    };
    follow(*product);
    // Qt emits textEdited for the user's own changes and not for setText, so the updates above do
    // not mark the field as typed. With textChanged the very first fill after this connection
    // would stop it from following.
    QObject::connect(count->edit(), &QLineEdit::textEdited, count, [typed] { *typed = true; });
    new StateListener(context.state, count, [&context, productId, follow] {
      // When the product is gone, the sheet keeps showing the last known figures; saving then
      // reports it.
      if (std::shared_ptr<Product> now = context.state.data().products.find(productId)) follow(*now);
    });
    column->addWidget(count);
    focusSoon(count->edit());
    auto* why = new LabeledField(qs(context.tr("Reason")), body);
    why->setObjectName(QStringLiteral("countReason"));
    // Filled in beforehand in the user's language, so a plain count needs no typing.
    why->edit()->setText(qs(context.tr("Stock count")));
    column->addWidget(why);
    *counted = count;
    *reason = why;
    return body;
  };
  spec.actions = [&context, productId, productName, counted, reason, screenGuard,
                  done](const SheetContext& sheet) {
    auto* save = makeButton(qs(context.tr("Save count")), ButtonStyle::filled);
    save->setObjectName(QStringLiteral("countSave"));
    // Shared by the button and the Enter key, so that both go through the same checks.
    auto submit = [&context, sheet, productId, productName, counted, reason, screenGuard, done] {
      // Enter or a second click may arrive after the first one has closed the sheet; recording the
      // count twice is prevented here.
      if (!sheet.isOpen() || !*counted || !*reason) return;
      std::variant<double, FieldRefusal> read = readCountedQuantity(ss((*counted)->edit()->text()));
      if (auto* refusal = std::get_if<FieldRefusal>(&read)) {
        showMessage(sheet.widget(), qs(context.tr(refusal->message, refusal->values)), true);
        return;
      }
      // Looked up now rather than kept from the opening, so the count applies to the product as
      // the catalogue holds it.
      std::shared_ptr<Product> stored = context.state.data().products.find(productId);
      if (!stored) {
        // Uses the name noted when the sheet opened, since there is no stored product left to ask.
        showMessage(sheet.widget(), qs(context.tr(kLineProductGone, {{"name", productName}})), true);
        return;
      }
      // Copied within the same expression, while the temporary text that is being trimmed still
      // exists.
      const std::string why = std::string(trimText(ss((*reason)->edit()->text())));
      SaveOutcome outcome;
      try {
        // Hands over the counted figure itself, not a difference, so a sale made while the sheet
        // was open needs no correction here.
        outcome = context.state.countStockAndSave(stored, why, std::get<double>(read));
      } catch (...) {
        // Refused before anything changed: the sheet stays open with what was typed.
        displayFailure(sheet.widget(), context.state.translator(), context.log,
                       std::current_exception());
        return;
      }
      // The count is recorded: the sheet closes even when saving it failed, so it is never
      // counted twice, and the failure is shown.
      sheet.close();
      reportUnsaved(context, screenGuard, outcome);
      if (done) done();
    };
    QObject::connect(save, &QPushButton::clicked, save, submit);
    // The field exists only if the body has been built before the buttons; otherwise the Enter key
    // is simply left unconnected.
    if (*counted) {
      // The button is the context object, so the connection ends when the button is destroyed.
      QObject::connect((*counted)->edit(), &QLineEdit::returnPressed, save, submit);
    }
    return std::vector<QWidget*>{save};
  };
  // The builders move into the sheet with the spec, and the objects they share stay alive for as
  // long as a handler holds them.
  showAdaptiveSheet(screen, std::move(spec));
}

}  // namespace varnel
