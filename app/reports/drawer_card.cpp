/*
 * Shows whether a shift is open on the cash drawer and offers the actions that fit: opening one,
 * or paying in or out and closing it. Each button takes the same path: a sheet is built with a
 * body and a submit function, submit checks the fields and runs the shift action, and the sheet
 * closes with the action's result. Then the owner's callback runs first and the result is reported
 * after it, if the card still exists. The sheet code does not refresh the card itself; its texts
 * follow the data when refresh() is called.
 */
#include "reports/drawer_card.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <memory>

#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "io/text_util.h"
#include "model/money_math.h"
#include "ops/operations.h"
#include "reports/report_view.h"

namespace varnel {

namespace {

// Below this width the buttons go under the texts instead of beside them.
constexpr int kButtonsBesideWidth = 560;

// The till icon on a tile tinted with its own colour.
class IconTile : public QWidget {
 public:
  explicit IconTile(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }
  void setActive(bool active) {
    active_ = active;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint, so a theme change needs no more than a repaint.
    const QColor color = active_ ? statusColorsOf(this).positive
                                 : currentTheme(this).scheme.onSurfaceVariant;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color, 0.12));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    // A 24-pixel icon with 10 on each side fills the 44-pixel tile.
    paintIcon(p, IconKind::pointOfSale, true, color, QRectF(10, 10, 24, 24));
  }

 private:
  bool active_ = false;
};

// One row of the close sheet: the label at the start, the amount at the end.
QWidget* amountRow(const QString& label, const QString& value, int labelWeight, int valueWeight,
                   QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 3, 0, 3);
  auto* l = new QLabel(label, row);
  l->setWordWrap(true);
  auto* v = new QLabel(value, row);
  const Theme& theme = currentTheme(parent);
  l->setFont(themeFont(theme, theme.type.bodyMedium, labelWeight));
  v->setFont(themeFont(theme, theme.type.bodyMedium, valueWeight));
  v->setObjectName(QStringLiteral("amount"));
  // The label takes all spare width and wraps, while the amount keeps its natural width, so
  // amounts line up at the end of their rows.
  layout->addWidget(l, 1);
  layout->addWidget(v, 0, Qt::AlignTrailing | Qt::AlignVCenter);
  return row;
}

// A hairline in the theme's outline colour.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), currentTheme(this).scheme.outlineVariant);
  }
};

// Runs a shift action from its sheet. An action that throws is shown on the sheet, which stays
// open; once the action has succeeded in memory the sheet closes with what it gave, even where the
// save after it failed, so that the same cash move or close can never be recorded twice.
template <class Action>
void runShiftAction(UiContext& ctx, const SheetContext& sheet, Action&& action) {
  auto outcome = runWithErrorDisplay(sheet.widget(), ctx.state.translator(), ctx.log,
                                     std::forward<Action>(action));
  // The sheet may have been closed while the action ran, so it is checked again. The result keeps
  // the action's own return type, and a reader must any_cast to exactly that type; a mismatch
  // yields null and no message.
  if (outcome && sheet.isOpen()) sheet.close(std::any(std::move(*outcome)));
}

}  // namespace

