// The Sell tab's page of the home shell: the product panel and the cart, side by side on windows
// at least 900 logical pixels wide; below that the product panel alone, with a bar floating over
// its foot that opens the cart as a page of its own.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace varnel {

struct UiContext;
class CartPanel;
class ProductPanel;
class StateListener;

// The window width from which products and cart stand side by side.
inline constexpr int kTillWideWidth = 900;

// Made afresh each time the tab is shown.
QWidget* createSellScreen(UiContext& context, QWidget* parent);

// The floating bar of the narrow layout: a cart icon, "{n} items", the total and a chevron.
class CartBar : public QPushButton {
  Q_OBJECT
 public:
  explicit CartBar(QWidget* parent = nullptr);
  void setTexts(const QString& items, const QString& total);
  QString itemsText() const { return items_; }
  QString totalText() const { return total_; }
  QSize sizeHint() const override { return {320, 56}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString items_;
  QString total_;
};

class SellScreen : public QWidget {
  Q_OBJECT
 public:
  SellScreen(UiContext& context, QWidget* parent = nullptr);
  ~SellScreen() override;

  bool wide() const { return wide_; }
  ProductPanel* productPanel() const { return products_; }
  // The cart panel beside the products (wide), or on the cart page (narrow, while open).
  CartPanel* cartPanel() const;
  CartBar* cartBar() const { return bar_; }
  QWidget* cartPage() const { return cartPage_; }
  void openCartPage();
  void closeCartPage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyWidth(bool force);
  // The cart bar and the grid's room under it, from the cart now.
  void refresh();
  void refreshBar();
  void placeBar();
  void focusSearch();
  // The keys typed while the completion sheet was open start the next customer's search.
  void continueInSearch(const QString& text);

  UiContext& context_;
  StateListener* listener_ = nullptr;
  bool wide_ = true;
  bool laidOut_ = false;
  bool shownOnce_ = false;
  QPointer<QWidget> watchedWindow_;
  ProductPanel* products_ = nullptr;
  QWidget* side_ = nullptr;  // holds the wide layout's cart panel
  CartPanel* sideCart_ = nullptr;
  CartBar* bar_ = nullptr;
  QPointer<QWidget> cartPage_;
  QPointer<CartPanel> pageCart_;
};

}  // namespace varnel
