// Messages, confirmations and sheets, shown inside the main window.
//
// One `OverlayHost` lies over the main window's content and shows everything that screens put in
// front of the user outside their own layout: a floating message bar, a modal confirmation card,
// and adaptive sheets, which are a centred dialog card on windows 720 logical pixels wide or more
// and a full-window page with an app bar below that. Nothing here runs a nested event loop:
// results come back through callbacks once the user has answered.
//
// A screen names itself (any widget under the host) when it asks; a result is delivered only
// while that widget still exists, so a screen that was closed meanwhile is never called back.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QMouseEvent;

namespace varnel {

class Translator;
class OverlayLayer;
class SheetLayer;
class MessageBar;

// Windows at least this wide show sheets as dialogs (and the home shell a navigation rail).
inline constexpr int kWideLayoutWidth = 720;

class OverlayHost : public QWidget {
  Q_OBJECT
 public:
  // Covers `window` and follows its size. The translator, when given, translates the host's own
  // texts ("Cancel", "Close"); it must outlive the host or be replaced first.
  explicit OverlayHost(QWidget* window, const Translator* translator = nullptr);
  ~OverlayHost() override;

  // The host that `widget` lies under: the widget itself or its nearest ancestor that is a host
  // or has one as a direct child. None when there is none.
  static OverlayHost* of(const QWidget* widget);

  void setTranslator(const Translator* translator) { translator_ = translator; }
  // One of the host's own texts in the current language.
  QString translate(std::string_view english) const;

  // Room kept free under the message bar, such as a bottom navigation bar's height.
  void setBottomInset(int pixels);

  // Shows the text in a floating bar for the message lifetime, replacing the bar shown now at
  // once; an error bar is filled with the theme's negative status colour.
  void showMessage(const QString& text, bool error);
  // How long a message bar stays, in milliseconds: 4 seconds, or what a test sets. A bar keeps the
  // lifetime it was shown with.
  static constexpr int kMessageLifetimeMs = 4000;
  int messageLifetime() const { return messageLifetimeMs_; }
  void setMessageLifetime(int milliseconds) { messageLifetimeMs_ = milliseconds; }

  // What is shown now: the message bar (none once it has gone), and the open dialogs and sheets,
  // the last one in front.
  QWidget* messageBar() const;
  QString messageText() const;
  bool messageIsError() const;
  int layerCount() const { return static_cast<int>(layers_.size()); }
  QWidget* topLayer() const;

  // Used by the layers.
  void pushLayer(OverlayLayer* layer);
  void removeLayer(OverlayLayer* layer);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeMessageBar();
  void updateInputTransparency();
  // Input of the whole window passes here first (an application event filter that keeps to
  // this window and its popups): the second press of a double-click is swallowed, with its
  // release, where the first press changed what lies under the pointer, and Enter activates a
  // focused button as Space does.
  bool filterInput(QWidget* target, QEvent* event);
  bool judgePress(QWidget* target, const QMouseEvent& press);
  bool belongsHere(const QWidget* target) const;

  const Translator* translator_ = nullptr;
  std::vector<QPointer<OverlayLayer>> layers_;
  QPointer<MessageBar> bar_;
  int bottomInset_ = 0;
  int messageLifetimeMs_ = kMessageLifetimeMs;

  // What lay under the pointer at the last press that was let through; none after a key.
  struct PressScene;
  std::unique_ptr<PressScene> lastPress_;
  // The press judged last: Qt offers one press to each widget up the chain while it is ignored,
  // and follows the second press of a double-click with a double-click event of the same time and
  // place; each gets the judgement of the first.
  bool judged_ = false;
  ulong judgedTime_ = 0;
  QPointF judgedAt_;
  bool judgedSwallowed_ = false;
  bool swallowRelease_ = false;
};

// What a sheet's builders are given: the sheet's own place, with which its buttons close it.
// A copy stays safe to use after the sheet has closed; it then does nothing.
class SheetContext {
 public:
  SheetContext() = default;

  // Closes the sheet with the value as its result (an empty value means none). Only the first
  // close counts.
  void close(std::any value = {}) const;
  bool isOpen() const;
  // The sheet itself: the widget under which its content lives, and the screen to name when
  // messages, confirmations or further sheets are shown from inside it.
  QWidget* widget() const;
  // True while the sheet is shown as a centred dialog, false as a full-window page.
  bool dialogForm() const;

 private:
  friend class SheetLayer;
  explicit SheetContext(SheetLayer* layer);
  SheetLayer* layer() const;
  QPointer<QWidget> layer_;
};

struct SheetSpec {
  QString title;  // shown as given: callers translate it
  // Makes the content; it is put in a scroll area.
  std::function<QWidget*(const SheetContext&)> body;
  // Makes the action buttons; none means no actions row.
  std::function<std::vector<QWidget*>(const SheetContext&)> actions;
  int maxWidth = 520;  // of the dialog form, in logical pixels
};

// Shows the text in a message bar of the host above `screen`; nothing when there is none. The
// text is shown as given: callers translate it.
void showMessage(QWidget* screen, const QString& text, bool error = false);

// Asks for confirmation in a modal card with the title, the text, a "Cancel" text button and a
// filled button with the action label (in the negative status colour when destructive). Gives
// true only for the action button; "Cancel", Escape and a tap outside the card give false.
// `cancelLabel`, when given, replaces "Cancel" (a notice that says "Later"); it is shown as given.
void confirmAction(QWidget* screen, const QString& title, const QString& text,
                   const QString& actionLabel, std::function<void(bool)> onResult,
                   bool destructive = false, const QString& cancelLabel = QString());

// Shows a titled sheet: a dialog on windows at least 720 wide, a full-window page below, switching
// when the window is resized across 720. Gives the value the sheet was closed with; an empty
// value when it was closed by its close control, Escape or a tap outside the dialog.
void showAdaptiveSheet(QWidget* screen, SheetSpec spec,
                       std::function<void(std::any)> onResult = {});

// The same with a typed result: none unless the sheet was closed with a value of type T.
template <class T>
void showAdaptiveSheet(QWidget* screen, SheetSpec spec,
                       std::function<void(std::optional<T>)> onResult) {
  showAdaptiveSheet(screen, std::move(spec), [onResult = std::move(onResult)](std::any value) {
    if (!onResult) return;
    if (T* typed = std::any_cast<T>(&value)) {
      onResult(std::move(*typed));
    } else {
      onResult(std::nullopt);
    }
  });
}

// Shows a card with the text and an indeterminate progress bar over the window of `screen` while
// long work runs on another thread. Until the returned function is called, nothing else of the
// application takes a click, a key or a shortcut, and the card cannot be dismissed; the window
// keeps painting. Calling the function more than once does nothing more.
std::function<void()> showBusy(QWidget* screen, const QString& text);

}  // namespace varnel
