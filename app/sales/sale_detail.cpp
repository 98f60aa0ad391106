#include "sales/sale_detail.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/controls.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "ops/operations.h"
#include "sales/history_list.h"
#include "sales/refund_form.h"
#include "sales/refund_sheet.h"
#include "sales/sale_receipt.h"
#include "receipt/receipt_icons.h"
#include "sales/sales_icons.h"

namespace varnel {

SaleRefundState saleRefundState(const Sale& sale, const std::vector<double>& refunded) {
  SaleRefundState state;
  state.refunded = refunded;
  state.refunded.resize(sale.lines.size(), 0.0);
  if (sale.kind == SaleKind::refund) return state;
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    if (sale.lines[i].qty - state.refunded[i] > kRefundableQtyTolerance) state.canRefund = true;
    if (state.refunded[i] > 0) state.partlyRefunded = true;
  }
  return state;
}

std::string refundForText(const ShopData& data, const Sale& sale, const Translator& translator) {
  if (sale.kind != SaleKind::refund || !sale.refundOf) return {};
  const Sale* original = findSaleById(data, *sale.refundOf);
  // The words for a sale not in memory are shown as written, in every language.
  const std::string number = original ? original->number : std::string("an older sale");
  return translator.translateWithValues("Refund for {n}", {{"n", number}});
}

void showSaleDetail(UiContext& context, QWidget* screen, const Sale& saleIn) {
  const Sale sale = saleIn;  // the list may move or replace its record meanwhile
  std::vector<double> refunded;
  try {
    refunded = context.state.refundedQtyFor(sale);
  } catch (const std::exception& e) {
    // A later day that cannot be read: what is in memory is shown, and a refund is checked
    // again (and refused with the reason) when it is asked for.
    context.log.write(std::string("Varnel error: reading the refunds of ") + sale.number +
                      " failed: " + e.what());
    refunded = refundedQtyByLine(context.state.data(), sale);
  }
  const SaleRefundState refundState = saleRefundState(sale, refunded);
  const std::string refundFor = refundForText(context.state.data(), sale, context.state.translator());

  UiContext* ctx = &context;
  QPointer<QWidget> guard(screen);
  SheetSpec spec;
  spec.title = QString::fromStdString(sale.number);
  spec.maxWidth = 460;
  spec.body = [ctx, sale, refundState, refundFor](const SheetContext&) {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("saleDetailBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!refundFor.empty()) {
      auto* line = new QLabel(QString::fromStdString(refundFor), body);
      line->setObjectName(QStringLiteral("refundFor"));
      line->setWordWrap(true);
      line->setAlignment(Qt::AlignHCenter);
      column->addWidget(line);
      column->addSpacing(10);
    }
    if (refundState.partlyRefunded) {
      auto* badge = new StatusBadge(ctx->qtr("Partly refunded"), statusColorsOf(body).warning, body);
      badge->setObjectName(QStringLiteral("partlyRefunded"));
      column->addWidget(badge, 0, Qt::AlignHCenter);
      column->addSpacing(10);
    }
    column->addWidget(makeSaleReceiptCard(*ctx, sale, body), 0, Qt::AlignHCenter);
    return body;
  };
  // A window narrower than the dialog form shows the sheet as a page whose app bar holds the
  // title and every action: there the actions show their icons only (their labels stay as
  // tooltips and accessible names), so that three of them and the title fit beside the close
  // button.
  const bool compact = screen && screen->window()->width() < kWideLayoutWidth;
  spec.actions = [ctx, sale, refundState, guard, compact](const SheetContext& sheet) {
    const ColorScheme& s = currentTheme().scheme;
    auto label = [compact](QPushButton* button) {
      if (!compact) return;
      button->setToolTip(button->text());
      button->setAccessibleName(button->text());
      button->setText(QString());
      button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 12px; }"));
    };
    std::vector<QWidget*> actions;
    if (refundState.canRefund) {
      auto* refund = makeButton(ctx->qtr("Refund"), ButtonStyle::text);
      refund->setObjectName(QStringLiteral("startRefund"));
      refund->setIcon(salesIcon(SalesIcon::undo, s.primary, 18,
                                QGuiApplication::layoutDirection() == Qt::RightToLeft));
      QObject::connect(refund, &QPushButton::clicked, refund, [ctx, sale, sheet, guard] {
        // The detail closes first; the refund sheet opens over the history page.
        if (!sheet.isOpen()) return;
        sheet.close();
        if (guard) showRefundDialog(*ctx, guard, sale);
      });
      label(refund);
      actions.push_back(refund);
    }
    auto* pdf = makeButton(ctx->qtr("PDF"), ButtonStyle::outlined);
    pdf->setIcon(receiptIcon(ReceiptIcon::pdfFile, s.primary));
    QObject::connect(pdf, &QPushButton::clicked, pdf,
                     [ctx, sale, sheet] { saveSaleReceiptPdf(*ctx, sheet.widget(), sale); });
    auto* print = makeButton(ctx->qtr("Print"), ButtonStyle::filled);
    print->setIcon(receiptIcon(ReceiptIcon::printer, s.onPrimary));
    QObject::connect(print, &QPushButton::clicked, print,
                     [ctx, sale, sheet] { printSaleReceipt(*ctx, sheet.widget(), sale); });
    label(pdf);
    label(print);
    actions.push_back(pdf);
    actions.push_back(print);
    return actions;
  };
  showAdaptiveSheet(screen, std::move(spec));
}

}  // namespace varnel
