// The Settings tab: the store settings as rows grouped in sections (Language, Store, Money and
// tax, Receipts, Your data), each row showing the current value and opening its editor, plus the
// data actions: back up, restore and adding the example products. Every accepted edit changes
// the settings in memory and is saved at once.
//
// The screen keeps no data of its own: every value shown is read from the settings in memory,
// and the rows follow each notification of the app state (coalesced, in place, so an open sheet
// and what was typed in it stay).
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/icons.h"
#include "frame/ui_context.h"

class QTimer;

namespace varnel {

// A subtitle of at most `maxLines` lines, the last one cut with an ellipsis (a stored value of
// any length); with no limit it wraps over as many lines as it needs (a fixed text).
class ClampedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClampedLabel(QWidget* parent = nullptr);
  void setMaxLines(int lines);  // 0: no limit
  void setFullText(const QString& text);
  QString fullText() const { return full_; }
  // True when the text shown now is cut.
  bool elided() const { return elided_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The lines of the text at the width, at most maxLines_, the last cut with an ellipsis.
  QStringList layoutLines(int width, bool* cut) const;

  QString full_;
  int maxLines_ = 0;
  mutable bool elided_ = false;
};

// One row of the settings: a leading icon, the title, the subtitle and, when it has an action, a
// trailing chevron; the whole row is the button.
class SettingsTile : public QAbstractButton {
  Q_OBJECT
 public:
  SettingsTile(IconKind icon, bool hasAction, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // A stored value is cut after two lines; a fixed text wraps in full.
  void setSubtitle(const QString& subtitle, bool storedValue);
  QString title() const;
  QString subtitle() const;
  bool hasAction() const { return hasAction_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void retheme();

  IconKind icon_;
  bool hasAction_;
  bool hovered_ = false;
  bool minimumPending_ = false;
  QLabel* iconLabel_ = nullptr;
  QLabel* title_ = nullptr;
  ClampedLabel* subtitle_ = nullptr;
  QLabel* chevron_ = nullptr;
};

// One choice of a choice sheet: the value and its label (shown as given).
struct SettingsChoice {
  int value = 0;
  QString label;
};

class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  SettingsScreen(UiContext& ctx, QWidget* parent = nullptr);
  ~SettingsScreen() override;

  // The row with the object name ("settingsStoreName", "settingsBackup", ...); null for none.
  SettingsTile* tile(const QString& name) const;

  // Brings every row in line with the settings in memory and the current language.
  void buildSettingsPage();

  // A text sheet over a row: one field labelled with the title, prefilled and focused, and the
  // action "Save", which gives `apply` the trimmed text. `apply` changes the settings as they are
  // now and gives none, or refuses with the English text of a message, which is shown while the
  // sheet stays open. The change is saved at once through the settings action; a failure is
  // shown and the sheet stays open.
  using TextRule = std::function<std::optional<std::string_view>(Settings&, const std::string&)>;
  void editSettingText(const QString& title, const QString& initial, TextRule apply,
                       int lines = 1, bool numeric = false);
  // A radio list of choices; `done` gets the chosen value, nothing when closed without one.
  void pickFromChoices(const QString& title, int current, std::vector<SettingsChoice> options,
                       std::function<void(int)> done);
  // Stores the settings as they are now with the change, through the settings action under the
  // error display (it notifies); a failure is shown. Gives whether the change was saved.
  bool updateSettings(const std::function<void(Settings&)>& change);

  void chooseLanguage();
  void changeCurrency();
  void pickTaxMode();
  void pickPaperWidth();
  void addExampleProductsAction();

 private:
  UiContext& ctx_;
  std::vector<QLabel*> sectionTitles_;
  QLabel* footer_ = nullptr;
};

// The Settings tab's page, made afresh each time the tab is shown.
QWidget* createSettingsScreen(UiContext& context, QWidget* parent);

}  // namespace varnel