// Builds the widgets once, with all three buttons present from the start; refresh() then decides
// which of them show and fills in the texts.
DrawerCard::DrawerCard(UiContext& context, std::function<void()> sheetClosed, QWidget* parent)
    : QFrame(parent), ctx_(context), sheetClosed_(std::move(sheetClosed)) {
  setProperty("card", true);
  setObjectName(QStringLiteral("drawerCard"));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(16, 16, 16, 16);
  grid_->setHorizontalSpacing(14);
  grid_->setVerticalSpacing(12);

  tile_ = new IconTile(this);
  grid_->addWidget(tile_, 0, 0, Qt::AlignTop);

  auto* texts = new QWidget(this);
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  title_ = new QLabel(texts);
  title_->setWordWrap(true);
  title_->setObjectName(QStringLiteral("drawerTitle"));
  subtitle_ = new MutedLabel(QString(), texts);
  subtitle_->setWordWrap(true);
  subtitle_->setObjectName(QStringLiteral("drawerSubtitle"));
  column->addWidget(title_);
  column->addWidget(subtitle_);
  grid_->addWidget(texts, 0, 1, Qt::AlignVCenter);
  // The text column takes the spare width, so the tile and the buttons keep their own size.
  grid_->setColumnStretch(1, 1);

  buttons_ = new QWidget(this);
  // The buttons keep their natural width: on narrow cards the row moves under the texts, and
  // where a language's labels are too long for one line there, the row wraps.
  auto* flow = new FlowLayout(buttons_, 8, 8);
  openButton_ = makeButton(qs(ctx_.tr("Open shift")), ButtonStyle::filled, buttons_);
  payButton_ = makeButton(qs(ctx_.tr("Pay in/out")), ButtonStyle::outlined, buttons_);
  closeButton_ = makeButton(qs(ctx_.tr("Close shift")), ButtonStyle::filled, buttons_);
  flow->addWidget(openButton_);
  flow->addWidget(payButton_);
  flow->addWidget(closeButton_);
  connect(openButton_, &QPushButton::clicked, this, [this] { showOpenShiftSheet(); });
  connect(payButton_, &QPushButton::clicked, this, [this] { showPayInOutSheet(); });
  connect(closeButton_, &QPushButton::clicked, this, [this] { showCloseShiftSheet(); });
  placeButtons();
  refresh();
}

// Rereads the state and rewrites every text, button labels included, so a change of shift,
// currency or language shows after one call. The shift pointer refers to the app's data and is not
// kept beyond this call.
void DrawerCard::refresh() {
  AppState& state = ctx_.state;
  const Theme& theme = currentTheme(this);
  title_->setFont(themeFont(theme, theme.type.bodyLarge, 700));
  const Shift* shift = findOpenShift(state.data());
  open_ = shift != nullptr;
  // The cast holds because the constructor always creates the tile as an IconTile.
  static_cast<IconTile*>(tile_)->setActive(open_);
  if (shift) {
    const ShiftSummary summary = state.summarizeShift(*shift);
    title_->setText(qs(drawerOpenSinceText(shift->openedAt, state.now(), state.translator())));
    subtitle_->setText(qs(ctx_.tr(
        "Expected in drawer: {n} · {salesCount} sales",
        {{"n", formatMoney(summary.expectedCash, state.data().settings.currency)},
         {"salesCount", summary.saleCount}})));
  } else {
    title_->setText(qs(ctx_.tr("Cash drawer closed")));
    subtitle_->setText(qs(ctx_.tr("Open a shift to track the cash in your drawer.")));
  }
  openButton_->setText(qs(ctx_.tr("Open shift")));
  payButton_->setText(qs(ctx_.tr("Pay in/out")));
  closeButton_->setText(qs(ctx_.tr("Close shift")));
  openButton_->setVisible(!open_);
  payButton_->setVisible(open_);
  closeButton_->setVisible(open_);
  // Comes after the visibility changes and new labels, since the row's width is measured from the
  // buttons that are not hidden.
  placeButtons();
  buttons_->updateGeometry();
}

void DrawerCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeButtons();
}

void DrawerCard::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // The tile paints with theme colours by hand, so it is told to repaint when the palette or style
  // changes.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) tile_->update();
}

