// The Sales tab's page: a search field over one list of past sales and refunds, newest first and
// grouped by day, with the search through older days on disk when the days in memory hold no
// match (or when asked from the list's end), and its progress.
//
// The list is a model over rows worked out afresh from the app state on every rebuild (a
// keystroke or a notification, coalesced to one per event-loop turn); a row holds the sale's id,
// never a reference to the record. A tap or Enter on a sale opens its detail sheet.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "sales/history_list.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QTimer;

namespace varnel {

struct UiContext;
class OlderSalesSearch;
class StateListener;

// The rows of the history list.
class SalesHistoryModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { dayHeader, sale, note, olderAction };
  enum Role {
    KindRole = Qt::UserRole + 1,
    SaleIdRole,
    SubtitleRole,
    AmountRole,
    RefundRole,
  };
  struct Row {
    Kind kind = Kind::note;
    QString text;  // header, note or action text; a sale's title
    QString subtitle;
    QString amount;
    bool refund = false;
    int margin = 12;  // a note's space on every side
    std::string saleId;
  };

  explicit SalesHistoryModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
};

// Paints day headers, sale tiles (a card with the receipt or undo icon, title, subtitle and the
// amount), centred notes and the older-days action, each wrapping its text to the list's width.
class SalesHistoryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int measure(const QStyleOptionViewItem& option, const QModelIndex& index, int width) const;

  // A list shows mostly the same rows from one keystroke to the next: their heights are kept for
  // the width and theme they were measured at.
  mutable QHash<QString, int> heights_;
  mutable int measuredWidth_ = -1;
  mutable QFont measuredFont_;
};

class SalesHistoryScreen : public QWidget {
  Q_OBJECT
 public:
  SalesHistoryScreen(UiContext& context, QWidget* parent = nullptr);
  ~SalesHistoryScreen() override;

  QLineEdit* searchField() const { return search_; }
  QListView* list() const { return list_; }
  SalesHistoryModel* model() const { return model_; }
  // The older-days progress (shown while that search runs).
  QWidget* olderProgress() const { return olderPanel_; }
  QProgressBar* olderProgressBar() const { return olderBar_; }
  bool olderSearchRunning() const;

  // Works the list out now instead of at the end of this event-loop turn.
  void rebuildNow();
  // Opens the detail sheet of the sale with the id, when it is in memory.
  void openSale(const std::string& saleId);

 private:
  void rebuild();
  void retranslate();
  void startOlderSearch(const std::string& query);
  void stopOlderSearch();
  void stepOlderSearch();
  size_t unloadedDayCount() const;
  void activate(const QModelIndex& index);

  UiContext& context_;
  StateListener* listener_ = nullptr;
  SalesHistoryIndex index_;

  QLineEdit* search_ = nullptr;
  QWidget* olderPanel_ = nullptr;
  QLabel* olderLabel_ = nullptr;
  QProgressBar* olderBar_ = nullptr;
  QListView* list_ = nullptr;
  SalesHistoryModel* model_ = nullptr;

  // What the next rebuild does with the scroll position: a keystroke starts the list from its top;
  // a notification alone, or more older days found, keeps the place.
  bool typed_ = false;
  bool keepScroll_ = false;

  std::unique_ptr<OlderSalesSearch> older_;
  std::string olderQuery_;     // the lower-cased query the running search is for
  std::string olderDoneFor_;   // the lower-cased query every older day was looked through for
  size_t olderLoadedSeen_ = 0;
  QTimer* olderTimer_ = nullptr;
  bool detailReading_ = false;  // a detail sheet reads older days on a worker: the search waits
  std::string languageShown_;
};

}  // namespace varnel
