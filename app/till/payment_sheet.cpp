#include "till/payment_sheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "ops/cart_totals.h"
#include "receipt/receipt_rows.h"
#include "till/payment_session.h"

namespace varnel {

namespace {

// Two columns: the first at the start edge and the second at the end while both fit whole side
// by side; in less width the second stands under the first, each across the whole width. (The
// sale's total and what is still due, near the largest amount a sale may come to.)
class BesideOrUnder : public QLayout {
 public:
  BesideOrUnder(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}
  ~BesideOrUnder() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return {besideWidth(), heightForWidth(besideWidth())}; }
  QSize minimumSize() const override {
    const QMargins m = contentsMargins();
    int width = 0;
    for (QLayoutItem* item : items_) width = std::max(width, item->sizeHint().width());
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }

 private:
  int besideWidth() const {
    const QMargins m = contentsMargins();
    int width = m.left() + m.right();
    for (QLayoutItem* item : items_) width += item->sizeHint().width();
    return width + spacing_ * std::max(0, count() - 1);
  }
  int arrange(const QRect& rect, bool apply) const {
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : QApplication::layoutDirection();
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    const bool beside = besideWidth() <= rect.width();
    int height = 0;
    if (beside) {
      for (QLayoutItem* item : items_) height = std::max(height, item->sizeHint().height());
    }
    int y = inner.y();
    for (int i = 0; i < count(); ++i) {
      QLayoutItem* item = items_[i];
      const QSize s = item->sizeHint();
      QRect place;
      if (beside) {
        const int x = i == 0 ? inner.x() : inner.x() + inner.width() - s.width();
        place = QRect(x, inner.y() + (height - s.height()) / 2, s.width(), s.height());
      } else {
        if (i > 0) y += spacing_;
        place = QRect(inner.x(), y, inner.width(), s.height());
        y += s.height();
      }
      if (apply) item->setGeometry(QStyle::visualRect(direction, rect, place));
    }
    if (!beside) height = y - inner.y();
    return height + m.top() + m.bottom();
  }
  QList<QLayoutItem*> items_;
  int spacing_;
};

// The money field's label follows the selected method; the field itself stays (and keeps the
// focus and what was typed).
void setFieldLabel(MoneyField* field, const QString& text) {
  for (QLabel* label : field->findChildren<QLabel*>()) {
    if (label->property("fieldLabel").toBool()) {
      label->setText(text);
      label->setVisible(!text.isEmpty());
    }
  }
}

void setColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

// The sheet's state and its actions; shared by the body and the "Complete sale" button.
class PaymentFlow : public std::enable_shared_from_this<PaymentFlow> {
 public:
  PaymentFlow(UiContext& context, int64_t due, Currency currency)
      : context(context), session(due, std::move(currency)) {}

  bool cartHasCustomer() const { return context.state.cart().customer != nullptr; }

  void showRefusal(QWidget* where, const PaymentMessage& message) const {
    showMessage(where, context.qtr(message.text, message.values), true);
  }

  void submit(const SheetContext& sheet);