// Puts the button row beside or under the texts according to the card's width: 560 is still
// beside, 559 goes under. Called on every resize and refresh, so it touches the grid only when the
// side changes.
void DrawerCard::placeButtons() {
  const bool below = width() < kButtonsBesideWidth;
  // Beside the texts the buttons stand on one line: the row asks for all of them.
  int rowWidth = 0;
  for (QPushButton* button : {openButton_, payButton_, closeButton_}) {
    // isHidden() is used because isVisible() is false for every button until the card itself is on
    // screen, which would make the row's width 0.
    if (button->isHidden()) continue;
    // The 8 is the spacing given to the flow layout and has to stay equal to it. Buttons of 110
    // and 120 need 110 + 8 + 120 = 238.
    rowWidth += (rowWidth > 0 ? 8 : 0) + button->sizeHint().width();
  }
  // Set before the early return, because labels and visible buttons can change while the row stays
  // on the same side. A minimum of 0 lets the row wrap when it is under the texts.
  buttons_->setMinimumWidth(below ? 0 : rowWidth);
  // The indexOf test covers the first call, when the row is in no cell yet and the remembered side
  // says nothing.
  if (below == buttonsBelow_ && grid_->indexOf(buttons_) >= 0) return;
  buttonsBelow_ = below;
  grid_->removeWidget(buttons_);
  if (below) {
    // The whole width of the card, so that the row wraps only where it must.
    grid_->addWidget(buttons_, 1, 0, 1, 2);
  } else {
    grid_->addWidget(buttons_, 0, 2, Qt::AlignVCenter | Qt::AlignTrailing);
  }
}

void DrawerCard::afterSheet() {
  if (sheetClosed_) sheetClosed_();
}

// Common frame of the three sheets: adds the action button, shows the sheet and handles its close.
// A caller that passes `closed` takes over the reporting entirely; without it, a SaveOutcome is
// reported and any other result passes silently.
void DrawerCard::showDrawerSheet(SheetSpec spec, const QString& actionText,
                                 std::function<void(const SheetContext&)> submit,
                                 std::function<void(DrawerCard&, const std::any&)> closed) {
  // Text and submit are captured by value because the sheet outlives this call.
  spec.actions = [actionText, submit](const SheetContext& sheet) {
    auto* button = makeButton(actionText, ButtonStyle::filled);
    QObject::connect(button, &QPushButton::clicked, button, [submit, sheet] { submit(sheet); });
    return std::vector<QWidget*>{button};
  };
  // The card can be destroyed while its sheet is open, so the callback holds a guarded pointer and
  // not `this`.
  QPointer<DrawerCard> self(this);
  showAdaptiveSheet(this, std::move(spec), [self, closed](std::any result) {
    if (!self) return;
    self->afterSheet();
    // The owner may have taken the card away while it heard of the close.
    if (!self) return;
    if (closed) {
      closed(*self, result);
    } else if (auto* saved = std::any_cast<SaveOutcome>(&result)) {
      reportUnsaved(self->ctx_, self, *saved);
    }
  });
}

// ---- Open shift --------------------------------------------------------------------------------

void DrawerCard::showOpenShiftSheet() {
  // The lambdas below capture the context and not the card, so they keep working if the card goes
  // away; the context has to outlive the sheet.
  UiContext& ctx = ctx_;
  const Currency currency = ctx.state.data().settings.currency;
  // The cash counted at the last close is offered as the new float.
  QString prefill;
  const Shift* last = nullptr;
  // Picks, among shifts that are closed and have a count, the one opened last. A newer shift
  // without a count is passed over, and with no match the field starts empty.
  for (const Shift& s : ctx.state.data().shifts) {
    if (!s.closedAt || !s.counted) continue;
    if (!last || s.openedAt > last->openedAt) last = &s;
  }
  if (last) prefill = qs(formatMoneyPlain(*last->counted, currency));

  // Submit is created before the field exists, so both share this holder: the body fills it in
  // later, and it turns null by itself when the field is destroyed.
  auto field = std::make_shared<QPointer<MoneyField>>();
  auto submit = [&ctx, field, currency](const SheetContext& sheet) {
    if (!*field) return;
    const DrawerAmount read = readDrawerAmount((*field)->text().toStdString(), currency);
    // Only unreadable text is refused here; any other kind goes ahead with the value that was
    // read. The close sheet is stricter.
    if (read.kind == DrawerAmount::Kind::unreadable) {
      showMessage(sheet.widget(), qs(ctx.tr("Enter an amount.")), true);
      return;
    }
    runShiftAction(ctx, sheet, [&] { return ctx.state.openShiftAndSave(read.value); });
  };

  SheetSpec spec;
  spec.title = qs(ctx.tr("Open shift"));
  spec.maxWidth = 400;
  spec.body = [&ctx, field, currency, prefill, submit](const SheetContext& sheet) {
    MoneyField::Options options;
    options.autofocus = true;
    // Submitting from the field runs the same function as the button, with its own copy of the
    // sheet context.
    options.onSubmit = [submit, sheet] { submit(sheet); };
    auto* f = new MoneyField(currency, qs(ctx.tr("Cash in drawer now (float)")), options);
    f->setObjectName(QStringLiteral("floatField"));
    f->setText(prefill);
    *field = f;
    return f;
  };
  showDrawerSheet(std::move(spec), qs(ctx.tr("Open shift")), submit);
}

