// The first-run set-up: what a new installation shows in place of the whole home shell until the
// store is marked as set up. It asks for the store name, the currency, how shelf prices treat
// tax, the store tax rate and whether to add example products, and offers the language choice.
// "Start selling" stores the answers and marks the store as set up, which hands over to the home
// shell; every choice can be changed later in Settings.
//
// Nothing typed or chosen here is written before "Start selling", except the language, which is
// stored as soon as it is chosen.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "frame/ui_context.h"
#include "model/records.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace varnel {

class LabeledField;
class LoadErrorBanner;
class MutedLabel;
class SegmentedControl;
class StartAlignedButton;
class SwitchRow;

// What the set-up page holds until "Start selling".
struct SetupScreenState {
  QString storeName;  // the store-name field's text
  QString taxRate;    // the tax-rate field's text
  Currency currency;  // the chosen currency
  TaxMode taxMode = TaxMode::exclusive;
  bool addExampleProducts = true;
  bool busy = false;  // set once "Start selling" is accepted; cleared only when it failed whole

  // The state a fresh page starts from: the stored store name (an empty field for the default
  // "My Store"), a tax rate of "0" and prices without tax whatever is stored, the stored currency,
  // example products on.
  static SetupScreenState initial(const Settings& settings);
};

// The set-up page: a scrolling column at most 480 wide, centred.
class SetupScreen : public QWidget {
  Q_OBJECT
 public:
  SetupScreen(UiContext& ctx, QWidget* parent = nullptr);
  ~SetupScreen() override;

  const SetupScreenState& state() const { return state_; }

  // Brings every text and control in line with the state and the current language; the fields
  // keep what was typed.
  void buildSetupPage();
  // The language sheet; a choice is stored at once (setLanguage) and the page follows it.
  void setupPickLanguage();
  // The currency sheet; a choice becomes the page's currency, nothing is saved.
  void setupPickCurrency();
  // "Start selling": checks the tax rate, then stores the answers and marks the store as set up,
  // then adds the example products when asked for and the catalogue is empty.
  void finishSetup();

  // The page's controls, for the shell's focus and for tests.
  QLineEdit* storeNameField() const;
  QLineEdit* taxRateField() const;
  QPushButton* languageButton() const { return languageButton_; }
  StartAlignedButton* currencyButton() const { return currencyButton_; }
  SegmentedControl* taxModeControl() const { return taxMode_; }
  SwitchRow* exampleProductsRow() const { return examples_; }
  QPushButton* startButton() const { return startButton_; }
  LoadErrorBanner* loadErrorBanner() const { return loadError_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void retheme();

  UiContext& ctx_;
  SetupScreenState state_;
  bool focused_ = false;

  QScrollArea* scroll_ = nullptr;
  QLabel* logo_ = nullptr;
  QLabel* title_ = nullptr;
  MutedLabel* subtitle_ = nullptr;
  QPushButton* languageButton_ = nullptr;
  LabeledField* storeName_ = nullptr;
  StartAlignedButton* currencyButton_ = nullptr;
  SegmentedControl* taxMode_ = nullptr;
  LabeledField* taxRate_ = nullptr;
  SwitchRow* examples_ = nullptr;
  QPushButton* startButton_ = nullptr;
  MutedLabel* footer_ = nullptr;
  LoadErrorBanner* loadError_ = nullptr;
};

// What the home shell shows until the store is set up.
QWidget* createSetupScreen(UiContext& ctx, QWidget* parent);

}  // namespace varnel
