// The Reports tab: the cash-drawer card, the range chips with "Export CSV", six summary cards, the
// payments by method beside (or above) the sales chart, the best sellers and the low-stock list.
//
// The page computes the report of the selected range when it is first shown, when a chip is chosen
// and whenever the number of sales in memory changes. Figures are only ever shown under the range
// they were computed for: when a computation fails, the page shows the error and no figures, and
// "Export CSV" stays disabled until a report of the chosen range exists.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "model/local_time.h"
#include "ops/report.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace varnel {

struct UiContext;
class DrawerCard;
class TitledCard;

// Made afresh each time the tab is shown.
QWidget* createReportsScreen(UiContext& context, QWidget* parent);

class ReportsPage : public QWidget {
  Q_OBJECT
 public:
  // `now` gives the current local time the ranges are taken from.
  using Clock = std::function<LocalTime()>;
  ReportsPage(UiContext& context, Clock now, QWidget* parent = nullptr);
  ~ReportsPage() override;

  ReportRange range() const { return range_; }
  // As tapping the range's chip: the report of that range is computed at once (tapping the
  // selected chip computes it again).
  void chooseRange(ReportRange range);
  // The report on screen (always of `range()`), or none.
  const std::optional<ReportData>& report() const { return report_; }
  const std::optional<std::string>& reportError() const { return error_; }
  int computations() const { return computations_; }

  // The "Export CSV" flow: the choice sheet, then the save dialog.
  void exportReport();

  QPushButton* exportButton() const { return exportButton_; }
  DrawerCard* drawerCard() const { return drawer_; }
  QWidget* reportArea() const { return reportArea_; }
  TitledCard* lowStockCard() const { return lowStock_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void computeNow();
  void buildChips();
  void buildReportArea();
  void buildLowStock();

  UiContext& ctx_;
  Clock now_;
  bool firstComputeScheduled_ = false;

  ReportRange range_ = ReportRange::today;
  std::optional<ReportData> report_;
  std::optional<std::string> error_;
  long long lastSalesCount_ = -1;
  int computations_ = 0;

  QScrollArea* scroll_ = nullptr;
  DrawerCard* drawer_ = nullptr;
  QWidget* chips_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  QWidget* reportArea_ = nullptr;
  QVBoxLayout* reportLayout_ = nullptr;
  TitledCard* lowStock_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace varnel
