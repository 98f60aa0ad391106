// The root view: the app's main window content. It shows a loading screen (the title bar and a
// spinning progress ring) until the start-up load has finished and the home shell after that; it
// never goes back. It owns the window's overlay host (messages, confirmations, sheets), keeps the
// theme in step with the system's light or dark setting (the new theme is applied once, and a
// picture of the window as it was fades out over it in 200 ms),
// and gives the window the current language's locale and layout direction (right to left for
// Arabic and Urdu), along with the toolkit's own translations where they are installed.
#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

#include "frame/theme.h"
#include "frame/ui_context.h"

class QTimer;
class QTranslator;
class QVBoxLayout;

namespace varnel {

class HomeShell;
class OverlayHost;
class StateListener;
class ThemeFade;

// An indeterminate circular progress indicator in the primary colour; it turns only while shown.
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {48, 48}; }
  bool spinning() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* timer_ = nullptr;
  qint64 startedMs_ = 0;
};

class AppRoot : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThemeTransitionMs = 200;

  AppRoot(UiContext& context, ScreenFactories screens, QWidget* parent = nullptr);
  ~AppRoot() override;

  OverlayHost* overlay() const { return overlay_; }
  // The loading screen until the data are loaded, none after.
  QWidget* loadingScreen() const { return loading_; }
  // The home shell once the data are loaded, none before.
  HomeShell* shell() const { return shell_; }
  // The theme shown (already the new one while the picture of the old look fades out).
  bool isDarkTheme() const { return targetDark_; }
  bool themeTransitionRunning() const;
  // The fade of the last theme change, on the animation clock: a test moves it to a moment of its
  // own choosing with setCurrentTime rather than waiting for it.
  QVariantAnimation* themeTransition() const { return transition_; }
  // The picture of the window before the last theme change, over everything while it fades.
  QWidget* themeFade() const;

 private:
  void refresh();
  void applyLocale();
  void followDarkMode(bool dark);

  UiContext& context_;
  ScreenFactories screens_;
  // Held, not parented: it stops listening before the screens under the root are destroyed.
  std::unique_ptr<StateListener> listener_;

  QVBoxLayout* layout_ = nullptr;
  OverlayHost* overlay_ = nullptr;
  QPointer<QWidget> loading_;
  HomeShell* shell_ = nullptr;

  std::string localeCode_;
  std::unique_ptr<QTranslator> toolkitTranslator_;

  bool targetDark_ = false;
  ThemeFade* fade_ = nullptr;
  QVariantAnimation* transition_ = nullptr;
};

}  // namespace varnel
