// Small controls shared by many screens: the money input, a section title, a status pill and a
// card with a title.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

#include "model/records.h"

class QLineEdit;

namespace varnel {

// One outlined single-line field for an amount of money, with the currency's symbol as fixed text
// inside it: before the input followed by one space ("$ 12.50") when the currency puts its symbol
// before amounts, right after the input without a space ("12.50kr") otherwise. The label stands
// above the field and the optional note under it. The field neither formats nor checks what is
// typed: callers read `text()` with `parseMoney` when they need the amount.
struct MoneyFieldOptions {
  bool autofocus = false;                         // take the keyboard focus when first shown
  QString note;                                   // a line under the field; none when empty
  std::function<void()> onSubmit;                 // the Enter key
  std::function<void(const QString&)> onChanged;  // every change the user makes to the text
};

class MoneyField : public QWidget {
  Q_OBJECT
 public:
  using Options = MoneyFieldOptions;

  MoneyField(const Currency& currency, const QString& label, Options options = {},
             QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);  // does not call onChanged

  const Currency& currency() const { return currency_; }
  QString label() const;
  QString note() const;
  void setNote(const QString& note);

  // The fixed texts around the input; empty on the side without the symbol.
  QString prefixText() const;
  QString suffixText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Currency currency_;
  Options options_;
  QLabel* label_ = nullptr;
  QFrame* frame_ = nullptr;
  QLabel* prefix_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QLabel* suffix_ = nullptr;
  QLabel* note_ = nullptr;
  bool shownOnce_ = false;
};

// A section title: one row across the full width, medium title style in bold, inset 4 at the
// sides, 8 above and 10 below.
class SectionHeader : public QLabel {
  Q_OBJECT
 public:
  explicit SectionHeader(const QString& title, QWidget* parent = nullptr);
};

// A status pill: the text in the colour, on the colour at 12 % opacity, fully rounded ends.
class StatusBadge : public QWidget {
  Q_OBJECT
 public:
  StatusBadge(const QString& text, const QColor& color, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QColor color() const { return color_; }
  void setText(const QString& text);
  void setColor(const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  QColor color_;
};

// A flat card in the surface colour with the theme's border and corners (the style sheet's
// `card` look).
QFrame* makeCard(QWidget* parent = nullptr);

// A card holding a `SectionHeader` with the title and, under it, one child stretched to the
// card's width; inner margins 16 at the sides, 8 at the top and 14 at the bottom.
class TitledCard : public QFrame {
  Q_OBJECT
 public:
  explicit TitledCard(const QString& title, QWidget* child = nullptr, QWidget* parent = nullptr);

  SectionHeader* header() const { return header_; }
  QWidget* child() const { return child_; }
  // Replaces the child; the old one is deleted.
  void setChild(QWidget* child);

 private:
  SectionHeader* header_ = nullptr;
  QWidget* child_ = nullptr;
};

}  // namespace varnel
