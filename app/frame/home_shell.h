// The home shell: the frame of every working screen once the data are loaded. A title bar with
// the brand, six tabs on a navigation rail (windows 720 logical pixels wide or more, every label
// shown) or a bottom bar (narrower windows, only the selected tab's label), the load-error banner
// above every tab after a failed load, and the page of the selected tab. Until the store is set up
// the set-up screen stands in place of all of it.
//
// The shell refreshes in place when the app state notifies: labels follow the language, the
// banner follows the load error, and the set-up screen and the shell take each other's place when
// "setupDone" changes (at the end of that turn of the event loop). A page is made afresh only when its tab is entered, so a page keeps nothing
// (search text, filters, scroll position) across tab changes, and it refreshes itself meanwhile.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <span>
#include <string_view>

#include "frame/icons.h"
#include "frame/ui_context.h"

class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;

namespace varnel {

class BrandAppBar;
class LoadErrorBanner;
class StateListener;

// One tab of the shell: its label (English, translated when shown) and its icon, outlined when
// not selected and filled when selected.
struct HomeTab {
  std::string_view label;
  IconKind icon;
};

// Sell, Sales, Products, Customers, Reports, Settings.
std::span<const HomeTab> homeTabs();
inline constexpr int kHomeTabCount = 6;
// The page shown for a tab index: indexes outside 0 to 4 show Settings.
int pageIndexForTab(int index);

// One destination of the rail or the bottom bar: the icon on its indicator (a pill behind the
// icon when selected) and the label under it.
class NavDestination : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Placement { rail, bar };

  NavDestination(int index, IconKind icon, Placement placement, QWidget* parent = nullptr);

  int index() const { return index_; }
  Placement placement() const { return placement_; }
  // Whether the label is drawn: always on the rail, only when selected on the bar.
  bool labelShown() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The label's width on one line, and the height it needs wrapped at a width.
  int labelWidth() const;
  int labelHeightFor(int width) const;
  // On the rail: the item's width, and a height that holds its label's lines.
  void setRailSize(int width);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRectF indicatorRect() const;
  QRectF labelRect() const;
  QFont labelFont() const;

  int index_;
  IconKind icon_;
  Placement placement_;
  bool hovered_ = false;
  bool keyboardFocus_ = false;  // the focus came by the keyboard, so it is shown
};

// A plain surface in one of the theme's colours (the rail, the bottom bar, the divider).
class ThemedSurface : public QWidget {
  Q_OBJECT
 public:
  enum class Role { surface, surfaceContainer, outlineVariant };
  explicit ThemedSurface(Role role, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Role role_;
};

class HomeShell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRailWidth = 80;      // at least; it grows to its widest label
  static constexpr int kMaxRailWidth = 128;  // beyond this a label wraps
  static constexpr int kBarHeight = 80;

  HomeShell(UiContext& context, ScreenFactories screens, QWidget* parent = nullptr);
  ~HomeShell() override;

  int selectedTab() const { return selectedTab_; }
  // As choosing the tab on the rail or the bar: the tab's page is made afresh when the index
  // changes; choosing the selected tab again keeps its page.
  void selectTab(int index);

  bool wide() const { return wide_; }
  bool showingSetup() const { return showingSetup_; }

  // What is shown now (none where nothing is).
  QWidget* page() const { return page_; }
  QWidget* setupScreen() const { return setup_; }
  BrandAppBar* appBar() const { return appBar_; }
  LoadErrorBanner* banner() const { return banner_; }
  QWidget* rail() const { return rail_; }
  QWidget* bottomBar() const { return bottomBar_; }
  NavDestination* railDestination(int index) const;
  NavDestination* barDestination(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  // Shows the set-up screen or the tabs, as the settings in memory say now.
  void followSetup();
  void applyWidth();
  void retranslate();
  void showSetup();
  void showShell();
  void buildPage();
  void dropPage();
  void syncDestinations();
  void fitLabels();
  void updateBottomInset();

  UiContext& context_;
  ScreenFactories screens_;
  // Held, not parented: it stops listening before the pages are destroyed.
  std::unique_ptr<StateListener> listener_;

  int selectedTab_ = 0;
  bool wide_ = true;
  bool showingSetup_ = false;
  bool switchPending_ = false;  // followSetup runs at the end of this turn of the event loop

  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;  // everything but the set-up screen
  BrandAppBar* appBar_ = nullptr;
  ThemedSurface* rail_ = nullptr;
  ThemedSurface* divider_ = nullptr;
  ThemedSurface* bottomBar_ = nullptr;
  QWidget* bannerRow_ = nullptr;
  QHBoxLayout* bannerLayout_ = nullptr;
  LoadErrorBanner* banner_ = nullptr;
  QWidget* pageArea_ = nullptr;
  QVBoxLayout* pageLayout_ = nullptr;
  QPointer<QWidget> page_;
  QPointer<QWidget> setup_;
  QButtonGroup* railGroup_ = nullptr;
  QButtonGroup* barGroup_ = nullptr;
  NavDestination* railItems_[kHomeTabCount] = {};
  NavDestination* barItems_[kHomeTabCount] = {};
};

}  // namespace varnel