  UiContext& context;
  PaymentSession session;
  std::function<void()> refresh;  // rebuilds the body from the session
};

void PaymentFlow::submit(const SheetContext& sheet) {
  if (session.busy() || !sheet.isOpen()) return;
  auto payments = session.paymentsToComplete(cartHasCustomer());
  if (auto* refusal = std::get_if<PaymentMessage>(&payments)) {
    showRefusal(sheet.widget(), *refusal);
    return;
  }
  session.setBusy(true);
  auto keep = shared_from_this();
  const auto result = runWithErrorDisplay(
      sheet.widget(), context.state.translator(), context.log,
      [&] { return context.state.checkout(std::get<std::vector<Payment>>(payments)); });
  session.setBusy(false);
  // A sale that came back is done, also when a save failed: the sheet closes with it.
  if (result) sheet.close(PaymentResult{result->value, result->save});
}

// The body of the sheet: summary, method chips, amount row with quick amounts and the change
// line, and the entered payments. Its widgets stay; each change of the session updates them, so
// typing keeps the focus and the cursor.
class PaymentBody : public QWidget {
 public:
  PaymentBody(std::shared_ptr<PaymentFlow> flow, SheetContext sheet)
      : flow_(std::move(flow)), sheet_(std::move(sheet)) {
    setObjectName(QStringLiteral("paymentBody"));
    keyClock_.start();
    UiContext& ctx = flow_->context;
    const Theme& theme = currentTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Summary box.
    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("paymentSummary"));
    summary->setStyleSheet(QStringLiteral("#paymentSummary { background: %1; border-radius: 12px; }")
                               .arg(withAlpha(theme.scheme.primary, 0.08).name(QColor::HexArgb)));
    auto* summaryRow = new BesideOrUnder(summary, 8);
    summaryRow->setContentsMargins(16, 12, 16, 12);
    auto* totalBox = new QWidget(summary);
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(0, 0, 0, 0);
    totalColumn->setSpacing(2);
    auto* totalCaption = new QLabel(ctx.qtr("Total"), summary);
    auto* totalAmount = new QLabel(qs(formatMoney(flow_->session.due(), flow_->session.currency())), summary);
    totalAmount->setObjectName(QStringLiteral("paymentDue"));
    totalAmount->setFont(themeFont(theme, theme.type.headlineSmall, 800));
    totalColumn->addWidget(totalCaption);
    totalColumn->addWidget(totalAmount);
    auto* stateBox = new QWidget(summary);
    auto* stateColumn = new QVBoxLayout(stateBox);
    stateColumn->setContentsMargins(0, 0, 0, 0);
    stateColumn->setSpacing(2);
    stateCaption_ = new QLabel(summary);
    stateCaption_->setObjectName(QStringLiteral("paymentStateCaption"));
    stateCaption_->setFont(themeFont(theme, theme.type.bodyMedium, 800));
    stateAmount_ = new QLabel(summary);
    stateAmount_->setObjectName(QStringLiteral("paymentStateAmount"));
    stateAmount_->setFont(themeFont(theme, theme.type.titleLarge, 800));
    for (QLabel* label : {stateCaption_, stateAmount_}) label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    stateColumn->addWidget(stateCaption_, 0, Qt::AlignTrailing);
    stateColumn->addWidget(stateAmount_, 0, Qt::AlignTrailing);
    summaryRow->addWidget(totalBox);
    summaryRow->addWidget(stateBox);
    column->addWidget(summary);
    column->addSpacing(14);

    // Method chips.
    auto* chips = new QWidget(this);
    auto* flowLayout = new FlowLayout(chips, 8, 8);
    for (PayMethod method : kAllPayMethods) {
      auto* chip = makeButton(qs(payMethodLabel(method, ctx.state.translator())), ButtonStyle::outlined, chips);
      chip->setObjectName(QStringLiteral("method_") + QString::fromLatin1(enumName(method).data()));
      chip->setCheckable(true);
      chip->setMinimumHeight(40);
      connect(chip, &QPushButton::clicked, this, [this, method] {
        flow_->session.setMethod(method);
        update_();
        // The amount is what comes next: typed or scanned digits must land in it.
        focusAmount();
      });
      flowLayout->addWidget(chip);
      chips_.push_back({method, chip});
    }
    column->addWidget(chips);
    column->addSpacing(12);

    // Amount row, quick amounts and the change line: only while something is due.
    entry_ = new QWidget(this);
    auto* entryColumn = new QVBoxLayout(entry_);
    entryColumn->setContentsMargins(0, 0, 0, 0);
    entryColumn->setSpacing(0);
    auto* amountRow = new QHBoxLayout();
    amountRow->setSpacing(8);
    MoneyField::Options options;
    options.autofocus = true;
    options.onSubmit = [this] { enter(); };
    options.onChanged = [this](const QString& text) {
      flow_->session.setAmountText(text.toStdString());
      update_();
    };
    field_ = new MoneyField(flow_->session.currency(), QStringLiteral(" "), options, entry_);
    field_->setObjectName(QStringLiteral("paymentAmount"));
    field_->setText(qs(flow_->session.amountText()));
    // A scanner read or typed digits replace the prefilled amount rather than extend it.
    field_->lineEdit()->installEventFilter(this);
    auto* add = makeButton(ctx.qtr("Add"), ButtonStyle::outlined, entry_);
    add->setObjectName(QStringLiteral("addPayment"));
    connect(add, &QPushButton::clicked, this, [this] { addPayment(); });
    amountRow->addWidget(field_, 1);
    amountRow->addWidget(add, 0, Qt::AlignBottom);
    entryColumn->addLayout(amountRow);
    quick_ = new QWidget(entry_);
    quick_->setObjectName(QStringLiteral("quickAmounts"));
    quickLayout_ = new FlowLayout(quick_, 8, 8);
    entryColumn->addSpacing(8);
    entryColumn->addWidget(quick_);
    change_ = new QLabel(entry_);
    change_->setObjectName(QStringLiteral("changeToGive"));
    change_->setFont(themeFont(theme, theme.type.bodyLarge, 700));
    setColor(change_, statusColorsOf(this).positive);
    change_->setContentsMargins(0, 8, 0, 0);
    entryColumn->addWidget(change_);
    column->addWidget(entry_);

