#include "sales/sale_detail.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "frame/background_work.h"
#include "frame/controls.h"
#include "frame/icons.h"
#include "frame/input_hold.h"
#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "ops/operations.h"
#include "sales/history_list.h"
#include "sales/refund_form.h"
#include "sales/refund_sheet.h"
#include "sales/sale_receipt.h"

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

namespace {

// What the open sheet shows of the sale's refunds. While the days on disk are read, `refunds` is
// none: a bar runs where the badge goes and "Refund" waits, disabled.
struct DetailView {
  std::optional<SaleRefundState> refunds;
  QPointer<QWidget> slot;  // holds the bar, then the badge
  QPointer<QPushButton> refund;
};

void showRefundState(UiContext& context, DetailView& view) {
  if (view.slot) {
    QLayout* layout = view.slot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (!view.refunds) {
      auto* bar = new QProgressBar(view.slot);
      bar->setObjectName(QStringLiteral("refundsReading"));
      bar->setRange(0, 0);
      bar->setTextVisible(false);
      bar->setFixedHeight(4);
      layout->addWidget(bar);
      layout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    } else if (view.refunds->partlyRefunded) {
      auto* badge = new StatusBadge(context.qtr("Partly refunded"), statusColorsOf(view.slot).warning, view.slot);
      badge->setObjectName(QStringLiteral("partlyRefunded"));
      layout->addWidget(badge);
      layout->setAlignment(badge, Qt::AlignHCenter);
      layout->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    }
  }
  if (view.refund) {
    view.refund->setEnabled(view.refunds.has_value());
    view.refund->setVisible(!view.refunds || view.refunds->canRefund);
  }
}

// The refunds of the sale in memory and those read from disk, or, when the days could not be read,
// those in memory only: a refund is checked again (and refused with the reason) when it is asked for.
SaleRefundState refundStateOf(UiContext& context, const Sale& sale, const WorkOutcome<std::vector<Sale>>& onDisk) {
  if (!onDisk.ok()) {
    std::string reason = "unknown error";
    try {
      std::rethrow_exception(onDisk.error);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
    context.log.write(std::string("Varnel error: reading the refunds of ") + sale.number + " failed: " + reason);
    return saleRefundState(sale, refundedQtyByLine(context.state.data(), sale));
  }
  return saleRefundState(sale, refundedQtyByLine(context.state.data(), sale, *onDisk.value));
}

}  // namespace

void showSaleDetail(UiContext& context, QWidget* screen, const Sale& saleIn,
                    std::function<void(bool reading)> readingDisk) {
  const Sale sale = saleIn;  // the list may move or replace its record meanwhile
  auto view = std::make_shared<DetailView>();
  // A sale's later refunds may stand in days on disk; reading years of them takes longer than a
  // frame, so it runs on a worker while the sheet shows the receipt. A refund has none to look for.
  const std::string day = dayKey(sale.time);
  const bool readDisk =
      sale.kind != SaleKind::refund && !context.state.store().daysNotInMemoryFrom(day).empty();
  if (!readDisk) view->refunds = saleRefundState(sale, refundedQtyByLine(context.state.data(), sale));
  const std::string refundFor = refundForText(context.state.data(), sale, context.state.translator());

  UiContext* ctx = &context;
  QPointer<QWidget> guard(screen);
  SheetSpec spec;
  spec.title = QString::fromStdString(sale.number);
  spec.maxWidth = 460;
  spec.body = [ctx, sale, view, refundFor](const SheetContext&) {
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
    view->slot = new QWidget(body);
    auto* slotColumn = new QVBoxLayout(view->slot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    slotColumn->setSpacing(0);
    column->addWidget(view->slot);
    column->addWidget(makeSaleReceiptCard(*ctx, sale, body), 0, Qt::AlignHCenter);
    return body;
  };
  // A window narrower than the dialog form shows the sheet as a page whose app bar holds the
  // title and every action: there the actions show their icons only (their labels stay as
  // tooltips and accessible names), so that three of them and the title fit beside the close
  // button.
  const bool compact = screen && screen->window()->width() < kWideLayoutWidth;
  spec.actions = [ctx, sale, view, guard, compact](const SheetContext& sheet) {
    const ColorScheme& s = currentTheme().scheme;
    auto label = [compact](QPushButton* button) {
      if (!compact) return;
      button->setToolTip(button->text());
      button->setAccessibleName(button->text());
      button->setText(QString());
      button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px 12px; }"));
    };
    std::vector<QWidget*> actions;
    if (sale.kind != SaleKind::refund) {
      auto* refund = makeButton(ctx->qtr("Refund"), ButtonStyle::text);
      refund->setObjectName(QStringLiteral("startRefund"));
      refund->setIcon(makeIcon(IconKind::undo, s.primary, 18, {1.0, 2.0, 3.0},
                               QGuiApplication::layoutDirection() == Qt::RightToLeft));
      QObject::connect(refund, &QPushButton::clicked, refund, [ctx, sale, view, sheet, guard] {
        // The detail closes first; the refund sheet opens over the history page with the
        // refunds the detail has just read.
        if (!sheet.isOpen() || !view->refunds) return;
        const std::vector<double> refunded = view->refunds->refunded;
        sheet.close();
        if (guard) showRefundDialog(*ctx, guard, sale, refunded);
      });
      label(refund);
      view->refund = refund;
      actions.push_back(refund);
    }
    auto* pdf = makeButton(ctx->qtr("PDF"), ButtonStyle::outlined);
    pdf->setIcon(makeIcon(IconKind::pdfFile, s.primary, 20, {1.0, 2.0, 3.0}));
    QObject::connect(pdf, &QPushButton::clicked, pdf,
                     [ctx, sale, sheet] { saveSaleReceiptPdf(*ctx, sheet.widget(), sale); });
    auto* print = makeButton(ctx->qtr("Print"), ButtonStyle::filled);
    print->setIcon(makeIcon(IconKind::printer, s.onPrimary, 20, {1.0, 2.0, 3.0}));
    QObject::connect(print, &QPushButton::clicked, print,
                     [ctx, sale, sheet] { printSaleReceipt(*ctx, sheet.widget(), sale); });
    label(pdf);
    label(print);
    actions.push_back(pdf);
    actions.push_back(print);
    return actions;
  };
  showAdaptiveSheet(screen, std::move(spec));
  showRefundState(context, *view);
  if (!readDisk) return;

  // The data folder is the worker's until it is done: no input reaches the app meanwhile (no
  // action can save), and the screen pauses its own reading of older days.
  if (readingDisk) readingDisk(true);
  std::function<void()> letGo = holdInput();
  DataStore* store = &context.state.store();
  runInBackground<std::vector<Sale>>(
      [store, id = sale.id, day] { return store->refundsOfSaleOnDisk(id, day); },
      [ctx, sale, view, letGo, readingDisk](WorkOutcome<std::vector<Sale>> onDisk) {
        letGo();
        if (readingDisk) readingDisk(false);
        view->refunds = refundStateOf(*ctx, sale, onDisk);
        showRefundState(*ctx, *view);
      });
}

}  // namespace varnel
