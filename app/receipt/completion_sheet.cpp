#include "receipt/completion_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/theme.h"
#include "io/money_text.h"
#include "receipt/receipt_icons.h"
#include "receipt/receipt_pdf.h"
#include "receipt/receipt_view.h"

namespace varnel {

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
    auto* save = makeButton(ctx->qtr("Save PDF"), ButtonStyle::outlined);
    save->setObjectName(QStringLiteral("savePdf"));
    save->setIcon(receiptIcon(ReceiptIcon::pdfFile, ink));
    QObject::connect(save, &QPushButton::clicked, save, [ctx, receipt, sheet] {
      saveReceiptPdf(*ctx, sheet.widget(), *receipt);
    });
    auto* print = makeButton(ctx->qtr("Print"), ButtonStyle::outlined);
    print->setObjectName(QStringLiteral("printReceipt"));
    print->setIcon(receiptIcon(ReceiptIcon::printer, ink));
    QObject::connect(print, &QPushButton::clicked, print, [ctx, receipt, sheet] {
      printReceipt(*ctx, sheet.widget(), *receipt);
    });
    auto* done = makeButton(refund ? ctx->qtr("Done") : ctx->qtr("New sale"), ButtonStyle::filled);
    done->setObjectName(QStringLiteral("closeSaleComplete"));
    done->setIcon(receiptIcon(ReceiptIcon::cart, currentTheme().scheme.onPrimary));
    QObject::connect(done, &QPushButton::clicked, done, [sheet] { sheet.close(); });
    return std::vector<QWidget*>{save, print, done};
  };
  showAdaptiveSheet(screen, std::move(spec), [closed = std::move(closed)](std::any) {
    if (closed) closed();
  });
}

}  // namespace varnel
