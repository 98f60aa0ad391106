#include "receipt/completion_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/icons.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "receipt/receipt_pdf.h"
#include "receipt/receipt_view.h"

namespace varnel {

namespace {

// A secondary action that shows only its icon (its label as tooltip) when the row it stands in
// has no room for the label, as in the narrow sheet's app bar with long labels.
class CompactButton : public QPushButton {
 public:
  CompactButton(const QString& label, const QIcon& icon, ButtonStyle style = ButtonStyle::outlined)
      : label_(label) {
    setText(label);
    setIcon(icon);
    setToolTip(label);
    setAccessibleName(label);
    setButtonStyle(this, style);
  }
  QSize sizeHint() const override { return full(); }
  QSize minimumSizeHint() const override { return {std::min(full().width(), 56), full().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    const QString wanted = width() < full().width() ? QString() : label_;
    if (text() != wanted) setText(wanted);
  }

 private:
  QSize full() const {
    if (!fullHint_.isValid()) {
      auto* self = const_cast<CompactButton*>(this);
      const QString shown = text();
      self->setText(label_);
      self->fullHint_ = QPushButton::sizeHint();
      self->setText(shown);
    }
    return fullHint_;
  }
  QString label_;
  QSize fullHint_;
};

// Watches the keys that reach the open sheet (its own, and those its buttons let pass): one that
// types text is handed over, and the sheet closes first.
class TypedAway : public QObject {
 public:
  TypedAway(SheetContext sheet, std::function<void(const QString&)> handOver, QObject* parent)
      : QObject(parent), sheet_(std::move(sheet)), handOver_(std::move(handOver)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !sheet_.isOpen()) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // A blank is Space on a focused button; a control or command key types nothing.
    const bool types = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!types) return QObject::eventFilter(watched, event);
    // Copies: closing the sheet deletes this filter along with it.
    const auto handOver = handOver_;
    sheet_.close();
    handOver(text);
    return true;
  }

 private:
  SheetContext sheet_;
  std::function<void(const QString&)> handOver_;
};

}  // namespace

QWidget* makeSaleCompleteBody(UiContext& context, const ReceiptData& receipt, QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setObjectName(QStringLiteral("saleCompleteBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (receipt.sale.change > 0) {
    const std::string amount = formatMoney(receipt.sale.change, receipt.settings.currency);
    auto* change = new QLabel(context.qtr("Give change: {n}", {{"n", amount}}), body);
    change->setObjectName(QStringLiteral("giveChange"));
    const Theme& theme = currentTheme(body);
    change->setFont(themeFont(theme, theme.type.titleLarge, 800));
    QPalette palette = change->palette();
    palette.setColor(QPalette::WindowText, statusColorsOf(body).positive);
    change->setPalette(palette);
    change->setStyleSheet(QStringLiteral("color: %1;").arg(statusColorsOf(body).positive.name()));
    change->setAlignment(Qt::AlignHCenter);
    change->setWordWrap(true);
    column->addWidget(change);
    column->addSpacing(14);
  }
  auto* card = new ReceiptCard(receipt, context.state.translator(), body);
  column->addWidget(card, 0, Qt::AlignHCenter);
  // Room for the card's shadow.
  column->addSpacing(6);
  return body;
}

void showSaleCompleteDialog(UiContext& context, QWidget* screen, const Sale& sale,
                            std::function<void()> closed, std::function<void(const QString&)> typedAway) {
  auto receipt = std::make_shared<ReceiptData>(ReceiptData{sale, context.state.data().settings});
  const bool refund = sale.kind == SaleKind::refund;
  SheetSpec spec;
  spec.title = refund ? context.qtr("Refund complete") : context.qtr("Sale complete");
  spec.maxWidth = 440;
  UiContext* ctx = &context;
  spec.body = [ctx, receipt, typedAway = std::move(typedAway)](const SheetContext& sheet) {
    QWidget* body = makeSaleCompleteBody(*ctx, *receipt);
    if (typedAway && sheet.widget()) {
      sheet.widget()->installEventFilter(new TypedAway(sheet, typedAway, body));
    }
    return body;
  };
  spec.actions = [ctx, receipt, refund](const SheetContext& sheet) {
    const QColor ink = currentTheme().scheme.primary;
    auto* save = new CompactButton(ctx->qtr("Save PDF"),
                                   makeIcon(IconKind::pdfFile, ink, 20, {1.0, 2.0, 3.0}));
    save->setObjectName(QStringLiteral("savePdf"));
    // What the save or the print says when it ends is said over the window, not over the sheet:
    // the sheet may have been closed by then (the next customer's scan closes it), and the
    // receipt of a stored sale is saved or printed all the same.
    QObject::connect(save, &QPushButton::clicked, save, [ctx, receipt, sheet] {
      saveReceiptPdf(*ctx, OverlayHost::of(sheet.widget()), *receipt);
    });
    auto* print =
        new CompactButton(ctx->qtr("Print"), makeIcon(IconKind::printer, ink, 20, {1.0, 2.0, 3.0}));
    print->setObjectName(QStringLiteral("printReceipt"));
    QObject::connect(print, &QPushButton::clicked, print, [ctx, receipt, sheet] {
      printReceipt(*ctx, OverlayHost::of(sheet.widget()), *receipt);
    });
    // In a narrow bar a label never shows cut: each action gives way to its icon, its label
    // kept as tooltip and accessible name.
    const QString doneLabel = refund ? ctx->qtr("Done") : ctx->qtr("New sale");
    auto* done = new CompactButton(
        doneLabel,
        makeIcon(IconKind::cartLight, currentTheme().scheme.onPrimary, 20, {1.0, 2.0, 3.0}),
        ButtonStyle::filled);
    done->setObjectName(QStringLiteral("closeSaleComplete"));
    QObject::connect(done, &QPushButton::clicked, done, [sheet] { sheet.close(); });
    return std::vector<QWidget*>{save, print, done};
  };
  showAdaptiveSheet(screen, std::move(spec), [closed = std::move(closed)](std::any) {
    if (closed) closed();
  });
}

}  // namespace varnel