    // Entered payments.
    paymentsBox_ = new QWidget(this);
    paymentsBox_->setObjectName(QStringLiteral("enteredPayments"));
    paymentsLayout_ = new QVBoxLayout(paymentsBox_);
    paymentsLayout_->setContentsMargins(0, 12, 0, 0);
    paymentsLayout_->setSpacing(2);
    column->addWidget(paymentsBox_);
    column->addStretch(1);

    flow_->refresh = [guard = QPointer<PaymentBody>(this)] {
      if (guard) guard->update_();
    };
    update_();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == field_->lineEdit() && event->type() == QEvent::KeyPress &&
        scanRefused(static_cast<QKeyEvent*>(event))) {
      return true;
    }
    if (watched == field_->lineEdit() && event->type() == QEvent::MouseButtonPress) scan_.clear();
    if (watched == field_->lineEdit() && event->type() == QEvent::FocusIn) {
      scan_.clear();
      // After the focus change has settled (a mouse press would place the cursor first).
      QTimer::singleShot(0, field_->lineEdit(), [edit = field_->lineEdit()] { edit->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // Watches the keys of the amount field: a barcode read into it (digits faster than anyone
  // types, then Enter) is not an amount of money. Its Enter does not complete or add anything;
  // the field gets back what it held before the scan, selected, and the cashier is told. (Text
  // that no person types as money is refused by the session whatever its timing.)
  bool scanRefused(QKeyEvent* key) {
    // The platform's time of the key, when it gives one: it is when the key was struck, not
    // when this sheet got round to it after drawing what the keys before it changed.
    const int64_t now = key->timestamp() != 0 ? static_cast<int64_t>(key->timestamp())
                                              : keyClock_.elapsed();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const bool scanned = scan_.enterEndsScan();
      scan_.clear();
      if (!scanned) return false;
      showText(beforeScan_);
      field_->lineEdit()->selectAll();
      flow_->showRefusal(sheet_.widget(), PaymentMessage{std::string(kScannedCodeText), {}});
      return true;
    }
    if (!key->text().isEmpty() && key->text().at(0).isPrint() && !key->isAutoRepeat()) {
      if (scan_.key(now)) beforeScan_ = field_->text();
    } else {
      // An editing or moving key, or a held key repeating, is a person at the keyboard.
      scan_.clear();
    }
    return false;
  }

  void focusAmount() {
    if (!entry_->isVisible()) return;
    field_->lineEdit()->setFocus(Qt::OtherFocusReason);
    field_->lineEdit()->selectAll();
  }

  // The sheet puts this text in the amount field: what the keys typed before is no burst.
  void showText(const QString& text) {
    scan_.clear();
    if (field_->text() != text) field_->setText(text);
    flow_->session.setAmountText(text.toStdString());
    update_();
  }

  void enter() {
    if (flow_->session.enterCompletes()) {
      flow_->submit(sheet_);
    } else {
      addPayment();
    }
  }

  void addPayment() {
    if (auto refusal = flow_->session.add(flow_->cartHasCustomer())) {
      flow_->showRefusal(sheet_.widget(), *refusal);
      // What was refused stays to be seen, selected: the next amount typed replaces it.
      focusAmount();
      return;
    }
    showText(qs(flow_->session.amountText()));
    focusAmount();
  }

  void update_() {
    UiContext& ctx = flow_->context;
    const PaymentSession& s = flow_->session;
    const Currency& currency = s.currency();
    const StatusColors status = statusColorsOf(this);
    if (s.settled()) {
      stateCaption_->setText(ctx.qtrIn("till", "Change"));
      stateAmount_->setText(qs(formatMoney(std::max<int64_t>(-s.remaining(), 0), currency)));
      setColor(stateCaption_, status.positive);
      setColor(stateAmount_, status.positive);
    } else {
      stateCaption_->setText(ctx.qtr("Still due"));
      stateAmount_->setText(qs(formatMoney(s.remaining(), currency)));
      setColor(stateCaption_, status.negative);
      setColor(stateAmount_, status.negative);
    }
    for (auto& [method, chip] : chips_) {
      const bool selected = method == s.method();
      chip->setChecked(selected);
      setButtonStyle(chip, selected ? ButtonStyle::filled : ButtonStyle::outlined);
    }
    entry_->setVisible(!s.settled());
    const std::string methodLabel = payMethodLabel(s.method(), ctx.state.translator());
    setFieldLabel(field_, ctx.qtr("{method} received", {{"method", methodLabel}}));
    if (field_->text().toStdString() != s.amountText()) field_->setText(qs(s.amountText()));

    const std::vector<int64_t> quick = s.offeredQuickAmounts();
    if (quick != shownQuick_) {
      while (QLayoutItem* item = quickLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
      }
      for (int64_t amount : quick) {
        auto* button = makeButton(qs(formatMoney(amount, currency)), ButtonStyle::outlined, quick_);
        button->setObjectName(QStringLiteral("quickAmount"));
        button->setMinimumHeight(36);
        // A click leaves the keyboard focus in the amount field, so that Enter completes with
        // the picked amount and a scan lands where it is refused; Tab still reaches the button.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, [this, amount] {
          flow_->session.pickQuickAmount(amount);
          showText(qs(flow_->session.amountText()));
          focusAmount();
        });
        quickLayout_->addWidget(button);
      }
      shownQuick_ = quick;
    }
    quick_->setVisible(!quick.empty());
    const auto change = s.changeToGive();
    change_->setVisible(change.has_value());
    if (change) change_->setText(ctx.qtr("Change to give: {n}", {{"n", formatMoney(*change, currency)}}));

    if (s.payments() != shownPayments_) {
      while (QLayoutItem* item = paymentsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
      }
      for (size_t i = 0; i < s.payments().size(); ++i) paymentsLayout_->addWidget(paymentRow(i));
      shownPayments_ = s.payments();
    }
    paymentsBox_->setVisible(!s.payments().empty());
  }

