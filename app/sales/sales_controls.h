// Small controls of the refund sheet: a row that wraps its items from the start edge, a choice
// chip, an on/off switch with its text, and the refund line's quantity field with its fixed
// "/ remaining" text. Colours are read from the current theme when they paint.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;

namespace varnel {

// Lays its items out in rows from the start edge, starting a new row when the width runs out.
class SalesWrapRow : public QLayout {
 public:
  SalesWrapRow(QWidget* parent, int spacing);
  ~SalesWrapRow() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int spacing_;
};

// A pill with its label; filled and with a check mark while checked.
class SalesChip : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SalesChip(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A line of text with an on/off switch at its end; a tap anywhere on it toggles the switch.
class SalesSwitchRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SalesSwitchRow(const QString& text, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// An outlined quantity field with the fixed text after what is typed ("/ 3").
class RefundQtyField : public QFrame {
  Q_OBJECT
 public:
  RefundQtyField(const QString& text, const QString& suffix, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QLabel* suffix() const { return suffix_; }
  // A text that does not read outlines the field in the negative status colour.
  void setInvalid(bool invalid);
  bool invalid() const { return invalid_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyOutline();

  QLineEdit* edit_ = nullptr;
  QLabel* suffix_ = nullptr;
  bool invalid_ = false;
};

}  // namespace varnel
