/*
 * Builds the refund sheet for one sale and carries the refund out. showRefundDialog() finds out
 * what was refunded before, creates the form and hands the sheet two builders, one for the body
 * and one for the button. The widgets write each change into the shared form and then redraw the
 * problem texts, the estimate and the button from it. Pressing the button runs submitRefund(),
 * which reads the form, performs the refund and closes the sheet with the result, and that result
 * opens the completion view.
 */
#include "sales/refund_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "ops/operations.h"
#include "sales/history_list.h"
#include "sales/refund_form.h"
#include "sales/sale_receipt.h"
#include "sales/sales_controls.h"

namespace varnel {

namespace {

// What comes back is a key; buildRefundBody() translates it when it makes the chip.
std::string_view refundMethodLabel(PayMethod method) {
  // A refund to the customer's account is store credit; the other labels are the payment ones.
  return method == PayMethod::credit ? trKey("Store credit") : payMethodLabel(method);
}

// The sheet's state: the form, and the sale it refunds.
struct RefundSheetState {
  // A copy, because the sheet's handlers run after showRefundDialog() has returned and the
  // caller's sale may be gone.
  Sale sale;
  // Created only once the refunded quantities are known, and must be set before the body or the
  // button is built, since both use it unchecked.
  std::unique_ptr<RefundForm> form;
  // Empty until the actions builder has run, and empty again once the button is destroyed.
  QPointer<QPushButton> refundButton;
};

// "Refund" does what the fields show, so it waits until every chosen line's text reads.
void offerRefund(const RefundSheetState& state) {
  // The test for the button lets the rows call this whether or not it exists yet.
  if (state.refundButton) state.refundButton->setEnabled(state.form->allTextsRead());
}

// Every handler connected here holds the shared state, so the form lives as long as the widgets
// that use it. The context is held as a plain pointer and has to outlive the sheet.
QWidget* buildRefundBody(UiContext& ctx, const std::shared_ptr<RefundSheetState>& state) {
  RefundForm& form = *state->form;
  auto* body = new QWidget();
  body->setObjectName(QStringLiteral("refundBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* intro = new QLabel(ctx.qtr("Choose what comes back."), body);
  intro->setWordWrap(true);
  column->addWidget(intro);
  column->addSpacing(8);

  // Made before the rows because their handlers capture it through showEstimate, but added to the
  // layout last, so it appears at the bottom.
  auto* estimate = new QLabel(body);
  estimate->setObjectName(QStringLiteral("refundEstimate"));
  estimate->setWordWrap(true);
  const Theme& theme = currentTheme(body);
  estimate->setFont(themeFont(theme, theme.type.bodyLarge, 700));
  UiContext* c = &ctx;
  auto showEstimate = [c, state, estimate] {
    // In a right-to-left sentence the translator isolates the amount, so it keeps its own order.
    const std::string amount = formatMoney(state->form->estimate(), c->state.data().settings.currency);
    estimate->setText(qs(c->tr("Refund about {n}", {{"n", amount}})));
  };

  for (const RefundForm::Line& line : form.lines()) {
    // This is the line's place in the sale, not the row's number: if the first line was fully
    // refunded earlier, the top row is refundLine1.
    const int index = line.index;
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("refundLine%1").arg(index));
    auto* lineColumn = new QVBoxLayout(row);
    lineColumn->setContentsMargins(0, 4, 0, 4);
    lineColumn->setSpacing(4);
    auto* h = new QHBoxLayout();
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    lineColumn->addLayout(h);
    auto* tick = new QCheckBox(row);
    tick->setObjectName(QStringLiteral("tick"));
    tick->setChecked(line.chosen);
    tick->setAccessibleName(qs(line.name));
    auto* name = new QLabel(ctx.qisolated(line.name), row);
    name->setWordWrap(true);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* field = new RefundQtyField(qs(line.text), QStringLiteral("/ ") + qs(formatQty(line.remaining)), row);
    field->setObjectName(QStringLiteral("qty"));
    field->setEnabled(line.chosen);
    h->addWidget(tick);
    h->addWidget(name, 1);
    h->addWidget(field);
    // Under the line while its text does not read: what "Refund" waits for.
    auto* problem = new QLabel(row);
    problem->setObjectName(QStringLiteral("qtyProblem"));
    problem->setWordWrap(true);
    problem->setTextFormat(Qt::PlainText);
    problem->setStyleSheet(QStringLiteral("color: %1;").arg(statusColorsOf(body).negative.name()));
    problem->hide();
    lineColumn->addWidget(problem);
    column->addWidget(row);

    // Brings the field's mark, the message below it and the "Refund" button in line with the form.
    // Call it after the form has changed, since it reads the text stored there and not the field.
    auto showProblem = [c, state, index, field, problem] {
      const std::optional<OpError> refusal = state->form->textRefusal(index);
      field->setInvalid(refusal.has_value());
      if (refusal) problem->setText(qs(c->tr(refusal->message(), refusal->values())));
      problem->setVisible(refusal.has_value());
      offerRefund(*state);
    };
    // The form is changed first because ticking resets the line's text to all that is left, which
    // is then copied into the field. Unticking leaves the old text in the disabled field, where it
    // no longer holds the refund back.
    QObject::connect(tick, &QCheckBox::toggled, row, [state, index, field, showEstimate, showProblem](bool on) {
      state->form->setChosen(index, on);
      if (on) {
        // Without the blocker, setText() on the field would fire textChanged, sending the form its
        // own text back and refreshing the row twice.
        const QSignalBlocker quiet(field->edit());
        field->edit()->setText(qs(state->form->line(index)->text));
      }
      field->setEnabled(on);
      showProblem();
      showEstimate();
    });
    QObject::connect(field->edit(), &QLineEdit::textChanged, row,
                     [state, index, showEstimate, showProblem](const QString& text) {
                       // The form has to take the text before the two refreshes, which both read
                       // from it.
                       state->form->setText(index, text.toStdString());
                       showProblem();
                       showEstimate();
                     });
  }
  column->addSpacing(12);

  auto* chips = new QWidget(body);
  chips->setObjectName(QStringLiteral("refundMethods"));
  auto* wrap = new FlowLayout(chips, 8, 8);
  wrap->setPreferred(FlowLayout::Preferred::oneRow);
  auto* group = new QButtonGroup(chips);
  group->setExclusive(true);
  for (PayMethod method : form.offeredMethods()) {
    auto* chip = new ChoiceChip(ctx.qtr(refundMethodLabel(method)), false, chips);
    chip->setCheckable(true);
    chip->setTouchHeight(40);
    chip->setObjectName(QStringLiteral("method_") + qs(std::string(enumName(method))));
    // The handler below listens to clicked, which setChecked() does not emit, so preselecting a
    // chip never writes to the form.
    chip->setChecked(method == form.method());
    group->addButton(chip);
    wrap->addWidget(chip);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [state, method] {
      state->form->setMethod(method);
    });
  }
  column->addWidget(chips);

  auto* restock = new SwitchRow(ctx.qtr("Put items back in stock"), form.restock(), body);
  restock->setObjectName(QStringLiteral("restock"));
  QObject::connect(restock->toggle(), &QAbstractButton::toggled, restock,
                   [state](bool on) { state->form->setRestock(on); });
  column->addWidget(restock);

  column->addWidget(estimate);
  // The handlers refresh the estimate only after a change, so the first amount is set here.
  showEstimate();
  return body;
}

// Checks run from the cheapest to the refund itself, and each failure returns with the sheet still
// open, so the user can correct the choice and press again.
void submitRefund(UiContext& ctx, const std::shared_ptr<RefundSheetState>& state,
                  const SheetContext& sheet, QPointer<QWidget> screen) {
  // A second press while the first refund closes the sheet records nothing more.
  if (!sheet.isOpen()) return;
  // The button can be enabled and the form still refuse: with every line unticked or typed as 0,
  // all texts read but there is nothing to refund.
  RefundForm::Submission submission = state->form->read();
  if (submission.refusal) {
    showMessage(sheet.widget(),
                qs(ctx.tr(submission.refusal->message(), submission.refusal->values())), true);
    return;
  }
  const PayMethod method = state->form->method();
  // The form checked the customer only when the sheet was opened, so store credit is checked again
  // against the current customers.
  if (method == PayMethod::credit && state->sale.customerId &&
      !ctx.state.data().customers.contains(*state->sale.customerId)) {
    // Deleted while the sheet was open: the credit would reach no account.
    showMessage(sheet.widget(),
                ctx.qtr("The customer of this sale no longer exists. Choose another refund method."),
                true);
    return;
  }
  auto result = runWithErrorDisplay(sheet.widget(), ctx.state.translator(), ctx.log, [&] {
    return ctx.state.performRefund(state->sale, submission.quantities, method, state->form->restock());
  });
  if (!result) return;  // refused: nothing changed, the sheet stays open with its choices
  // Closing with the refund passes it to the callback given to showAdaptiveSheet(). A save problem
  // is reported on the screen behind, because the sheet is closed by then.
  sheet.close(result->value);
  reportUnsaved(ctx, screen, result->save);
}

}  // namespace

void showRefundDialog(UiContext& context, QWidget* screen, const Sale& sale,
                      std::optional<std::vector<double>> refunded) {
  auto state = std::make_shared<RefundSheetState>();
  state->sale = sale;
  // A caller that already knows the refunded quantities passes them in and spares this lookup. If
  // the lookup throws, the failure is logged and the quantities are worked out from the app
  // state's data, so the sheet still opens.
  if (!refunded) {
    try {
      refunded = context.state.refundedQtyFor(sale);
    } catch (const std::exception& e) {
      context.log.write(std::string("Varnel error: reading the refunds of ") + sale.number +
                        " failed: " + e.what());
      refunded = refundedQtyByLine(context.state.data(), sale);
    }
  }
  const bool customerOnFile =
      sale.customerId && context.state.data().customers.contains(*sale.customerId);
  state->form = std::make_unique<RefundForm>(sale, *refunded, customerOnFile);

  UiContext* ctx = &context;
  // The screen may be destroyed while the sheet is open; the guard then turns null, where a plain
  // pointer would dangle.
  QPointer<QWidget> guard(screen);
  SheetSpec spec;
  spec.title = context.qtr("Refund {number}", {{"number", sale.number}});
  spec.maxWidth = 520;
  spec.body = [ctx, state](const SheetContext&) { return buildRefundBody(*ctx, state); };
  spec.actions = [ctx, state, guard](const SheetContext& sheet) {
    auto* refund = makeButton(ctx->qtr("Refund"), ButtonStyle::destructive);
    refund->setObjectName(QStringLiteral("submitRefund"));
    // The button is stored before offerRefund() is called, which would otherwise find none and
    // leave its first state unset.
    state->refundButton = refund;
    offerRefund(*state);
    QObject::connect(refund, &QPushButton::clicked, refund,
                     [ctx, state, sheet, guard] { submitRefund(*ctx, state, sheet, guard); });
    return std::vector<QWidget*>{refund};
  };
  showAdaptiveSheet<Sale>(screen, std::move(spec), [ctx, guard](std::optional<Sale> refund) {
    // No refund arrives when the sheet was closed without one, and then nothing more is shown.
    if (!refund || !guard) return;
    showRefundComplete(*ctx, guard, *refund);
  });
}

}  // namespace varnel