// ---- Pay in or out -----------------------------------------------------------------------------

void DrawerCard::showPayInOutSheet() {
  UiContext& ctx = ctx_;
  const Currency currency = ctx.state.data().settings.currency;
  // The pay sheet's version of the shared holder: submit is made first, the body sets the three
  // pointers, and each turns null when its widget is destroyed.
  struct Fields {
    QPointer<SegmentedControl> direction;
    QPointer<MoneyField> amount;
    QPointer<QLineEdit> reason;
  };
  auto fields = std::make_shared<Fields>();
  auto submit = [&ctx, fields, currency](const SheetContext& sheet) {
    if (!fields->amount || !fields->direction || !fields->reason) return;
    const std::optional<int64_t> amount =
        parseMoney(fields->amount->text().toStdString(), currency);
    // Zero and negative amounts are refused along with unreadable ones, because the sign comes
    // from the direction control alone.
    if (!amount || *amount < 1) {
      showMessage(sheet.widget(), qs(ctx.tr("Enter an amount.")), true);
      return;
    }
    // Index 0 is "Take out", the first label given to the control below, so reordering those
    // labels would reverse the sign. An amount of 500 is passed on as -500 when taken out and as
    // 500 when put in.
    const bool takeOut = fields->direction->selected() == 0;
    const int64_t signedAmount = takeOut ? -*amount : *amount;
    // The reason is optional: an empty one is passed on as it is.
    const std::string reason(trimText(fields->reason->text().toStdString()));
    runShiftAction(ctx, sheet, [&] { return ctx.state.payInOutAndSave(signedAmount, reason); });
  };

  SheetSpec spec;
  spec.title = qs(ctx.tr("Pay in or out"));
  spec.maxWidth = 420;
  spec.body = [&ctx, fields, currency, submit](const SheetContext& sheet) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* direction =
        new SegmentedControl({qs(ctx.tr("Take out")), qs(ctx.tr("Put in"))}, 0, body);
    direction->setObjectName(QStringLiteral("direction"));
    MoneyField::Options options;
    options.autofocus = true;
    options.onSubmit = [submit, sheet] { submit(sheet); };
    auto* amount = new MoneyField(currency, qs(ctx.tr("Amount")), options, body);
    amount->setObjectName(QStringLiteral("amountField"));
    auto* reason = new LabeledField(qs(ctx.tr("Reason")), body);
    reason->setObjectName(QStringLiteral("reasonField"));
    // Under the field, on as many lines as the language needs.
    reason->setNote(qs(ctx.tr("e.g. bank deposit, change float, petty cash")));
    // Return in the reason field submits too, just as it does in the amount field.
    QObject::connect(reason->edit(), &QLineEdit::returnPressed, reason,
                     [submit, sheet] { submit(sheet); });
    column->addWidget(direction);
    column->addWidget(amount);
    column->addWidget(reason);
    fields->direction = direction;
    fields->amount = amount;
    fields->reason = reason->edit();
    return body;
  };
  showDrawerSheet(std::move(spec), qs(ctx.tr("Save")), submit);
}

// ---- Close shift -------------------------------------------------------------------------------

