// The Customers tab: two inner tabs, a searchable list of customers with what they owe or hold in
// credit, and the list of suppliers with what the shop owes them. Each card's menu records a
// payment or opens the editor; a customer can be deleted once the balance is zero.
//
// The lists read the app state and refresh in place when it notifies (once per turn of the event
// loop however many notifications came), keeping the typed search, the keyboard's place and the
// scroll position. Their rows hold record ids; every action looks its record up again.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <string>

#include "frame/ui_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace varnel {

class PartyListModel;
class PartyListView;
class StateListener;
class CustomerSearchIndex;
class ToneLabel;

// The items of a card's menu, by the values the menu gives.
inline constexpr const char* kMenuPay = "pay";
inline constexpr const char* kMenuEdit = "edit";
inline constexpr const char* kMenuDelete = "delete";

class CustomersList : public QWidget {
  Q_OBJECT
 public:
  CustomersList(UiContext& context, QWidget* parent = nullptr);
  ~CustomersList() override;

  QLineEdit* searchField() const { return search_; }
  QPushButton* addButton() const { return add_; }
  PartyListView* view() const { return view_; }
  PartyListModel* model() const { return model_; }
  QLabel* owedLine() const;
  QLabel* emptyText() const { return empty_; }

  // What the card menu's items do: "pay", "edit" or "delete" for the customer of the id.
  void handleCustomerMenu(const std::string& item, const std::string& customerId);
  // Shows the card's menu at the place; its items call handleCustomerMenu.
  void showMenu(const std::string& customerId, const QPoint& globalPos);
  // Brings the list up to date now rather than after this turn of the event loop.
  void refreshNow();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void retranslate();

  UiContext& ctx_;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
  ToneLabel* owed_ = nullptr;
  QLabel* empty_ = nullptr;
  PartyListView* view_ = nullptr;
  PartyListModel* model_ = nullptr;
  StateListener* listener_ = nullptr;
  std::unique_ptr<CustomerSearchIndex> index_;
  bool indexStale_ = true;
};

class SuppliersList : public QWidget {
  Q_OBJECT
 public:
  SuppliersList(UiContext& context, QWidget* parent = nullptr);

  QLabel* headerText() const { return header_; }
  QPushButton* addButton() const { return add_; }
  PartyListView* view() const { return view_; }
  PartyListModel* model() const { return model_; }
  QLabel* emptyText() const { return empty_; }

  // "pay" or "edit" for the supplier of the id.
  void handleSupplierMenu(const std::string& item, const std::string& supplierId);
  void showMenu(const std::string& supplierId, const QPoint& globalPos);
  void refreshNow();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void retranslate();

  UiContext& ctx_;
  QLabel* header_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* empty_ = nullptr;
  PartyListView* view_ = nullptr;
  PartyListModel* model_ = nullptr;
  StateListener* listener_ = nullptr;
};

// One tab of the inner tab bar: its label with an indicator under it while selected.
class PartiesTab : public QAbstractButton {
  Q_OBJECT
 public:
  PartiesTab(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool keyboardFocus_ = false;
  bool hovered_ = false;
};

class PartiesScreen : public QWidget {
  Q_OBJECT
 public:
  PartiesScreen(UiContext& context, QWidget* parent = nullptr);

  CustomersList* customers() const { return customers_; }
  SuppliersList* suppliers() const { return suppliers_; }
  PartiesTab* tab(int index) const { return index == 0 ? customersTab_ : suppliersTab_; }
  int currentTab() const;
  void showTab(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void retranslate();

  UiContext& ctx_;
  PartiesTab* customersTab_ = nullptr;
  PartiesTab* suppliersTab_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  CustomersList* customers_ = nullptr;
  SuppliersList* suppliers_ = nullptr;
  StateListener* listener_ = nullptr;
};

}  // namespace varnel