  QWidget* paymentRow(size_t index) {
    UiContext& ctx = flow_->context;
    const Payment& payment = flow_->session.payments()[index];
    auto* row = new QWidget(paymentsBox_);
    row->setObjectName(QStringLiteral("enteredPayment"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* icon = new QLabel(row);
    icon->setPixmap(
        makeIcon(IconKind::checkCircle, statusColorsOf(this).positive, 20, {1.0, 2.0, 3.0})
            .pixmap(20, 20));
    auto* label = new QLabel(qs(payMethodLabel(payment.method, ctx.state.translator())), row);
    auto* amount = new QLabel(qs(formatMoney(payment.amount, flow_->session.currency())), row);
    amount->setFont(themeFont(currentTheme(this), currentTheme(this).type.bodyMedium, 700));
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removePayment"));
    remove->setProperty("iconButton", true);
    remove->setIcon(makeIcon(IconKind::closeSolid, currentTheme(this).scheme.onSurfaceVariant, 20,
                             {1.0, 2.0, 3.0}));
    remove->setToolTip(ctx.qtr("Remove"));
    remove->setAccessibleName(ctx.qtr("Remove"));
    connect(remove, &QToolButton::clicked, this, [this, index] {
      flow_->session.remove(index);
      showText(qs(flow_->session.amountText()));
      focusAmount();
    });
    line->addWidget(icon);
    line->addWidget(label, 1);
    line->addWidget(amount);
    line->addWidget(remove);
    return row;
  }

  std::shared_ptr<PaymentFlow> flow_;
  SheetContext sheet_;
  QElapsedTimer keyClock_;
  ScanDetector scan_;
  QString beforeScan_;
  QLabel* stateCaption_ = nullptr;
  QLabel* stateAmount_ = nullptr;
  std::vector<std::pair<PayMethod, QPushButton*>> chips_;
  QWidget* entry_ = nullptr;
  MoneyField* field_ = nullptr;
  QWidget* quick_ = nullptr;
  FlowLayout* quickLayout_ = nullptr;
  std::vector<int64_t> shownQuick_{-1};
  QLabel* change_ = nullptr;
  QWidget* paymentsBox_ = nullptr;
  QVBoxLayout* paymentsLayout_ = nullptr;
  std::vector<Payment> shownPayments_{{PayMethod::other, -1}};
};

}  // namespace

void showPaymentSheet(UiContext& context, QWidget* screen,
                      std::function<void(std::optional<PaymentResult>)> done) {
  const Settings& settings = context.state.data().settings;
  const int64_t due = computeCartTotals(context.state.cart(), settings).total;
  auto flow = std::make_shared<PaymentFlow>(context, due, settings.currency);
  SheetSpec spec;
  spec.title = context.qtr("Payment");
  spec.maxWidth = 480;
  spec.body = [flow](const SheetContext& sheet) { return new PaymentBody(flow, sheet); };
  spec.actions = [flow](const SheetContext& sheet) {
    auto* complete = makeButton(flow->context.qtr("Complete sale"), ButtonStyle::filled);
    complete->setObjectName(QStringLiteral("completeSale"));
    complete->setIcon(
        makeIcon(IconKind::checkSolid, currentTheme().scheme.onPrimary, 20, {1.0, 2.0, 3.0}));
    complete->setMinimumSize(200, 52);
    QObject::connect(complete, &QPushButton::clicked, complete, [flow, sheet] { flow->submit(sheet); });
    return std::vector<QWidget*>{complete};
  };
  showAdaptiveSheet<PaymentResult>(screen, std::move(spec), std::move(done));
}

}  // namespace varnel
