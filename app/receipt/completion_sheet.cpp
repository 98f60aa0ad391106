#include "receipt/completion_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "frame/theme.h"
#include "io/money_text.h"
#include "receipt/receipt_icons.h"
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
                            std::function<void()> closed) {
  auto receipt = std::make_shared<ReceiptData>(ReceiptData{sale, context.state.data().settings});
  const bool refund = sale.kind == SaleKind::refund;
  SheetSpec spec;
  spec.title = refund ? context.qtr("Refund complete") : context.qtr("Sale complete");
  spec.maxWidth = 440;
  UiContext* ctx = &context;
  spec.body = [ctx, receipt](const SheetContext&) { return makeSaleCompleteBody(*ctx, *receipt); };
  spec.actions = [ctx, receipt, refund](const SheetContext& sheet) {
    const QColor ink = currentTheme().scheme.primary;
    auto* save = new CompactButton(ctx->qtr("Save PDF"), receiptIcon(ReceiptIcon::pdfFile, ink));
    save->setObjectName(QStringLiteral("savePdf"));
    QObject::connect(save, &QPushButton::clicked, save, [ctx, receipt, sheet] {
      saveReceiptPdf(*ctx, sheet.widget(), *receipt);
    });
    auto* print = new CompactButton(ctx->qtr("Print"), receiptIcon(ReceiptIcon::printer, ink));
    print->setObjectName(QStringLiteral("printReceipt"));
    QObject::connect(print, &QPushButton::clicked, print, [ctx, receipt, sheet] {
      printReceipt(*ctx, sheet.widget(), *receipt);
    });
    // In a narrow bar a label never shows cut: each action gives way to its icon, its label
    // kept as tooltip and accessible name.
    const QString doneLabel = refund ? ctx->qtr("Done") : ctx->qtr("New sale");
    auto* done = new CompactButton(doneLabel, receiptIcon(ReceiptIcon::cart, currentTheme().scheme.onPrimary),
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
