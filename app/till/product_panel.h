// The till's product panel: the search field that doubles as the scanner's input, the category
// chips and the grid of product tiles (or the notice shown when there is nothing to show).
//
// The grid is a list view over a model of at most 120 rows; a rebuild resets the model's rows in
// place, so a keystroke never tears down widgets. The panel holds products by id only: a tap looks
// the product up again in the catalogue before it is added.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/theme.h"
#include "frame/ui_context.h"
#include "till/till_logic.h"

class QAbstractButton;
class QLineEdit;
class QAction;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace varnel {

class StateListener;

class ProductGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    PriceTextRole,
    BadgeTextRole,  // empty: no badge
    BadgeToneRole,  // BadgeTone as int
  };

  struct Row {
    std::string id;
    QString name;
    QString price;
    QString badge;
    BadgeTone tone = BadgeTone::positive;
  };

  explicit ProductGridModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<Row> rows_;
};

// Paints a tile: a card with the name (two lines at most), the price at the bottom start and the
// stock badge at the bottom end.
class ProductTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setTileSize(QSize size) { tile_ = size; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPixmap cardPixmap(QSize size, const ColorScheme& scheme, bool hovered, bool pressed,
                     bool focused, qreal dpr) const;

  QSize tile_{210, 112};
  mutable std::map<QString, QPixmap> cards_;
};

// The grid: as many columns as fit tiles at most 210 wide, 10 apart both ways.
class ProductGridView : public QListView {
  Q_OBJECT
 public:
  explicit ProductGridView(QWidget* parent = nullptr);
  void setTileHeight(int height);
  QSize tileSize() const { return tile_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void relayoutTiles();
  // The tile that shows the keyboard focus: the first one when the grid has none current (the
  // grid is filled afresh on every keystroke, which forgets the current tile).
  void ensureCurrent();
  ProductTileDelegate* delegate_ = nullptr;
  QSize tile_{210, 112};
  int tileHeight_ = 112;
};

class ProductPanel : public QWidget {
  Q_OBJECT
 public:
  // `tapped` runs after a tile's product was added (the till puts the focus back in the field).
  ProductPanel(UiContext& context, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  ProductGridView* grid() const { return grid_; }
  ProductGridModel* model() const { return model_; }
  const std::optional<std::string>& category() const { return category_; }
  // The chips shown now ("All" first).
  std::vector<QAbstractButton*> chips() const;
  QWidget* emptyNotice() const { return notice_; }
  QAction* clearAction() const { return clear_; }

  void setWide(bool wide);
  void setBottomSpace(int pixels);
  // Recomputes the grid, the chips and the notice from the current data, at once.
  void rebuild();
  // The same, once control is back in the event loop; several calls make one rebuild, and so do
  // the app state's notifications.
  void scheduleRebuild();
  // Enter in the field.
  void submitSearch();

  // After a tile's product was added, and after Enter with text in the field.
  std::function<void()> onTileAdded;
  std::function<void()> onSubmitted;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void recompute();
  void rebuildChips();
  void rebuildNotice(bool catalogueEmpty);
  void chooseCategory(std::optional<std::string> category);
  void tapRow(const QModelIndex& index);
  void refreshIcons();

  UiContext& context_;
  bool wide_ = true;
  StateListener* listener_ = nullptr;
  bool dataDirty_ = true;
  std::optional<std::string> category_;
  std::vector<std::string> chipCategories_;
  std::optional<std::string> chipSelection_;
  bool chipsBuilt_ = false;

  QVBoxLayout* column_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* scanner_ = nullptr;
  QAction* clear_ = nullptr;
  QScrollArea* chipArea_ = nullptr;
  QWidget* chipRow_ = nullptr;
  QHBoxLayout* chipLayout_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  ProductGridModel* model_ = nullptr;
  ProductGridView* grid_ = nullptr;
  QWidget* notice_ = nullptr;
  QLabel* noticeIcon_ = nullptr;
  QLabel* noticeTitle_ = nullptr;
  QLabel* noticeText_ = nullptr;
  QPushButton* examples_ = nullptr;
};

}  // namespace varnel
