/*
 * Builds the sheets that edit a customer or supplier and that record a payment from or to one.
 * Each open function looks the record up by id, shows a message and stops if it is gone, and fills
 * a SheetSpec whose lambdas share one state object. Enter in a field and the save button lead to
 * the same submit function, which looks the record up again, checks the input, runs the change
 * through runWithErrorDisplay, closes the sheet and then calls reportUnsaved. The context is
 * captured by reference, so it must outlive every sheet opened here.
 */
#include "customers/party_sheets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <utility>

#include "customers/party_lists.h"
#include "frame/state_listener.h"
#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"

namespace varnel {

namespace {

constexpr int kCustomerEditorWidth = 440;
constexpr int kSupplierEditorWidth = 420;
constexpr int kCustomerPaymentWidth = 420;
constexpr int kSupplierPaymentWidth = 400;
constexpr int kFieldGap = 12;

std::string str(const QString& text) { return text.toStdString(); }

QWidget* column(QVBoxLayout** layout) {
  auto* body = new QWidget();
  auto* c = new QVBoxLayout(body);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(kFieldGap);
  *layout = c;
  return body;
}

LabeledField* addField(QVBoxLayout* layout, QWidget* body, const QString& label, const char* name,
                       const std::string& text, Qt::InputMethodHints hints = Qt::ImhNone) {
  auto* field = new LabeledField(label, body);
  // The object name stays the same in every language, unlike the translated label.
  field->setObjectName(QString::fromLatin1(name));
  field->edit()->setAccessibleName(label);
  field->edit()->setText(qs(text));
  field->edit()->setInputMethodHints(hints);
  if (hints & (Qt::ImhDialableCharactersOnly | Qt::ImhEmailCharactersOnly)) {
    // A phone number or an e-mail address reads left to right in every language ("+49 30 1234567"
    // laid out right to left reads "1234567 30 49+"); it still stands at the field's start.
    field->edit()->setLayoutDirection(Qt::LeftToRight);
    // The edit itself now runs left to right, so the side is taken from the application's
    // direction. AlignAbsolute tells Qt to use that side as given and not mirror it.
    field->edit()->setAlignment((QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter);
  }
  layout->addWidget(field);
  return field;
}

// Puts the keyboard in the edit once the sheet is up.
void focusWhenShown(QLineEdit* edit) {
  // A zero timer fires once control is back in the event loop, after the code that builds the
  // sheet has returned. With the edit as context, the call is dropped if the edit is destroyed
  // first. Selecting all lets the first key replace the old text.
  QTimer::singleShot(0, edit, [edit] {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  });
}

// ---- Editors ----------------------------------------------------------------------------------

// The texts of an editor's fields; the sheet's widgets are looked up again at each save.
struct EditorFields {
  // These pointers do not own the fields and turn null when the widgets are destroyed. The lambdas
  // that share this struct can therefore outlive the widgets, and text() then reads a missing
  // field as empty.
  QPointer<LabeledField> name, phone, email, note;
  std::string text(const QPointer<LabeledField>& f) const {
    return f ? str(f->edit()->text()) : std::string();
  }
  CustomerForm customerForm() const { return {text(name), text(phone), text(email), text(note)}; }
  SupplierForm supplierForm() const { return {text(name), text(phone), text(email)}; }
  // What the fields showed when the editor opened: a save takes only the fields that differ.
  CustomerForm openedCustomer;
  SupplierForm openedSupplier;
};

// The customer editor's "Save".
void submitCustomerForm(const SheetContext& sheet, UiContext& ctx, const std::string& editingId,
                        const EditorFields& fields) {
  // Enter and the button can both arrive here. Once the sheet has closed a second run must stop,
  // because each save of a new customer makes a record with a new id and would leave a duplicate.
  if (!sheet.isOpen()) return;
  const CustomerForm form = fields.customerForm();
  std::shared_ptr<Customer> existing;
  if (!editingId.empty()) {
    // Looked up at the time of saving, not kept from the opening, so a customer deleted meanwhile
    // is reported and not saved again from an old copy.
    existing = ctx.state.data().customers.find(editingId);
    if (!existing) {
      showMessage(sheet.widget(), qs(ctx.tr("This customer no longer exists.")), true);
      return;
    }
  }
  // The customer as stored now (a sale may have changed it meanwhile) with the fields the user
  // changed.
  const std::optional<Customer> customer = customerFromForm(form, existing.get(), &fields.openedCustomer);
  // customerFromForm gives nothing for a blank name; the sheet stays open with the typed texts.
  if (!customer) {
    showMessage(sheet.widget(), qs(ctx.tr("Enter a name.")), true);
    return;
  }
  // Fetched while the sheet still stands, since its widget may be gone after close; the QPointer
  // turns null if the host goes too.
  QPointer<OverlayHost> host = OverlayHost::of(sheet.widget());
  const auto outcome = runWithErrorDisplay(sheet.widget(), ctx.state.translator(), ctx.log,
                                           [&] { return ctx.state.saveCustomer(*customer); });
  if (!outcome) return;
  // The record is in memory now, written or not: the sheet yields it either way.
  sheet.close(customer->id);
  reportUnsaved(ctx, host, *outcome);
}

// Takes the same steps in the same order as submitCustomerForm; a change to one usually belongs in
// the other.
void submitSupplierForm(const SheetContext& sheet, UiContext& ctx, const std::string& editingId,
                        const EditorFields& fields) {
  if (!sheet.isOpen()) return;
  const SupplierForm form = fields.supplierForm();
  std::shared_ptr<Supplier> existing;
  if (!editingId.empty()) {
    existing = ctx.state.data().suppliers.find(editingId);
    if (!existing) {
      showMessage(sheet.widget(), qs(ctx.tr("This supplier no longer exists.")), true);
      return;
    }
  }
  const std::optional<Supplier> supplier = supplierFromForm(form, existing.get(), &fields.openedSupplier);
  if (!supplier) {
    showMessage(sheet.widget(), qs(ctx.tr("Enter a name.")), true);
    return;
  }
  QPointer<OverlayHost> host = OverlayHost::of(sheet.widget());
  const auto outcome = runWithErrorDisplay(sheet.widget(), ctx.state.translator(), ctx.log,
                                           [&] { return ctx.state.saveSupplier(*supplier); });
  if (!outcome) return;
  sheet.close(supplier->id);
  reportUnsaved(ctx, host, *outcome);
}

QPushButton* saveButton(UiContext& ctx, const QString& text, std::function<void()> submit) {
  QPushButton* button = makeButton(text, ButtonStyle::filled);
  button->setObjectName(QStringLiteral("sheetAction"));
  // The button is also the context, so the connection and the captured function go away with it.
  QObject::connect(button, &QPushButton::clicked, button, [submit = std::move(submit)] { submit(); });
  return button;
}

// ---- Payments ---------------------------------------------------------------------------------

// What a payment sheet keeps while it is open.
struct PaymentSheetState {
  QPointer<MoneyField> amount;
  // Cash unless a chip changes it. The supplier sheet has no chips and its submit does not read
  // this.
  PayMethod method = PayMethod::cash;
  // Set once the payment is in memory: from then on the sheet's action never runs again.
  bool recorded = false;
};

// Runs a payment action for the sheet: a refusal (OpError, or anything unexpected before the
// payment was made) leaves the sheet open; once the payment is in memory the sheet closes, and a
// failed write is shown after it. `madeCount` tells whether the payment reached memory even when
// the action threw later on (a new ledger entry is there).
template <class Action>
void runPayment(const SheetContext& sheet, UiContext& ctx, PaymentSheetState& state, Action action) {
  QPointer<OverlayHost> host = OverlayHost::of(sheet.widget());
  // Counted before the action, because the count is what later tells whether a payment was made
  // when the action ends without an outcome.
  const size_t entriesBefore = ctx.state.data().entries.size();
  const auto outcome = runWithErrorDisplay(sheet.widget(), ctx.state.translator(), ctx.log, action);
  if (!outcome) {
    // With 12 entries before and 13 now, the payment was made before the failure. Leaving the
    // sheet open would invite a second press and a second payment, so it closes as after a
    // success.
    if (ctx.state.data().entries.size() > entriesBefore) {
      state.recorded = true;
      sheet.close(true);
    }
    return;
  }
  // Set before closing, so a submit that arrives during the close is already turned away.
  state.recorded = true;
  sheet.close(true);
  reportUnsaved(ctx, host, *outcome);
}

// The amount typed, or none with "Enter an amount." shown: a text that does not read as money is
// never taken as zero.
std::optional<int64_t> readAmount(const SheetContext& sheet, UiContext& ctx,
                                  const PaymentSheetState& state) {
  const std::string text = state.amount ? str(state.amount->text()) : std::string();
  std::optional<int64_t> amount = parseMoney(text, ctx.state.data().settings.currency);
  if (!amount) showMessage(sheet.widget(), qs(ctx.tr("Enter an amount.")), true);
  return amount;
}

void submitCustomerPayment(const SheetContext& sheet, UiContext& ctx, const std::string& customerId,
                           PaymentSheetState& state) {
  // recorded turns away a repeat between the payment reaching memory and the sheet closing; isOpen
  // turns away one after that.
  if (state.recorded || !sheet.isOpen()) return;
  std::shared_ptr<Customer> customer = ctx.state.data().customers.find(customerId);
  if (!customer) {
    showMessage(sheet.widget(), qs(ctx.tr("This customer no longer exists.")), true);
    return;
  }
  const std::optional<int64_t> amount = readAmount(sheet, ctx, state);
  if (!amount) return;
  const PayMethod method = state.method;
  runPayment(sheet, ctx, state, [&] {
    return ctx.state.recordCustomerPaymentAndSave(customer, *amount, method);
  });
}

// Goes the way of submitCustomerPayment without a method, since recordSupplierPaymentAndSave is
// given none.
void submitSupplierPayment(const SheetContext& sheet, UiContext& ctx, const std::string& supplierId,
                           PaymentSheetState& state) {
  if (state.recorded || !sheet.isOpen()) return;
  std::shared_ptr<Supplier> supplier = ctx.state.data().suppliers.find(supplierId);
  if (!supplier) {
    showMessage(sheet.widget(), qs(ctx.tr("This supplier no longer exists.")), true);
    return;
  }
  const std::optional<int64_t> amount = readAmount(sheet, ctx, state);
  if (!amount) return;
  runPayment(sheet, ctx, state,
             [&] { return ctx.state.recordSupplierPaymentAndSave(supplier, *amount); });
}

// The label is an English key, translated each time the chips are drawn; the method also supplies
// the chip's object name through enumName.
struct MethodChoice {
  PayMethod method;
  std::string_view label;
};
// The ways a customer can pay off an account; the account itself is not one of them.
constexpr std::array<MethodChoice, 4> kPaymentMethods{{
    {PayMethod::cash, trKey("Cash")},
    {PayMethod::card, trKey("Card")},
    {PayMethod::mobile, trKey("Mobile wallet")},
    {PayMethod::other, trKey("Other")},
}};

// The row of method chips; choosing one makes it the chosen method and draws the row again.
void fillMethodChips(QWidget* holder, UiContext& ctx, std::shared_ptr<PaymentSheetState> state) {
  // The cast relies on the holder already carrying a FlowLayout, which openCustomerPayment
  // installs before the first call.
  auto* flow = static_cast<FlowLayout*>(holder->layout());
  while (QLayoutItem* item = flow->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deferred because a redraw starts from a chip's own click: deleting that chip at once would
      // destroy the sender while its signal is still being delivered.
      w->deleteLater();
    }
    // takeAt passes the item to the caller, and deleting the item does not delete its widget,
    // hence the two separate steps.
    delete item;
  }
  for (const MethodChoice& choice : kPaymentMethods) {
    // Checked when it matches the chosen method, so a redraw moves the mark: after a click on
    // card, cash is built unchecked and card checked.
    auto* chip = new ChoiceChip(qs(ctx.tr(choice.label)), choice.method == state->method, holder);
    chip->setObjectName(QStringLiteral("method-") + qs(std::string(enumName(choice.method))));
    flow->addWidget(chip);
    // A child created while its parent is visible starts hidden, as happens on each redraw after a
    // click.
    chip->show();
    QObject::connect(chip, &QAbstractButton::clicked, holder, [holder, &ctx, state, choice] {
      const bool hadFocus = holder->isAncestorOf(QApplication::focusWidget());
      state->method = choice.method;
      fillMethodChips(holder, ctx, state);
      if (!hadFocus) return;
      const QString name = QStringLiteral("method-") + qs(std::string(enumName(choice.method)));
      if (auto* chosen = holder->findChild<ChoiceChip*>(name)) chosen->setFocus(Qt::TabFocusReason);
    });
  }
}

QString owesText(UiContext& ctx, int64_t balance) {
  return qs(ctx.tr("Owes {n}", {{"n", formatMoney(balance, ctx.state.data().settings.currency)}}));
}

}  // namespace

// ---- Customer editor --------------------------------------------------------------------------

void openCustomerEditor(UiContext& ctx, QWidget* anchor, const std::string& customerId,
                        std::function<void(std::optional<std::string>)> done) {
  // Fills the fields and is not itself saved; the record to save is made in customerFromForm. It
  // stays blank for a new customer.
  Customer initial;
  if (!customerId.empty()) {
    auto stored = ctx.state.data().customers.find(customerId);
    if (!stored) {
      // done is not called on this path, since no sheet was opened.
      showMessage(anchor, qs(ctx.tr("This customer no longer exists.")), true);
      return;
    }
    initial = *stored;
  }
  auto fields = std::make_shared<EditorFields>();
  SheetSpec spec;
  spec.title = customerId.empty() ? qs(ctx.tr("New customer")) : qs(ctx.tr("Edit customer"));
  spec.maxWidth = kCustomerEditorWidth;
  spec.body = [&ctx, initial, fields, customerId](const SheetContext& sheet) -> QWidget* {
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    body->setObjectName(QStringLiteral("customerEditor"));
    fields->name = addField(layout, body, qs(ctx.tr("Name *")), "name", initial.name);
    fields->phone = addField(layout, body, qs(ctx.tr("Phone")), "phone", initial.phone,
                             Qt::ImhDialableCharactersOnly);
    fields->email = addField(layout, body, qs(ctx.tr("Email")), "email", initial.email,
                             Qt::ImhEmailCharactersOnly);
    fields->note = addField(layout, body, qs(ctx.tr("Note")), "note", initial.note);
    // Read back from the widgets, not copied from initial, so that anything a field does to the
    // text on the way in, such as QLineEdit cutting at its maximum length, does not count as the
    // user's edit. It has to follow the last addField and precede any typing.
    fields->openedCustomer = fields->customerForm();
    for (const auto& f : {fields->name, fields->phone, fields->email, fields->note}) {
      QObject::connect(f->edit(), &QLineEdit::returnPressed, body,
                       [sheet, &ctx, customerId, fields] {
                         submitCustomerForm(sheet, ctx, customerId, *fields);
                       });
    }
    focusWhenShown(fields->name->edit());
    return body;
  };
  spec.actions = [&ctx, fields, customerId](const SheetContext& sheet) {
    return std::vector<QWidget*>{saveButton(ctx, qs(ctx.tr("Save")), [sheet, &ctx, customerId, fields] {
      submitCustomerForm(sheet, ctx, customerId, *fields);
    })};
  };
  // The type matches the id that submitCustomerForm gives to close. done may be empty, so it is
  // tested before the call.
  showAdaptiveSheet<std::string>(anchor, std::move(spec),
                                 [done = std::move(done)](std::optional<std::string> id) {
                                   if (done) done(std::move(id));
                                 });
}

// ---- Supplier editor --------------------------------------------------------------------------

void openSupplierEditor(UiContext& ctx, QWidget* anchor, const std::string& supplierId,
                        std::function<void(std::optional<std::string>)> done) {
  // Follows openCustomerEditor step by step, with three fields and no note.
  Supplier initial;
  if (!supplierId.empty()) {
    auto stored = ctx.state.data().suppliers.find(supplierId);
    if (!stored) {
      showMessage(anchor, qs(ctx.tr("This supplier no longer exists.")), true);
      return;
    }
    initial = *stored;
  }
  auto fields = std::make_shared<EditorFields>();
  SheetSpec spec;
  spec.title = supplierId.empty() ? qs(ctx.tr("New supplier")) : qs(ctx.tr("Edit supplier"));
  spec.maxWidth = kSupplierEditorWidth;
  spec.body = [&ctx, initial, fields, supplierId](const SheetContext& sheet) -> QWidget* {
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    body->setObjectName(QStringLiteral("supplierEditor"));
    fields->name = addField(layout, body, qs(ctx.tr("Name *")), "name", initial.name);
    fields->phone = addField(layout, body, qs(ctx.tr("Phone")), "phone", initial.phone,
                             Qt::ImhDialableCharactersOnly);
    fields->email = addField(layout, body, qs(ctx.tr("Email")), "email", initial.email);
    // Taken before the user can type, for the same reason as in the customer editor:
    // submitSupplierForm compares each field with it to tell what was changed.
    fields->openedSupplier = fields->supplierForm();
    for (const auto& f : {fields->name, fields->phone, fields->email}) {
      QObject::connect(f->edit(), &QLineEdit::returnPressed, body,
                       [sheet, &ctx, supplierId, fields] {
                         submitSupplierForm(sheet, ctx, supplierId, *fields);
                       });
    }
    focusWhenShown(fields->name->edit());
    return body;
  };
  spec.actions = [&ctx, fields, supplierId](const SheetContext& sheet) {
    return std::vector<QWidget*>{saveButton(ctx, qs(ctx.tr("Save")), [sheet, &ctx, supplierId, fields] {
      submitSupplierForm(sheet, ctx, supplierId, *fields);
    })};
  };
  showAdaptiveSheet<std::string>(anchor, std::move(spec),
                                 [done = std::move(done)](std::optional<std::string> id) {
                                   if (done) done(std::move(id));
                                 });
}

// ---- Customer payment -------------------------------------------------------------------------

void openCustomerPayment(UiContext& ctx, QWidget* anchor, const std::string& customerId,
                         std::function<void()> closed) {
  auto customer = ctx.state.data().customers.find(customerId);
  if (!customer) {
    showMessage(anchor, qs(ctx.tr("This customer no longer exists.")), true);
    return;
  }
  auto state = std::make_shared<PaymentSheetState>();
  const Currency currency = ctx.state.data().settings.currency;
  SheetSpec spec;
  spec.title = qs(ctx.tr("Payment from {name}", {{"name", shortName(customer->name)}}));
  spec.maxWidth = kCustomerPaymentWidth;
  // balance is the value at opening. It gives the first text of the label and the suggested
  // amount, and does not follow later changes.
  spec.body = [&ctx, state, customerId, currency,
               balance = customer->balance](const SheetContext& sheet) -> QWidget* {
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    body->setObjectName(QStringLiteral("customerPayment"));
    auto* owes = new QLabel(owesText(ctx, balance), body);
    owes->setObjectName(QStringLiteral("owes"));
    // QLabel guesses by default whether its text is rich text; this makes it show the text
    // literally.
    owes->setTextFormat(Qt::PlainText);
    owes->setWordWrap(true);
    layout->addWidget(owes);
    // The balance line follows the record while the sheet is open; the typed amount stays.
    new StateListener(ctx.state, owes, [&ctx, owes, customerId] {
      // Looked up by id again, so the label reads the current balance; if the customer is gone,
      // the last text stays.
      if (auto c = ctx.state.data().customers.find(customerId)) owes->setText(owesText(ctx, c->balance));
    });

    MoneyField::Options options;
    options.autofocus = true;
    options.onSubmit = [sheet, &ctx, customerId, state] {
      submitCustomerPayment(sheet, ctx, customerId, *state);
    };
    auto* amount = new MoneyField(currency, qs(ctx.tr("Amount received")), options, body);
    amount->setObjectName(QStringLiteral("amount"));
    // Suggests the whole debt: with two decimals a balance of 1250 opens as "12.50". At zero or in
    // credit the field opens empty.
    amount->setText(qs(openingPaymentText(balance, currency)));
    // readAmount gets the typed text through this pointer, so it has to be set before the first
    // submit.
    state->amount = amount;
    layout->addWidget(amount);

    auto* chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("methods"));
    // Needed before fillMethodChips, which fetches this layout from the holder.
    new FlowLayout(chips, 8, 8);
    fillMethodChips(chips, ctx, state);
    layout->addWidget(chips);
    return body;
  };
  spec.actions = [&ctx, state, customerId](const SheetContext& sheet) {
    return std::vector<QWidget*>{
        saveButton(ctx, qs(ctx.tr("Save payment")), [sheet, &ctx, customerId, state] {
          submitCustomerPayment(sheet, ctx, customerId, *state);
        })};
  };
  // The value given to close is ignored, so closed learns that the sheet ended but not whether a
  // payment was made.
  showAdaptiveSheet(anchor, std::move(spec), [closed = std::move(closed)](std::any) {
    if (closed) closed();
  });
}