void DrawerCard::showCloseShiftSheet() {
  UiContext& ctx = ctx_;
  const Shift* open = findOpenShift(ctx.state.data());
  // Without an open shift there is nothing to summarize, so no sheet appears.
  if (!open) return;
  const Currency currency = ctx.state.data().settings.currency;
  // Worked out once, when the sheet opens.
  const ShiftSummary summary = ctx.state.summarizeShift(*open);

  auto field = std::make_shared<QPointer<MoneyField>>();
  auto submit = [&ctx, field, currency](const SheetContext& sheet) {
    if (!*field) return;
    const DrawerAmount read = readDrawerAmount((*field)->text().toStdString(), currency);
    // Every kind other than a real amount is refused, including those the open sheet lets through,
    // so a shift is not closed here without a count.
    if (read.kind != DrawerAmount::Kind::amount) {
      showMessage(sheet.widget(), qs(ctx.tr("Count the cash and enter the amount.")), true);
      return;
    }
    runShiftAction(ctx, sheet, [&] { return ctx.state.closeShiftAndSave(read.value); });
  };

  SheetSpec spec;
  spec.title = qs(ctx.tr("Close shift"));
  spec.maxWidth = 440;
  // Captures the summary by value and not the shift pointer, since the app's data may change while
  // the sheet is open.
  spec.body = [&ctx, field, currency, summary, submit](const SheetContext& sheet) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto money = [&](int64_t v) { return qs(formatMoney(v, currency)); };
    // Refunds are shown negated, 300 as -300. Account payments are what customers paid less what
    // went to suppliers: 500 in and 200 out show as 300.
    const std::pair<std::string_view, int64_t> rows[] = {
        {trKey("Opening float"), summary.shift.openingFloat},
        {trKey("Cash sales"), summary.cashSales},
        {trKey("Cash refunds"), subMoney(0, summary.cashRefunds)},
        {trKey("Account payments"), subMoney(summary.customerCash, summary.supplierCash)},
        {trKey("Paid in / out"), summary.cashMoves},
    };
    for (const auto& [label, value] : rows) {
      column->addWidget(amountRow(qs(ctx.tr(label)), money(value), 400, 400, body));
    }
    auto* divider = new Divider(body);
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    QWidget* expected =
        amountRow(qs(ctx.tr("Expected cash")), money(summary.expectedCash), 700, 800, body);
    expected->setObjectName(QStringLiteral("expectedRow"));
    column->addWidget(expected);
    column->addSpacing(14);
    MoneyField::Options options;
    options.autofocus = true;
    options.onSubmit = [submit, sheet] { submit(sheet); };
    // Starts empty, unlike the float field, so the count has to be typed in.
    auto* f = new MoneyField(currency, qs(ctx.tr("Cash counted")), options, body);
    f->setObjectName(QStringLiteral("countedField"));
    column->addWidget(f);
    *field = f;
    return body;
  };
  // Receives the card only after showDrawerSheet has made sure that it still exists.
  auto showResult = [currency](DrawerCard& card, const std::any& result) {
    auto* outcome = std::any_cast<ActionResult<ShiftSummary>>(&result);
    // A sheet dismissed without closing the shift carries no such result, so nothing is said.
    if (!outcome) return;
    const UiContext& c = card.ctx_;
    const int64_t counted = outcome->value.shift.counted.value_or(0);
    // Counted less expected: 980 against 1000 gives -20, which is negated below and read as "20
    // short"; 1020 gives "20 over". A shortage is styled as an error, a surplus is not.
    const int64_t d = subMoney(counted, outcome->value.expectedCash);
    std::string text;
    bool error = false;
    if (d == 0) {
      text = c.tr("Shift closed. The drawer balances.");
    } else if (d > 0) {
      text = c.tr("Shift closed. {n} over.", {{"n", formatMoney(d, currency)}});
    } else {
      text = c.tr("Shift closed. {n} short.", {{"n", formatMoney(subMoney(0, d), currency)}});
      error = true;
    }
    // The shift is closed either way; a save that failed is said in the same message, so the
    // count's result is not lost behind the error.
    if (!outcome->save.ok()) {
      text += "\n" + saveFailureText(c.state.translator(), c.log, outcome->save);
      error = true;
    }
    showMessage(&card, qs(text), error);
  };
  // Passing showResult replaces the default report, which is why the save failure is added to the
  // message above.
  showDrawerSheet(std::move(spec), qs(ctx.tr("Close shift")), submit, showResult);
}

}  // namespace varnel
