// The refund line's quantity field with its fixed "/ remaining" text; its colours are read from
// the current theme.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;

namespace varnel {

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
