// The Products tab: the catalogue listed and filtered, with its totals, and the start of every
// product task (the editor, stock counts, deliveries, example products, import and export).
//
// The screen keeps only its search text and the low-stock flag; the list, the counts and the
// stock value are computed from the app state on each refresh. Keystrokes and app-state
// notifications are coalesced into one refresh per turn of the event loop, and a refresh keeps
// the typed text, the focus and the scroll position.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QStackedWidget;

namespace varnel {

struct UiContext;
class ChoiceChip;
class ProductListModel;
class ProductListView;
class StateListener;

class ProductsScreen : public QWidget {
  Q_OBJECT
 public:
  ProductsScreen(UiContext& context, QWidget* parent = nullptr);
  ~ProductsScreen() override;

  // What is shown, for tests and screenshots.
  QLineEdit* searchField() const { return search_; }
  ChoiceChip* lowStockChip() const { return lowChip_; }
  ProductListView* list() const { return list_; }
  ProductListModel* model() const { return model_; }
  QLabel* totalsLabel() const { return totals_; }
  QWidget* emptyNotice() const { return empty_; }
  QPushButton* addButton() const { return addButton_; }
  QPushButton* receiveButton() const { return receiveButton_; }
  QPushButton* importButton() const { return importButton_; }
  QPushButton* exportButton() const { return exportButton_; }
  QPushButton* examplesButton() const { return examplesButton_; }
  bool importRunning() const { return importing_; }

  // Runs the coalesced refresh now.
  void refreshNow();

  // The tasks the toolbar and the rows start.
  void openEditorFor(const std::string& productId);  // empty: a new product
  void openCountFor(const std::string& productId);
  void openReceive();
  void startImport();
  void startExport();
  void addExamples();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleRefresh();
  void refresh();
  void applyWidth();
  void applyIcons();
  void retranslate();
  void setImporting(bool on);

  UiContext& context_;
  StateListener* listener_ = nullptr;
  bool importing_ = false;
  bool lowStockOnly_ = false;
  QString shownSearch_;
  bool shownLowOnly_ = false;

  QWidget* toolbar_ = nullptr;
  QLineEdit* search_ = nullptr;
  ChoiceChip* lowChip_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* receiveButton_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QLabel* totals_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QPushButton* examplesButton_ = nullptr;
  ProductListView* list_ = nullptr;
  ProductListModel* model_ = nullptr;
};

// Made afresh each time the tab is shown.
QWidget* createProductsScreen(UiContext& context, QWidget* parent);

}  // namespace varnel
