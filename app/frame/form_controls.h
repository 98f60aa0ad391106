// Small controls of the forms and choice sheets: a layout that wraps its rows, choice chips, radio rows, a segmented control, a switch, a labelled text field, a label in
// the muted text colour, and the few drawn icons these screens show.
//
// Every colour is read from the current theme when the control paints (or, for labels, when the
// theme changes), so a switch between light and dark needs no rebuild.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;

namespace varnel {

// Lays its widgets out in rows, starting a new row when the width runs out; mirrored in a
// right-to-left layout. `alignment` places each row: at the start edge (Qt::AlignLeading, the
// default) or at the end edge (Qt::AlignTrailing), and each item at the top of its row
// (Qt::AlignTop, the default) or centred in its height (Qt::AlignVCenter). A hidden widget takes
// no room. A widget with the property "fullLine" set takes a whole row of its own.
class FlowLayout : public QLayout {
 public:
  FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing,
             Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignTop);
  ~FlowLayout() override;

  // The width the layout asks for: the widest item (the default), or all items on one row.
  enum class Preferred { narrowest, oneRow };
  void setPreferred(Preferred preferred) { preferred_ = preferred; }
  // An item other than a full row is never given less than this width, or its own preferred
  // width where that is smaller (a search field that would shrink to nothing).
  void setItemMinimumWidth(int width) { itemMinimumWidth_ = width; }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
  Qt::Alignment alignment_;
  Preferred preferred_ = Preferred::narrowest;
  int itemMinimumWidth_ = 0;
};

// A filter chip: a pill with its label; when on it is filled, shows a check mark at its start and
// is wider by the mark. Either one answer of a choice sheet, drawn on or off as it was built
// (`selected`), or, once made checkable, a chip the user turns on and off.
class ChoiceChip : public QAbstractButton {
  Q_OBJECT
 public:
  ChoiceChip(const QString& text, bool selected, QWidget* parent = nullptr);

  bool selected() const { return isCheckable() ? isChecked() : selected_; }
  // The pill is 32 high; a chip in a toolbar or a sheet's row is given a taller area to tap, the
  // pill centred in it.
  void setTouchHeight(int height);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool selected_;
  bool hovered_ = false;
  int height_;
};

// One row of a radio list: the round indicator, the title and an optional subtitle under it. The
// whole row is the button.
class RadioRow : public QAbstractButton {
  Q_OBJECT
 public:
  RadioRow(const QString& title, const QString& subtitle, bool selected, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  QString title() const;
  QString subtitle() const;
  // At least 56 high (72 with a subtitle), more when a long title wraps.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void alignLabels();

  bool selected_;
  bool hovered_ = false;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
};

// A row of segments of which exactly one is always selected; the selected one is filled and
// carries a check mark.
class SegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SegmentedControl(const QStringList& labels, int selected, QWidget* parent = nullptr);

  int selected() const { return selected_; }
  // Selects the segment without telling; an index out of range changes nothing.
  void setSelected(int index);
  void setLabels(const QStringList& labels);
  QAbstractButton* segment(int index) const;
  int count() const { return static_cast<int>(segments_.size()); }

  // Labels too long for their share wrap, and the control grows to the tallest.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 Q_SIGNALS:
  // The user chose another segment.
  void selectedChanged(int index);

 private:
  void choose(int index);
  void placeSegments();

  std::vector<QAbstractButton*> segments_;
  int selected_ = 0;
};

// An on/off switch: a track with a thumb that moves to the end edge when on.
class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Switch(bool on, QWidget* parent = nullptr);
  // The track (52 x 32) with room around it for the focus ring.
  QSize sizeHint() const override { return {60, 40}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A line of text with a switch at its end; a tap anywhere on the row toggles the switch.
class SwitchRow : public QWidget {
  Q_OBJECT
 public:
  SwitchRow(const QString& text, bool on, QWidget* parent = nullptr);

  Switch* toggle() const { return switch_; }
  QLabel* label() const { return label_; }
  void setText(const QString& text);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  Switch* switch_ = nullptr;
};

// A single-line outlined text field with its label above and an optional help line under it.
class LabeledField : public QWidget {
  Q_OBJECT
 public:
  LabeledField(const QString& label, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QLabel* labelWidget() const { return label_; }
  QLabel* noteWidget() const { return note_; }
  void setLabel(const QString& label);
  void setNote(const QString& note);
  void setPlaceholder(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* note_ = nullptr;
};

// The width an empty field has for its hint (its placeholder) before the field cuts the hint
// with an ellipsis: the contents less the text margins, 2 px on each side and, for each icon
// shown at either end, the icon's button and a quarter of its icon size.
int placeholderRoom(const QLineEdit* edit);

// Shows `full` as the field's hint where it fits whole, and `shorter` where it does not (a narrow
// window, a long language), following the field's width. Calling it again replaces both texts.
void setFittingPlaceholder(QLineEdit* edit, const QString& full, const QString& shorter);

// A label in the theme's muted text colour (on-surface-variant).
class MutedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit MutedLabel(const QString& text = QString(), QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyTone();
};

// A full-width outlined button whose icon and label stand at its start edge.
class StartAlignedButton : public QPushButton {
  Q_OBJECT
 public:
  explicit StartAlignedButton(QWidget* parent = nullptr);

  void setLabel(const QString& text);
  QString label() const { return label_; }
  void setIconPainter(std::function<QIcon(const QColor&)> makeIcon);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  std::function<QIcon(const QColor&)> makeIcon_;
};

// Gives the button a fixed height. The style sheet's minimum height (48) is applied whenever the
// button is polished, so a plain fixed height would not last; the button's own sheet does.
void setButtonHeight(QPushButton* button, int height);

}  // namespace varnel
