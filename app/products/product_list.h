// The products screen's list: a model over the shown products and a view that paints each one as
// a card (name, price and codes, the stock badge, the "Count stock" button), so 30,000 products
// cost one painted row per visible card.
//
// The model holds the catalogue's own records for the current rebuild only; every click and key
// answers with the product's id, which the screen looks up again.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/records.h"

namespace varnel {

class Translator;

class ProductListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    SubtitleRole,
    TracksStockRole,
    BadgeTextRole,
    BadgeToneRole,  // StockTone as an int; only for products that track stock
  };

  ProductListModel(const Settings& settings, const Translator& translator, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Replaces the rows. The same products in the same order only repaint (the view keeps its
  // scroll position and current row); anything else resets the list.
  void setProducts(std::vector<std::shared_ptr<Product>> products);
  const std::shared_ptr<Product>& productAt(int row) const { return rows_[static_cast<size_t>(row)]; }
  int rowOf(const std::string& id) const;

 private:
  const Settings& settings_;
  const Translator& translator_;
  std::vector<std::shared_ptr<Product>> rows_;
};

// Paints one product as a card: the name in semi-bold, the second line muted, the stock badge and
// the "Count stock" button at the end edge.
class ProductRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 80;  // a card of 72 and a gap of 8
  static constexpr int kButtonSize = 48;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The card and its "Count stock" button inside a row's rectangle.
  static QRect cardRect(const QRect& row);
  static QRect countButtonRect(const QRect& row, Qt::LayoutDirection direction);
};

class ProductListView : public QListView {
  Q_OBJECT
 public:
  explicit ProductListView(QWidget* parent = nullptr);

  void setCountTooltip(const QString& text) { countTooltip_ = text; }

 Q_SIGNALS:
  // A tap on a row or Enter on the current row.
  void editRequested(const QString& id);
  // A tap on an enabled "Count stock" button.
  void countRequested(const QString& id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool onCountButton(const QModelIndex& index, const QPoint& pos) const;

  QString countTooltip_;
  QPersistentModelIndex pressed_;
};

}  // namespace varnel
