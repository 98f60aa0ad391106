#include "sales/sale_receipt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "sales/sales_icons.h"

namespace varnel {

// PLACEHOLDER: stands in for the shared receipt card until the receipt view is merged in.
QWidget* makeSaleReceiptCard(UiContext& context, const Sale& sale, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("receiptPlaceholder"));
  card->setFixedWidth(340);
  card->setStyleSheet(QStringLiteral(
      "QFrame#receiptPlaceholder { background: white; border: 1px solid #E5E7EB; border-radius: 6px; }"
      " QLabel { color: #111827; }"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 18);
  auto* number = new QLabel(QString::fromStdString(sale.number), card);
  auto* total = new QLabel(
      QString::fromStdString(formatMoney(sale.total(), context.state.data().settings.currency)), card);
  column->addWidget(number, 0, Qt::AlignHCenter);
  column->addWidget(total, 0, Qt::AlignHCenter);
  return card;
}

void saveSaleReceiptPdf(UiContext& context, QWidget* sheet, const Sale& sale) {
  runWithErrorDisplay(sheet, context.state.translator(), context.log, [] {
    throw std::runtime_error("the receipt PDF is not part of this build yet");
  });
}

void printSaleReceipt(UiContext& context, QWidget* sheet, const Sale& sale) {
  runWithErrorDisplay(sheet, context.state.translator(), context.log, [] {
    throw std::runtime_error("printing is not part of this build yet");
  });
}

void showRefundComplete(UiContext& context, QWidget* screen, const Sale& refund,
                        std::function<void()> closed) {
  UiContext* ctx = &context;
  SheetSpec spec;
  spec.title = context.qtr("Refund complete");
  spec.maxWidth = 440;
  spec.body = [ctx, refund](const SheetContext&) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeSaleReceiptCard(*ctx, refund, body), 0, Qt::AlignHCenter);
    return body;
  };
  spec.actions = [ctx, refund](const SheetContext& sheet) {
    const QColor primary = currentTheme().scheme.primary;
    const QColor onPrimary = currentTheme().scheme.onPrimary;
    auto* pdf = makeButton(ctx->qtr("Save PDF"), ButtonStyle::outlined);
    pdf->setIcon(salesIcon(SalesIcon::pdfFile, primary, 18));
    auto* print = makeButton(ctx->qtr("Print"), ButtonStyle::outlined);
    print->setIcon(salesIcon(SalesIcon::printer, primary, 18));
    auto* done = makeButton(ctx->qtr("Done"), ButtonStyle::filled);
    (void)onPrimary;
    QObject::connect(pdf, &QPushButton::clicked, pdf,
                     [ctx, refund, sheet] { saveSaleReceiptPdf(*ctx, sheet.widget(), refund); });
    QObject::connect(print, &QPushButton::clicked, print,
                     [ctx, refund, sheet] { printSaleReceipt(*ctx, sheet.widget(), refund); });
    QObject::connect(done, &QPushButton::clicked, done, [sheet] { sheet.close(); });
    return std::vector<QWidget*>{pdf, print, done};
  };
  showAdaptiveSheet(screen, std::move(spec), [closed = std::move(closed)](std::any) {
    if (closed) closed();
  });
}

}  // namespace varnel
