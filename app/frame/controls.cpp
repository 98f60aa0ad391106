/*
 * Builds the shared input, title, pill and card widgets. The money field is a column of label,
 * framed row and note; an event filter ties the frame to the line edit inside it by copying the
 * focus state to style properties and sending clicks to the input. The user's edits and the Enter
 * key go to the caller's callbacks. The pill paints itself and works out its size from its text
 * and font, and the titled card owns one replaceable child.
 */
#include "frame/controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "frame/theme.h"

namespace varnel {

// ---- MoneyField -------------------------------------------------------------------------------

MoneyField::MoneyField(const Currency& currency, const QString& label, Options options,
                       QWidget* parent)
    : QWidget(parent), currency_(currency), options_(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  label_ = new QLabel(label, this);
  label_->setProperty("fieldLabel", true);
  label_->setWordWrap(true);
  label_->setVisible(!label.isEmpty());
  column->addWidget(label_);

  frame_ = new QFrame(this);
  frame_->setProperty("fieldFrame", true);
  // An amount reads left to right in every language: in a right-to-left layout the symbol stays
  // beside the digits ("$ 12.50", "12,50€") instead of the far end of the field.
  frame_->setLayoutDirection(Qt::LeftToRight);
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  const QString symbol = QString::fromStdString(currency_.symbol);
  prefix_ = new QLabel(frame_);
  suffix_ = new QLabel(frame_);
  if (!symbol.isEmpty()) {
    if (currency_.symbolAfter) {
      suffix_->setText(symbol);
    } else {
      // The space is part of the label text, so "$" gives "$ " while "kr" after the amount stays
      // "kr".
      prefix_->setText(symbol + QLatin1Char(' '));
    }
  }
  prefix_->setVisible(!prefix_->text().isEmpty());
  suffix_->setVisible(!suffix_->text().isEmpty());

  edit_ = new QLineEdit(frame_);
  // A keypad with digits and a decimal point; whatever is typed is kept as typed.
  edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
  // eventFilter uses label_, frame_ and edit_, so the filters go in after all three exist.
  edit_->installEventFilter(this);
  frame_->installEventFilter(this);
  frame_->setFocusProxy(edit_);
  setFocusProxy(edit_);

  row->addWidget(prefix_);
  row->addWidget(edit_, 1);
  row->addWidget(suffix_);
  column->addWidget(frame_);

  // The options were moved into options_, so the note has to be read from there and not from the
  // parameter.
  note_ = new QLabel(options_.note, this);
  note_->setProperty("fieldNote", true);
  note_->setWordWrap(true);
  note_->setVisible(!options_.note.isEmpty());
  column->addWidget(note_);

  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (options_.onSubmit) options_.onSubmit();
  });
  // textEdited fires for the user's changes and not for setText, which keeps a program's own
  // updates from calling onChanged.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (options_.onChanged) options_.onChanged(text);
  });
}

QString MoneyField::text() const { return edit_->text(); }
void MoneyField::setText(const QString& text) { edit_->setText(text); }
QString MoneyField::label() const { return label_->text(); }
QString MoneyField::note() const { return note_->text(); }

void MoneyField::setNote(const QString& note) {
  note_->setText(note);
  note_->setVisible(!note.isEmpty());
}

QString MoneyField::prefixText() const { return prefix_->text(); }
QString MoneyField::suffixText() const { return suffix_->text(); }

bool MoneyField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      const bool focused = event->type() == QEvent::FocusIn;
      // The keyboard focus belongs to the line edit, so the frame and label carry it as a property
      // for the style to act on.
      setStyleProperty(frame_, "focused", focused);
      setStyleProperty(label_, "focused", focused);
    }
  } else if (watched == frame_ && event->type() == QEvent::MouseButtonPress) {
    // A click on the symbol or the padding goes to the input.
    edit_->setFocus(Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void MoneyField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Autofocus applies to the first show; hiding and showing the field again does not pull the
  // focus back.
  if (!shownOnce_) {
    shownOnce_ = true;
    if (options_.autofocus) edit_->setFocus(Qt::OtherFocusReason);
  }
}

// ---- SectionHeader ----------------------------------------------------------------------------

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QLabel(title, parent) {
  const Theme& theme = currentTheme(parent);
  setFont(themeFont(theme, theme.type.titleMedium, 700));
  setContentsMargins(4, 8, 4, 10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Titles are shown character for character; QLabel's default format would guess and might read
  // one as rich text.
  setTextFormat(Qt::PlainText);
}

// ---- StatusBadge ------------------------------------------------------------------------------

namespace {
constexpr int kBadgeSideMargin = 8;
constexpr int kBadgeTopMargin = 3;

QFont badgeFont(const QWidget* widget) {
  const Theme& theme = currentTheme(widget);
  return themeFont(theme, TextStyle{12, 600});
}
}  // namespace

StatusBadge::StatusBadge(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
  setFont(badgeFont(parent));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The width follows the text, so the layout is told as well; setColor needs a repaint alone.
  updateGeometry();
  update();
}

void StatusBadge::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QSize StatusBadge::sizeHint() const {
  QFontMetrics fm(font());
  // A text 40 wide and 15 high gives 56 x 21, which paintEvent rounds with radius 10.5.
  return {fm.horizontalAdvance(text_) + 2 * kBadgeSideMargin, fm.height() + 2 * kBadgeTopMargin};
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  const double radius = box.height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(color_, 0.12));
  p.drawRoundedRect(box, radius, radius);
  p.setPen(color_);
  p.setFont(font());
  p.drawText(
      rect().adjusted(kBadgeSideMargin, kBadgeTopMargin, -kBadgeSideMargin, -kBadgeTopMargin),
      Qt::AlignCenter, text_);
}

void StatusBadge::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

// ---- Cards ------------------------------------------------------------------------------------

QFrame* makeCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setProperty("card", true);
  return card;
}

TitledCard::TitledCard(const QString& title, QWidget* child, QWidget* parent) : QFrame(parent) {
  setProperty("card", true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 14);
  column->setSpacing(0);
  header_ = new SectionHeader(title, this);
  column->addWidget(header_);
  // Comes last because setChild adds to the layout, under the header already in it.
  setChild(child);
}

void TitledCard::setChild(QWidget* child) {
  // Without this check, passing the current child again would delete it and then add the dead
  // pointer.
  if (child_ == child) return;
  if (child_) {
    layout()->removeWidget(child_);
    // Deleted at once, not later, so callers must drop pointers to the old child and not call this
    // from one of its own signals.
    delete child_;
  }
  child_ = child;
  // The cast holds because the constructor installs a QVBoxLayout; null leaves the card with its
  // header alone.
  if (child_) static_cast<QVBoxLayout*>(layout())->addWidget(child_);
}

}  // namespace varnel