// ---- Supplier payment -------------------------------------------------------------------------

void openSupplierPayment(UiContext& ctx, QWidget* anchor, const std::string& supplierId,
                         std::function<void()> closed) {
  // Follows openCustomerPayment, but has no balance line and no method chips, so nothing here
  // listens for changes.
  auto supplier = ctx.state.data().suppliers.find(supplierId);
  if (!supplier) {
    showMessage(anchor, qs(ctx.tr("This supplier no longer exists.")), true);
    return;
  }
  auto state = std::make_shared<PaymentSheetState>();
  const Currency currency = ctx.state.data().settings.currency;
  SheetSpec spec;
  spec.title = qs(ctx.tr("Pay {name}", {{"name", shortName(supplier->name)}}));
  spec.maxWidth = kSupplierPaymentWidth;
  spec.body = [&ctx, state, supplierId, currency,
               balance = supplier->balance](const SheetContext& sheet) -> QWidget* {
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(&layout);
    body->setObjectName(QStringLiteral("supplierPayment"));
    MoneyField::Options options;
    options.autofocus = true;
    options.onSubmit = [sheet, &ctx, supplierId, state] {
      submitSupplierPayment(sheet, ctx, supplierId, *state);
    };
    auto* amount = new MoneyField(currency, qs(ctx.tr("Amount paid")), options, body);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setText(qs(openingPaymentText(balance, currency)));
    state->amount = amount;
    layout->addWidget(amount);
    return body;
  };
  spec.actions = [&ctx, state, supplierId](const SheetContext& sheet) {
    return std::vector<QWidget*>{
        saveButton(ctx, qs(ctx.tr("Save payment")), [sheet, &ctx, supplierId, state] {
          submitSupplierPayment(sheet, ctx, supplierId, *state);
        })};
  };
  showAdaptiveSheet(anchor, std::move(spec), [closed = std::move(closed)](std::any) {
    if (closed) closed();
  });
}

// ---- Shared sheets ----------------------------------------------------------------------------

SharedSheets::OpenEditor newCustomerSheet() {
  // Adapts openCustomerEditor to the shared signature: the empty id asks for a new customer, and
  // the optional result is reduced to a plain id.
  return [](UiContext& ctx, QWidget* anchor, std::function<void(const std::string&)> created) {
    openCustomerEditor(ctx, anchor, std::string(),
                       [created = std::move(created)](std::optional<std::string> id) {
                         // Without an id there is no new customer to pass on, so created is not
                         // called.
                         if (id && created) created(*id);
                       });
  };
}

SharedSheets::OpenEditor newSupplierSheet() {
  // The same adaptation around openSupplierEditor.
  return [](UiContext& ctx, QWidget* anchor, std::function<void(const std::string&)> created) {
    openSupplierEditor(ctx, anchor, std::string(),
                       [created = std::move(created)](std::optional<std::string> id) {
                         if (id && created) created(*id);
                       });
  };
}

}  // namespace varnel
