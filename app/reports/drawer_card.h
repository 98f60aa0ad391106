// The cash-drawer card at the head of the Reports tab and its three sheets: "Open shift", "Pay in
// or out" and "Close shift". The card shows whether a shift is open and, while one is, the cash the
// drawer should hold; the sheets run the shift actions of the app state.
//
// An amount field that holds text which is not an amount is refused with the sheet's message and
// the sheet stays open; it is never read as 0. Once an action has succeeded in memory the sheet
// closes, even when saving the shifts afterwards failed: the error is then shown, and the cash move
// or close can never be recorded a second time.
#pragma once

#include <QFrame>
#include <QPointer>
#include <any>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace varnel {

class SheetContext;
struct SheetSpec;
struct UiContext;

class DrawerCard : public QFrame {
  Q_OBJECT
 public:
  // `sheetClosed` runs each time one of the card's sheets has closed, however it closed.
  DrawerCard(UiContext& context, std::function<void()> sheetClosed, QWidget* parent = nullptr);

  // Reads the drawer's state again (after a notification).
  void refresh();

  void showOpenShiftSheet();
  void showPayInOutSheet();
  void showCloseShiftSheet();

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  bool shiftOpen() const { return open_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeButtons();
  void afterSheet();
  // Shows one of the card's sheets with one filled button, `actionText`, that runs `submit` (the
  // sheet closes only when its action succeeded). Once it closed and the owner heard of it,
  // `closed` gets the value it closed with; without one, a failed save is shown.
  void showDrawerSheet(SheetSpec spec, const QString& actionText,
                       std::function<void(const SheetContext&)> submit,
                       std::function<void(DrawerCard&, const std::any&)> closed = {});

  UiContext& ctx_;
  std::function<void()> sheetClosed_;
  bool open_ = false;
  bool buttonsBelow_ = false;
  QWidget* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QWidget* buttons_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QPushButton* payButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QGridLayout* grid_ = nullptr;
};

}  // namespace varnel
