// The till's cart panel: who the customer is, the held sales, the sale menu, the lines with their
// steppers, the totals and "Pay". It listens to the app state itself, so it follows the cart also
// where it stands on a page of its own, and it keeps no copy of the cart: each line's tile holds
// the line's key and looks the line up again when it is used.
#pragma once

#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/ui_context.h"
#include "model/records.h"

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace varnel {

class StateListener;

// Puts a label's text at its start edge whatever the text's own direction: a price or a Latin name
// in a right-to-left layout still starts at the right.
void alignTextToStart(QLabel* label);

// A one-pixel line in the theme's outline colour across (horizontal) or along (vertical) a layout.
QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

// Minus, the quantity in 34 logical pixels, plus.
class QtyStepper : public QWidget {
  Q_OBJECT
 public:
  explicit QtyStepper(UiContext& context, QWidget* parent = nullptr);
  void setQuantity(double qty);
  QToolButton* lessButton() const { return less_; }
  QToolButton* moreButton() const { return more_; }
  QLabel* quantityLabel() const { return label_; }
  std::function<void()> onLess;
  std::function<void()> onMore;
  void refreshIcons();

 private:
  QToolButton* less_ = nullptr;
  QToolButton* more_ = nullptr;
  QLabel* label_ = nullptr;
};

// One line of the cart: a tap (or Enter) opens the line editor for the line with this key.
class CartLineTile : public QFrame {
  Q_OBJECT
 public:
  CartLineTile(UiContext& context, QWidget* parent = nullptr);
  void setLine(const CartLine& line, const Currency& currency);
  // The widths of the quantity and of the line amount, the same down the cart so that the
  // columns line up: at least 34 and 84, more when a figure needs more to show whole.
  void setColumnWidths(int qty, int amount);
  // Stacked, the quantity and the amount stand under the name instead of beside it.
  void setStacked(bool stacked);
  // The width the line takes with its figures beside a name given `nameRoom`.
  int sideBySideWidth(int nameRoom) const;
  bool stacked() const { return stacked_; }
  // What the quantity and the amount now shown need, in logical pixels.
  int qtyTextWidth() const;
  int amountTextWidth() const;
  CartKey key() const { return key_; }
  QtyStepper* stepper() const { return stepper_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* subLabel() const { return sub_; }
  QLabel* amountLabel() const { return amount_; }
  std::function<void(CartKey)> onOpen;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void change(bool more);
  void placeColumns();

  UiContext& context_;
  CartKey key_ = 0;
  QGridLayout* grid_ = nullptr;
  QWidget* texts_ = nullptr;
  bool stacked_ = false;
  QLabel* name_ = nullptr;
  QLabel* sub_ = nullptr;
  QtyStepper* stepper_ = nullptr;
  QLabel* amount_ = nullptr;
};

// An icon button with a count in a small badge at its top end corner; no badge at 0.
class BadgeIconButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
  void setCount(int count);
  int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_ = 0;
};

// A flat button whose text is cut with an ellipsis to the width it is given.
class ElidedButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
  void setFullText(const QString& text);
  QString fullText() const { return full_; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString full_;
};

class CartPanel : public QWidget {
  Q_OBJECT
 public:
  CartPanel(UiContext& context, std::function<void()> refocus, std::function<void()> afterSale,
            QWidget* parent = nullptr);
  ~CartPanel() override;

  void rebuild();
  void scheduleRebuild();
  // Where the keys go that are typed while a sale's completion sheet is open (the till's search
  // field); without it they do nothing.
  void setTypedAfterSale(std::function<void(const QString&)> action) { typedAfterSale_ = std::move(action); }

  ElidedButton* customerButton() const { return customer_; }
  BadgeIconButton* heldButton() const { return held_; }
  QToolButton* menuButton() const { return menuButton_; }
  QAction* discountAction() const { return discount_; }
  QAction* holdAction() const { return hold_; }
  QAction* clearAction() const { return clear_; }
  QPushButton* payButton() const { return pay_; }
  QLabel* emptyText() const { return empty_; }
  // The tiles showing lines now, in cart order.
  std::vector<CartLineTile*> lineTiles() const;
  QLabel* totalValue(const char* row) const;  // "subtotal", "discounts", "tax", "total"
  QLabel* totalLabel(const char* row) const;
  bool totalShown(const char* row) const;

  void openCustomerPicker();
  void openHeldSales();
  void openSaleDiscount();
  void askClear();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshIcons();
  // Gives the shown tiles the widths of the figures and stacks them when the name would have
  // too little room beside them.
  void applyColumns();
  void refreshPayLook();
  // The line that the last change added or raised (a scan, a tap, "More"), or 0; remembers the
  // cart as it is now for the next time.
  CartKey changedLine(const Cart& cart);
  void bringIntoView(CartKey line);

  UiContext& context_;
  std::function<void()> refocus_;
  std::function<void()> afterSale_;
  std::function<void(const QString&)> typedAfterSale_;
  StateListener* listener_ = nullptr;

  ElidedButton* customer_ = nullptr;
  BadgeIconButton* held_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* discount_ = nullptr;
  QAction* hold_ = nullptr;
  QAction* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* linesBox_ = nullptr;
  QVBoxLayout* linesLayout_ = nullptr;
  std::vector<CartLineTile*> tiles_;    // the pool; the first `shown_` show lines
  std::vector<QFrame*> dividers_;       // one before each tile but the first
  size_t shown_ = 0;
  std::pair<int, int> columnWidths_{0, 0};  // what the quantity and the amount need now
  CartKey shownCart_ = 0;                          // the cart the tiles showed last
  std::unordered_map<CartKey, double> shownQty_;   // its lines' quantities then
  QLabel* empty_ = nullptr;
  QGridLayout* totals_ = nullptr;
  QLabel* labels_[4] = {};
  QLabel* values_[4] = {};
  QPushButton* pay_ = nullptr;
  int customerIcon_ = -1;  // which icon the customer button shows; -1 none yet
  bool payLookDone_ = false;
  QLabel* payIcon_ = nullptr;
  QLabel* payText_ = nullptr;
};

}  // namespace varnel
