/*
 * Shows the figures of one chosen range and keeps them in step with the app's state. A state
 * notification, the first showing or the drawer card's callback leads to refresh(), and a chip to
 * chooseRange(); both can reach computeNow(), which leaves either a report or an error behind.
 * buildReportArea() then turns whichever is there into widgets, throwing away the previous ones.
 * The chips and the low-stock card are rebuilt apart from the report, as they do not depend on its
 * figures. Export works from the same stored report and range, and everything it does later checks
 * that the page still exists.
 */
#include "reports/reports_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <any>
#include <exception>
#include <string>
#include <vector>

#include "frame/app_root.h"
#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/money_text.h"
#include "io/save_text.h"
#include "ops/report_csv.h"
#include "reports/drawer_card.h"
#include "reports/report_view.h"
#include "reports/report_widgets.h"
#include "reports/sales_chart.h"

namespace varnel {

namespace {

// Read by position next to kAllReportRanges in buildChips(), so both must have the same order and
// length; a new range needs its label at the same place.
constexpr std::string_view kRangeLabels[] = {trKey("Today"), trKey("Yesterday"),
                                             trKey("Last 7 days"), trKey("Last 30 days"),
                                             trKey("This month")};

// Indexed by the numeric value of the payment method, so the order here must follow that enum; a
// method without an entry would read past the end.
constexpr std::string_view kMethodLabels[] = {trKey("Cash"), trKey("Card"), trKey("Mobile wallet"),
                                              trKey("Customer account"), trKey("Other")};

// One entry of the export sheet: an icon, a title and a subtitle, the whole row a button.
class ExportEntry : public QPushButton {
 public:
  ExportEntry(IconKind icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr)
      : QPushButton(parent) {
    setButtonStyle(this, ButtonStyle::text);
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(16);
    const Theme& theme = currentTheme(parent);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(iconPixmap(icon, false, theme.scheme.onSurfaceVariant, 24,
                                    devicePixelRatioF()));
    // The labels cover the button, so they let the mouse through: a press on the icon or on either
    // text must reach the button beneath.
    iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = new QLabel(title, this);
    t->setFont(themeFont(theme, theme.type.bodyLarge, 500));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* s = new MutedLabel(subtitle, this);
    s->setWordWrap(true);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(s);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    setAccessibleName(title);
  }
  // A push button's own hint measures its text and icon, both unset here; the layout inside knows
  // the real size, kept to at least 200 by 64.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo({200, 64}); }
};

}  // namespace

namespace {

// A row led by a product's name (isolated by the caller, so that it reads in its own direction):
// a long name is cut with an ellipsis, by design.
QWidget* nameValueRow(const QString& name, const QString& value,
                      std::optional<QColor> color = std::nullopt) {
  QWidget* row = labelValueRow(name, value, color);
  // Found by the object name labelValueRow() gives its label. If the name changes there and not
  // here, the row still shows but loses its mark.
  if (auto* label = row->findChild<QWidget*>(QStringLiteral("rowLabel"))) {
    label->setProperty("elidedByDesign", true);
  }
  return row;
}

// What a card says when it has nothing to list: on as many lines as the language needs.
QLabel* emptyNote(const QString& text) {
  auto* label = new MutedLabel(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QWidget* createReportsScreen(UiContext& context, QWidget* parent) {
  return new ReportsPage(context, [] { return nowLocal(); }, parent);
}

ReportsPage::ReportsPage(UiContext& context, Clock now, QWidget* parent)
    : QWidget(parent), ctx_(context), now_(std::move(now)) {
  setObjectName(QStringLiteral("reportsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // With no sideways scrolling, the content has to make do with the width of the viewport; that is
  // why names are elided and card values shrink.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("reportsContent"));
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(0);

  // The drawer card keeps the callback, so it holds a guarded pointer that turns null when the
  // page is destroyed.
  QPointer<ReportsPage> self(this);
  drawer_ = new DrawerCard(ctx_, [self] {
    if (self) self->refresh();
  }, content);
  column_->addWidget(drawer_);
  column_->addSpacing(16);

  chips_ = new QWidget(content);
  chips_->setObjectName(QStringLiteral("rangeChips"));
  // Installs itself as the layout of chips_, where buildChips() fetches it again with a static
  // cast; another kind of layout here would break that cast.
  new FlowLayout(chips_, 8, 8);
  column_->addWidget(chips_);
  column_->addSpacing(8);

  exportButton_ = makeButton(qs(ctx_.tr("Export CSV")), ButtonStyle::outlined, content);
  exportButton_->setObjectName(QStringLiteral("exportButton"));
  exportButton_->setIcon(makeIcon(IconKind::download, currentTheme(this).scheme.primary, 24, {1.0, 2.0}));
  exportButton_->setEnabled(false);
  connect(exportButton_, &QPushButton::clicked, this, [this] { exportReport(); });
  column_->addWidget(exportButton_, 0, Qt::AlignLeading);
  column_->addSpacing(14);

  reportArea_ = new QWidget(content);
  reportArea_->setObjectName(QStringLiteral("reportArea"));
  reportLayout_ = new QVBoxLayout(reportArea_);
  reportLayout_->setContentsMargins(0, 0, 0, 0);
  reportLayout_->setSpacing(16);
  column_->addWidget(reportArea_);
  column_->addSpacing(16);

  lowStock_ = new TitledCard(QString(), nullptr, content);
  lowStock_->setObjectName(QStringLiteral("lowStockCard"));
  column_->addWidget(lowStock_);
  column_->addStretch(1);
  scroll_->setWidget(content);

  // Notifications come in bursts (an action notifies, then its saves may notify): one refresh
  // per turn of the event loop.
  new StateListener(ctx_.state, this, [this] { refresh(); });

  // With neither a report nor an error yet, this first pass shows the progress ring and leaves
  // export disabled.
  buildChips();
  buildReportArea();
  buildLowStock();
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the page is hidden and shown; the flag keeps the scheduled
  // first computation to one.
  if (firstComputeScheduled_) return;
  firstComputeScheduled_ = true;
  // The first report is computed once the page has been shown with its progress indicator.
  QTimer::singleShot(0, this, [this] { refresh(); });
}

void ReportsPage::refresh() {
  drawer_->refresh();
  exportButton_->setText(qs(ctx_.tr("Export CSV")));
  const auto count = static_cast<long long>(ctx_.state.data().sales.size());
  // The count starts at -1, which no list can have, so the first refresh computes even in a shop
  // without sales. Later, 12 sales against a remembered 12 just redraws the stored result, so that
  // a new language or currency shows without another computation; 13 against 12 computes.
  if (count != lastSalesCount_) {
    computeNow();
  } else {
    buildReportArea();
  }
  buildChips();
  buildLowStock();
}

void ReportsPage::chooseRange(ReportRange range) {
  range_ = range;
  // The figures of another range are never shown under this one.
  report_.reset();
  error_.reset();
  buildChips();
  computeNow();
}

// Runs to the end before returning and leaves exactly one of report_ and error_ set. Since both
// handlers together catch whatever is thrown, the count is remembered and the area rebuilt after a
// failure too; a later notification with the same count then shows the error again instead of
// repeating the attempt.
void ReportsPage::computeNow() {
  AppState& state = ctx_.state;
  lastSalesCount_ = static_cast<long long>(state.data().sales.size());
  ++computations_;
  const auto [start, end] = reportRangeBounds(range_, now_());
  try {
    ReportData report = computeReportForRange(state, start, end);
    report_ = std::move(report);
    error_.reset();
  } catch (const std::exception& e) {
    report_.reset();
    error_ = e.what();
    state.logDebug(std::string("Varnel error: ") + e.what());
  } catch (...) {
    report_.reset();
    error_ = "unknown error";
  }
  // Reading older days adds their sales to memory: that is not a change that needs another pass.
  lastSalesCount_ = static_cast<long long>(state.data().sales.size());
  buildReportArea();
}

void ReportsPage::buildChips() {
  auto* flow = static_cast<FlowLayout*>(chips_->layout());
  while (QLayoutItem* item = flow->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the two are released separately. The
    // chip goes through deleteLater() because it may still have events under way.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (size_t i = 0; i < std::size(kAllReportRanges); ++i) {
    const ReportRange range = kAllReportRanges[i];
    auto* chip = new ChoiceChip(qs(ctx_.tr(kRangeLabels[i])), range == range_, chips_);
    chip->setObjectName(qs(reportRangeName(range)));
    connect(chip, &QAbstractButton::clicked, this, [this, range] {
      // The chip is replaced while handling its own click: finish the click first.
      QTimer::singleShot(0, this, [this, range] { chooseRange(range); });
    });
    flow->addWidget(chip);
  }
}

void ReportsPage::buildReportArea() {
  while (QLayoutItem* item = reportLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater() waits for the event loop; hidden at once, the old widgets cannot show
      // through beside the new ones until then.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Set here because a changed result passes through this method, so the button follows the report
  // without further calls.
  exportButton_->setEnabled(report_.has_value());
  const Currency& currency = ctx_.state.data().settings.currency;

  // The order of the tests matters: an error comes first, then the missing report means still
  // waiting, and below both returns report_ can be read without a check.
  if (error_) {
    auto* label = new QLabel(qs(ctx_.tr("Something went wrong: {e}", {{"e", *error_}})), reportArea_);
    label->setObjectName(QStringLiteral("reportError"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, statusColorsOf(this).negative);
    label->setPalette(pal);
    reportLayout_->addWidget(label);
    return;
  }
  if (!report_) {
    auto* holder = new QWidget(reportArea_);
    holder->setObjectName(QStringLiteral("reportProgress"));
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(32, 32, 32, 32);
    l->addWidget(new ProgressRing(holder), 0, Qt::AlignCenter);
    reportLayout_->addWidget(holder);
    return;
  }
  const ReportData& report = *report_;

  // Summary cards.
  auto* grid = new QWidget(reportArea_);
  grid->setObjectName(QStringLiteral("summaryGrid"));
  const std::vector<SummaryCardData> cards = summaryCards(report, currency, ctx_.state.translator());
  const int cardCount = static_cast<int>(cards.size());
  auto* gridLayout =
      new EqualColumnsLayout(grid, 8, [cardCount](int w) { return summaryColumns(w, cardCount); });
  for (const SummaryCardData& card : cards) gridLayout->addWidget(new SummaryCardWidget(card, grid));
  reportLayout_->addWidget(grid);

  // Payments and the chart.
  auto* paymentsBody = new QWidget;
  auto* paymentsColumn = new QVBoxLayout(paymentsBody);
  paymentsColumn->setContentsMargins(0, 0, 0, 0);
  paymentsColumn->setSpacing(0);
  bool anyPayment = false;
  for (size_t i = 0; i < report.methodTotals.size(); ++i) {
    const auto& [method, total] = report.methodTotals[i];
    // Methods that come to exactly 0 are left out, while a negative total still gets its row. If
    // all of them are 0, the note below appears, just as for an empty list.
    if (total == 0) continue;
    anyPayment = true;
    paymentsColumn->addWidget(labelValueRow(qs(ctx_.tr(kMethodLabels[static_cast<size_t>(method)])),
                                            qs(formatMoney(total, currency))));
  }
  if (!anyPayment) {
    paymentsColumn->addWidget(emptyNote(qs(ctx_.tr("No payments in this period."))));
  }
  auto* payments = new TitledCard(qs(ctx_.tr("Payments")), paymentsBody);
  payments->setObjectName(QStringLiteral("paymentsCard"));

  // One flag picks both the bars and the title, so the heading cannot say hours over bars by day.
  const bool hourly = hourlyChartFor(range_);
  auto* chart = new SalesBarChart(chartBars(report, hourly), currency);
  chart->setObjectName(QStringLiteral("salesChart"));
  auto* chartCard =
      new TitledCard(qs(hourly ? ctx_.tr("Sales by hour") : ctx_.tr("Sales by day")), chart);
  chartCard->setObjectName(QStringLiteral("chartCard"));
  auto* row = new SideBySideRow(payments, chartCard, kSideBySideWidth, reportArea_);
  row->setObjectName(QStringLiteral("paymentsAndChart"));
  reportLayout_->addWidget(row);

  // Best sellers.
  auto* bestBody = new QWidget;
  auto* bestColumn = new QVBoxLayout(bestBody);
  bestColumn->setContentsMargins(0, 0, 0, 0);
  bestColumn->setSpacing(0);
  const std::vector<ProductSales> best = topProducts(report, 10);
  for (const ProductSales& ps : best) {
    const std::string value = ctx_.tr("{n} sold", {{"n", formatQty(ps.qty)}}) + " · " +
                              formatMoney(ps.net, currency);
    bestColumn->addWidget(nameValueRow(ctx_.qisolated(ps.name), qs(value)));
  }
  if (report.productSales.empty()) {
    bestColumn->addWidget(emptyNote(qs(ctx_.tr("Nothing sold in this period."))));
  }
  auto* bestCard = new TitledCard(qs(ctx_.tr("Best sellers")), bestBody, reportArea_);
  bestCard->setObjectName(QStringLiteral("bestSellersCard"));
  reportLayout_->addWidget(bestCard);
}

void ReportsPage::buildLowStock() {
  const ShopData& data = ctx_.state.data();
  const LowStockList low = lowStockList(data, 30);
  // The heading and the empty note go by low.count, not by the rows listed, as the list is asked
  // for with a limit of 30.
  lowStock_->header()->setText(
      qs(ctx_.tr("Low stock ({n})", {{"n", static_cast<int64_t>(low.count)}})));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const StatusColors status = statusColorsOf(this);
  for (const auto& p : low.rows) {
    const std::string value =
        ctx_.tr("{n} {unit} left", {{"n", formatQty(p->stock)}, {"unit", p->unit}});
    // The colour splits at zero: 2 left is a warning, while 0 or a stock below zero takes the
    // negative colour.
    column->addWidget(nameValueRow(ctx_.qisolated(p->name), qs(value),
                                    p->stock > 0 ? status.warning : status.negative));
  }
  if (low.count == 0) {
    column->addWidget(emptyNote(qs(ctx_.tr("All products are above their alert level."))));
  }
  lowStock_->setChild(body);
}

void ReportsPage::exportReport() {
  // The method is public, so the disabled button alone does not keep calls out while there is no
  // report.
  if (!report_) return;
  SheetSpec spec;
  spec.title = qs(ctx_.tr("Export"));
  spec.maxWidth = 380;
  // The sheet's body needs the context alone; capturing it instead of `this` keeps the body
  // builder independent of the page's lifetime.
  UiContext& ctx = ctx_;
  spec.body = [&ctx](const SheetContext& sheet) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* summary = new ExportEntry(IconKind::insights, qs(ctx.tr("Summary report")),
                                    qs(ctx.tr("Totals, payments, best sellers")), body);
    summary->setObjectName(QStringLiteral("exportSummary"));
    auto* sales = new ExportEntry(IconKind::receiptLong, qs(ctx.tr("Every sale")),
                                  qs(ctx.tr("One row per item sold")), body);
    sales->setObjectName(QStringLiteral("exportSales"));
    // The string is the sheet's result and is compared with "report" further down; both places
    // must use the same word.
    QObject::connect(summary, &QPushButton::clicked, summary,
                     [sheet] { sheet.close(std::string("report")); });
    QObject::connect(sales, &QPushButton::clicked, sales,
                     [sheet] { sheet.close(std::string("sales")); });
    column->addWidget(summary);
    column->addWidget(sales);
    return body;
  };
  QPointer<ReportsPage> self(this);
  showAdaptiveSheet<std::string>(this, std::move(spec), [self](std::optional<std::string> choice) {
    if (!self || !choice) return;
    ReportsPage& page = *self;
    UiContext& c = page.ctx_;
    const Currency currency = c.state.data().settings.currency;
    // Taken from the clock again once the choice is made. For the summary the start only goes into
    // the file name; for the sales list both bounds also pick the rows.
    const auto [start, end] = reportRangeBounds(page.range_, page.now_());
    std::string name, text;
    if (*choice == "report") {
      // Checked again because the report may have been dropped while the sheet was open, for
      // instance by a computation that failed.
      if (!page.report_) return;
      name = reportFileName("report", start);
      text = buildSummaryCsv(*page.report_, currency);
    } else {
      // Points into the sales held by the state, so the text must be built before anything can
      // change that list; afterwards only the finished text is passed on.
      std::vector<const Sale*> sales;
      for (const Sale& s : c.state.data().sales) {
        if (saleInRange(s, start, end)) sales.push_back(&s);
      }
      name = reportFileName("sales", start);
      text = buildSalesCsv(sales, currency);
    }
    // A failed write is said, not swallowed: the owner must not think the file is there.
    auto failed = [self](std::exception_ptr error) {
      if (!self) return;
      displayFailure(self, self->ctx_.state.translator(), self->ctx_.log, error);
    };
    try {
      saveTextAs(c.files, name, text, [self, failed](SaveTextResult result) {
        if (!self) return;
        // A result that is neither saved nor an error ends without a message.
        if (result.saved) {
          showMessage(self, qs(self->ctx_.tr("Exported.")));
        } else if (result.error) {
          failed(result.error);
        }
      });
    } catch (...) {
      // Covers what saveTextAs() throws directly, before any result arrives, and reports it the
      // same way as an error in the result.
      failed(std::current_exception());
    }
  });
}

}  // namespace varnel
