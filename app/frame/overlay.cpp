#include "frame/overlay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QStyleHints>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "frame/form_controls.h"
#include "frame/input_hold.h"
#include "frame/theme.h"
#include "io/translation.h"

namespace varnel {

namespace {

constexpr int kMessageMinWidth = 344;
constexpr int kMessageMaxWidth = 672;
constexpr int kDialogInset = 24;
constexpr int kConfirmMinWidth = 280;
constexpr int kConfirmMaxWidth = 560;
constexpr double kScrimOpacity = 0.32;

QIcon closeIcon(const QColor& color) {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pixmap(QSize(24, 24) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The close control of sheets: an X drawn in the theme's colour, drawn again when the theme
// changes.
class CloseButton : public QToolButton {
 public:
  CloseButton(const OverlayHost* host, QWidget* parent) : QToolButton(parent) {
    setProperty("iconButton", true);
    setIconSize(QSize(24, 24));
    setFixedSize(48, 48);
    setAutoRaise(true);
    setToolTip(host->translate("Close"));
    setAccessibleName(toolTip());
    paintIcon();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
      paintIcon();
    }
  }

 private:
  void paintIcon() { setIcon(closeIcon(currentTheme(this).scheme.onSurfaceVariant)); }
};

// Layout margins are not mirrored in a right-to-left layout: give them by start and end.
void setMargins(QLayout* layout, Qt::LayoutDirection direction, int start, int top, int end,
                int bottom) {
  if (direction == Qt::RightToLeft) {
    layout->setContentsMargins(end, top, start, bottom);
  } else {
    layout->setContentsMargins(start, top, end, bottom);
  }
}

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A sheet's buttons: a row at the end edge that asks for the width of all of them side by side,
// and wraps where a language's labels are too wide for one line.
FlowLayout* endAlignedRow(QWidget* box) {
  auto* row = new FlowLayout(box, 8, 8, Qt::AlignTrailing | Qt::AlignVCenter);
  row->setPreferred(FlowLayout::Preferred::oneRow);
  return row;
}

// A scroll area as tall as its content: it asks for the content's height, and scrolls once it is
// given less. The content is the body inside a margin; the body is measured itself, so a change
// of the body counts at once.
class SheetScroll : public QScrollArea {
 public:
  explicit SheetScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The controls inside take the focus; the area itself would take a Tab and show nothing.
    setFocusPolicy(Qt::NoFocus);
  }
  void setBody(QWidget* body) { body_ = body; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QWidget* content = widget();
    if (!content || !body_) return 0;
    const QMargins m = content->layout()->contentsMargins();
    const int inner = width - 2 * frameWidth() - m.left() - m.right();
    int h = body_->hasHeightForWidth() ? body_->heightForWidth(inner) : body_->sizeHint().height();
    h = std::max(h, body_->minimumSizeHint().height());
    return h + m.top() + m.bottom() + 2 * frameWidth();
  }
  QSize sizeHint() const override {
    QSize base = QScrollArea::sizeHint();
    return {base.width(), heightForWidth(std::max(width(), base.width()))};
  }
  QSize minimumSizeHint() const override { return {0, 0}; }

 private:
  QWidget* body_ = nullptr;
};

}  // namespace

namespace {

// A sheet's title, shown whole in both forms: wrapped over as many lines as it needs, never cut.
class SheetTitle : public QLabel {
 public:
  SheetTitle(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
  }
};

}  // namespace

// ---- Message bar ------------------------------------------------------------------------------

class MessageBar : public QWidget {
 public:
  MessageBar(const QString& text, bool error, OverlayHost* host) : QWidget(host), error_(error) {
    const Theme& theme = currentTheme(host);
    background_ = error ? statusColorsOf(host).negative : theme.scheme.inverseSurface;
    const QColor foreground = error ? readableOn(background_) : theme.scheme.onInverseSurface;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    label_ = makeLabel(text, themeFont(theme, theme.type.bodyMedium), this);
    label_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(foreground.name(QColor::HexRgb)));
    layout->addWidget(label_);
  }

  QString text() const { return label_->text(); }
  bool error() const { return error_; }
  int preferredWidth() const {
    return QFontMetrics(label_->font()).horizontalAdvance(label_->text()) + 34;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    const int radius = currentTheme(this).radii.messageBar;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }

 private:
  QLabel* label_ = nullptr;
  QColor background_;
  bool error_ = false;
};

// ---- Layers -----------------------------------------------------------------------------------

// A modal layer over the whole host: it takes every click and key meant for the window below.
class OverlayLayer : public QWidget {
 public:
  explicit OverlayLayer(OverlayHost* host) : QWidget(host), host_(host) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
  }

  OverlayHost* host() const { return host_; }

  void open() {
    previousFocus_ = host_->window()->focusWidget();
    setGeometry(host_->rect());
    host_->pushLayer(this);
    relayout();
    show();
    QWidget* focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
  }

  // Closed by Escape, the back key or a tap outside the card.
  virtual void dismiss() = 0;
  // The user pressed a key or the mouse while this layer was in front.
  virtual void userActed() {}

 protected:
  // The card's geometry in this layer's coordinates; a tap outside it dismisses. Empty for a
  // full-window page.
  virtual QRect cardGeometry() const = 0;
  virtual void relayout() = 0;

  void finishClose() {
    host_->removeLayer(this);
    hide();
    if (previousFocus_ && previousFocus_->isVisible()) {
      previousFocus_->setFocus(Qt::OtherFocusReason);
    }
    deleteLater();
  }

  void paintEvent(QPaintEvent*) override {
    if (cardGeometry().isEmpty()) return;
    QPainter p(this);
    p.fillRect(rect(), withAlpha(currentTheme(this).scheme.scrim, kScrimOpacity));
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QRect card = cardGeometry();
    pressedOutside_ = !card.isEmpty() && !card.contains(event->position().toPoint());
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    const QRect card = cardGeometry();
    const bool outside = !card.isEmpty() && !card.contains(event->position().toPoint());
    event->accept();
    if (pressedOutside_ && outside) dismiss();
    pressedOutside_ = false;
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
      event->accept();
      dismiss();
      return;
    }
    event->ignore();
  }

  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    relayout();
  }

  bool event(QEvent* event) override {
    // A child changed its size: fit the card to it again.
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
  }

  // Tab and Shift+Tab go round the layer's own controls, never to the window below.
  bool focusNextPrevChild(bool next) override {
    QWidget* start = window()->focusWidget();
    if (!start || !isAncestorOf(start)) start = this;
    QWidget* w = start;
    for (int guard = 0; guard < 100000; ++guard) {
      w = next ? w->nextInFocusChain() : w->previousInFocusChain();
      if (!w || w == start) break;
      if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
          (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return true;
  }

 private:
  OverlayHost* host_;
  QPointer<QWidget> previousFocus_;
  bool pressedOutside_ = false;
};

namespace {

class ConfirmLayer : public OverlayLayer {
 public:
  ConfirmLayer(OverlayHost* host, const QString& title, const QString& text,
               const QString& actionLabel, const QString& cancelLabel, bool destructive,
               QWidget* screen, std::function<void(bool)> onResult)
      : OverlayLayer(host), screen_(screen), onResult_(std::move(onResult)) {
    const Theme& theme = currentTheme(host);
    card_ = new QFrame(this);
    card_->setProperty("dialogCard", true);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(makeLabel(title, themeFont(theme, theme.type.headlineSmall), card_));
    QLabel* body = makeLabel(text, themeFont(theme, theme.type.bodyMedium), card_);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(body);

    // At the end edge; where a language's labels are too wide for one line, the action wraps
    // under "Cancel" rather than either being cut.
    auto* buttonsBox = new QWidget(card_);
    auto* buttons = endAlignedRow(buttonsBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton* cancel = makeButton(
        cancelLabel.isEmpty() ? host->translate("Cancel") : cancelLabel, ButtonStyle::text, buttonsBox);
    QPushButton* action = makeButton(
        actionLabel, destructive ? ButtonStyle::destructive : ButtonStyle::filled, buttonsBox);
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addSpacing(8);
    column->addWidget(buttonsBox);

    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(action, &QPushButton::clicked, this, [this] { finish(true); });
  }

  void dismiss() override { finish(false); }

 protected:
  QRect cardGeometry() const override { return card_->geometry(); }

  void relayout() override {
    const int available = std::max(0, width() - 2 * kDialogInset);
    int w = std::clamp(card_->sizeHint().width(), kConfirmMinWidth, kConfirmMaxWidth);
    w = std::min(w, available);
    int h = std::min(card_->heightForWidth(w), std::max(0, height() - 2 * kDialogInset));
    if (h < 0) h = card_->sizeHint().height();
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  }

 private:
  void finish(bool result) {
    if (done_) return;
    done_ = true;
    finishClose();
    if (screen_ && onResult_) onResult_(result);
  }

  QFrame* card_ = nullptr;
  QPointer<QWidget> screen_;
  std::function<void(bool)> onResult_;
  bool done_ = false;
};

// A card with a line of text and an indeterminate progress bar, shown while long work runs. It
// cannot be dismissed, and while it stands no click, key or shortcut reaches anything else of
// the application, so nothing that changes data can start before the work has ended.
class BusyLayer : public OverlayLayer {
 public:
  BusyLayer(OverlayHost* host, const QString& text) : OverlayLayer(host) {
    setObjectName(QStringLiteral("busyLayer"));
    const Theme& theme = currentTheme(host);
    card_ = new QFrame(this);
    card_->setProperty("dialogCard", true);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    QLabel* label = makeLabel(text, themeFont(theme, theme.type.titleMedium), card_);
    label->setObjectName(QStringLiteral("busyText"));
    column->addWidget(label);
    auto* bar = new QProgressBar(card_);
    bar->setObjectName(QStringLiteral("busyProgress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    qApp->installEventFilter(this);
  }

  ~BusyLayer() override { qApp->removeEventFilter(this); }

  void dismiss() override {}

  void finish() {
    if (done_) return;
    done_ = true;
    qApp->removeEventFilter(this);
    finishClose();
  }

 protected:
  QRect cardGeometry() const override { return card_->geometry(); }

  void relayout() override {
    const int available = std::max(0, width() - 2 * kDialogInset);
    const int w = std::min(std::clamp(card_->sizeHint().width(), kConfirmMinWidth, 400), available);
    int h = card_->heightForWidth(w);
    if (h < 0) h = card_->sizeHint().height();
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  }

  void keyPressEvent(QKeyEvent* event) override { event->accept(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_) return OverlayLayer::eventFilter(watched, event);
    if (event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (isUserInput(event)) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget != this && !isAncestorOf(widget)) return true;
    }
    return OverlayLayer::eventFilter(watched, event);
  }

 private:
  QFrame* card_ = nullptr;
  bool done_ = false;
};

}  // namespace

class SheetLayer : public OverlayLayer {
 public:
  SheetLayer(OverlayHost* host, SheetSpec spec, QWidget* screen,
             std::function<void(std::any)> onResult)
      : OverlayLayer(host),
        spec_(std::move(spec)),
        screen_(screen),
        onResult_(std::move(onResult)) {
    scroll_ = new SheetScroll(this);
    content_ = new QWidget();
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const SheetContext context(this);
    body_ = spec_.body ? spec_.body(context) : nullptr;
    if (!body_) body_ = new QWidget();
    column->addWidget(body_);
    column->addStretch(1);
    scroll_->setWidget(content_);
    scroll_->setBody(body_);
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
    body_->installEventFilter(this);
    if (spec_.actions) {
      for (QWidget* action : spec_.actions(context)) {
        if (action) actions_.emplace_back(action);
      }
    }
    hasActions_ = static_cast<bool>(spec_.actions);
  }

  bool closed() const { return closed_; }
  bool isDialog() const { return dialog_; }

  void closeWith(std::any value) {
    if (closed_) return;
    closed_ = true;
    finishClose();
    if (screen_ && onResult_) onResult_(std::move(value));
  }

  void dismiss() override { closeWith({}); }

 protected:
  QRect cardGeometry() const override { return dialog_ && chrome_ ? chrome_->geometry() : QRect(); }

  void changeEvent(QEvent* event) override {
    OverlayLayer::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && chrome_) {
      buildChrome(dialog_);
      relayout();
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((watched == body_ || watched == content_) && event->type() == QEvent::LayoutRequest) {
      scheduleRelayout();
    }
    return OverlayLayer::eventFilter(watched, event);
  }

  void relayout() override {
    if (relayingOut_) return;
    relayingOut_ = true;
    const bool wantDialog = width() >= kWideLayoutWidth;
    if (!chrome_ || wantDialog != dialog_) buildChrome(wantDialog);
    if (dialog_) {
      const int w = std::max(0, std::min(spec_.maxWidth, width() - 2 * kDialogInset));
      const int maxHeight = std::max(
          0, std::min(static_cast<int>(std::floor(height() * 0.9)), height() - 2 * kDialogInset));
      int natural = chrome_->heightForWidth(w);
      if (natural < 0) natural = chrome_->sizeHint().height();
      const int h = std::min(natural, maxHeight);
      // Centred until the user first acts on it or the window changes size; from then on the
      // card keeps its top edge while its content changes (it grows downwards, and moves up
      // only as far as it must to stay inside the window), so a click never misses a control
      // that was under the pointer.
      int top = (height() - h) / 2;
      if (anchored_ && placedIn_ == size() && anchoredTop_ >= 0) {
        top = std::min(anchoredTop_, height() - kDialogInset - h);
        top = std::max(top, std::min(kDialogInset, (height() - h) / 2));
      } else {
        anchored_ = anchored_ && placedIn_ == size();
        anchoredTop_ = top;
      }
      placedIn_ = size();
      chrome_->setGeometry((width() - w) / 2, top, w, h);
    } else {
      chrome_->setGeometry(rect());
    }
    update();
    relayingOut_ = false;
  }

  void userActed() override {
    if (anchored_ || !dialog_ || !chrome_) return;
    anchored_ = true;
    anchoredTop_ = chrome_->y();
  }

 private:
  void scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
      relayoutPending_ = false;
      // The card's layout keeps its measure of the scroll area until told that it changed.
      scroll_->updateGeometry();
      relayout();
    });
  }

  // Builds the dialog card or the page around the same content and action widgets, which move
  // from the old frame to the new one.
  void buildChrome(bool dialog) {
    scroll_->setParent(this);
    for (const auto& action : actions_) {
      if (action) action->setParent(this);
    }
    delete chrome_;
    dialog_ = dialog;

    const Theme& theme = currentTheme(host());
    const Qt::LayoutDirection direction = layoutDirection();
    chrome_ = new QFrame(this);
    auto* column = new QVBoxLayout(chrome_);
    QToolButton* close = new CloseButton(host(), chrome_);
    connect(close, &QToolButton::clicked, this, [this] { closeWith({}); });
    auto* title = new SheetTitle(spec_.title, chrome_);
    title->setObjectName(QStringLiteral("sheetTitle"));

    if (dialog) {
      chrome_->setProperty("dialogCard", true);
      // The close button's own padding stands in for 8 of the margin at the end and the top.
      setMargins(column, direction, 24, 16, 16, 24);
      column->setSpacing(12);
      title->setFont(themeFont(theme, theme.type.titleLarge, 700));
      auto* titleRow = new QHBoxLayout();
      titleRow->setSpacing(8);
      titleRow->addWidget(title, 1);
      titleRow->addWidget(close, 0, Qt::AlignTop);
      column->addLayout(titleRow);
      column->addWidget(scroll_, 1);
      setMargins(content_->layout(), direction, 0, 0, 8, 0);
      if (hasActions_) {
        auto* actionsBox = new QWidget(chrome_);
        auto* wrap = endAlignedRow(actionsBox);
        setMargins(wrap, direction, 0, 0, 8, 0);
        for (const auto& action : actions_) {
          if (action) wrap->addWidget(action);
        }
        column->addSpacing(4);
        column->addWidget(actionsBox);
      }
    } else {
      chrome_->setProperty("page", true);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(0);
      auto* appBar = new QFrame(chrome_);
      appBar->setProperty("titleBar", true);
      appBar->setMinimumHeight(64);
      auto* barRow = new QHBoxLayout(appBar);
      setMargins(barRow, direction, 4, 8, 12, 8);
      barRow->setSpacing(8);
      title->setFont(themeFont(theme, theme.type.titleLarge));
      // The title is shown whole, wrapping where it must. Beside the close button alone it has
      // the bar's width; where actions share the bar (a wide "Save" in a long language can leave
      // it a letter or two), it stands on a line of its own under the bar.
      close->setParent(appBar);
      barRow->addWidget(close);
      barRow->addSpacing(8);
      if (hasActions_) {
        barRow->addStretch(1);
      } else {
        title->setParent(appBar);
        barRow->addWidget(title, 1);
      }
      for (const auto& action : actions_) {
        if (action) barRow->addWidget(action);
      }
      column->addWidget(appBar);
      if (hasActions_) {
        auto* titleRow = new QFrame(chrome_);
        titleRow->setProperty("titleBar", true);
        auto* titleLine = new QHBoxLayout(titleRow);
        setMargins(titleLine, direction, 16, 0, 16, 8);
        title->setParent(titleRow);
        titleLine->addWidget(title, 1);
        column->addWidget(titleRow);
      }
      column->addWidget(scroll_, 1);
      content_->layout()->setContentsMargins(16, 16, 16, 16);
    }
    scroll_->show();
    for (const auto& action : actions_) {
      if (action) action->show();
    }
    chrome_->show();
  }

  SheetSpec spec_;
  QPointer<QWidget> screen_;
  std::function<void(std::any)> onResult_;
  SheetScroll* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<QPointer<QWidget>> actions_;
  bool hasActions_ = false;
  QFrame* chrome_ = nullptr;
  bool dialog_ = false;
  bool closed_ = false;
  bool relayingOut_ = false;
  bool relayoutPending_ = false;
  bool anchored_ = false;
  int anchoredTop_ = -1;
  QSize placedIn_;
};

// ---- Sheet context ----------------------------------------------------------------------------

SheetContext::SheetContext(SheetLayer* layer) : layer_(layer) {}

SheetLayer* SheetContext::layer() const { return static_cast<SheetLayer*>(layer_.data()); }

void SheetContext::close(std::any value) const {
  if (SheetLayer* l = layer()) l->closeWith(std::move(value));
}

bool SheetContext::isOpen() const { return layer() && !layer()->closed(); }

QWidget* SheetContext::widget() const { return layer_.data(); }

bool SheetContext::dialogForm() const { return layer() && layer()->isDialog(); }

// ---- Double-clicks ------------------------------------------------------------------------------

namespace {

// A widget remembered across a turn of the event loop: it may be deleted meanwhile, and another
// one made at the same address must not pass for it.
class Held {
 public:
  Held(const QObject* object = nullptr)  // NOLINT: implicit, as a pointer is
      : pointer_(const_cast<QObject*>(object)), set_(object != nullptr) {}
  // True when this is `object` still, or none was remembered and `object` is none.
  bool is(const QObject* object) const { return set_ ? object && pointer_.data() == object : !object; }
  QObject* get() const { return pointer_.data(); }

 private:
  QPointer<QObject> pointer_;
  bool set_ = false;
};

}  // namespace

// What lay under the pointer at a press, as far as a press can tell: the sheet in front, the
// widget pressed and where it stood, what each container around it showed, and in a list of
// items the item. A press that opens or closes a sheet, removes or adds a row of a list under the
// pointer (whether the rows below move up or a row's widgets show the next record), or moves the
// widget away changes it; a press that only changes a number or a text inside the same widget
// does not.
struct OverlayHost::PressScene {
  ulong time = 0;
  QPointF global;
  Held layer;
  Held target;
  QPoint targetAt;
  struct Container {
    Held widget;
    std::vector<Held> shown;  // its child widgets that are not hidden, in order
  };
  std::vector<Container> containers;
  bool onItem = false;
  int itemRow = -1;
  int itemColumn = -1;
  QVariant itemText;

  static PressScene of(const OverlayHost& host, QWidget* target, const QPointF& global) {
    PressScene scene;
    scene.global = global;
    scene.layer = host.topLayer();
    scene.target = target;
    scene.targetAt = target->mapTo(target->window(), QPoint(0, 0));
    // The containers up to the sheet or the window's content; the window itself and the host hold
    // only the content, the sheets and the message bar, which say nothing of what is under the
    // pointer.
    for (QWidget* w = target->parentWidget(); w && !w->isWindow() && w != &host; w = w->parentWidget()) {
      Container container{w, {}};
      for (QObject* child : w->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !widget->isHidden()) container.shown.emplace_back(widget);
      }
      scene.containers.push_back(std::move(container));
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(target->parentWidget());
        view && view->viewport() == target) {
      const QModelIndex index = view->indexAt(target->mapFromGlobal(global.toPoint()));
      scene.onItem = index.isValid();
      scene.itemRow = index.row();
      scene.itemColumn = index.column();
      scene.itemText = index.data(Qt::DisplayRole);
    }
    return scene;
  }

  bool sameAs(const PressScene& now) const {
    if (!layer.is(now.layer.get()) || !target.is(now.target.get()) || targetAt != now.targetAt) {
      return false;
    }
    if (containers.size() != now.containers.size()) return false;
    for (size_t i = 0; i < containers.size(); ++i) {
      const Container& before = containers[i];
      const Container& after = now.containers[i];
      if (!before.widget.is(after.widget.get()) || before.shown.size() != after.shown.size()) {
        return false;
      }
      for (size_t j = 0; j < before.shown.size(); ++j) {
        if (!before.shown[j].is(after.shown[j].get())) return false;
      }
    }
    return onItem == now.onItem && itemRow == now.itemRow && itemColumn == now.itemColumn &&
           itemText == now.itemText;
  }
};

// ---- Host -------------------------------------------------------------------------------------

OverlayHost::OverlayHost(QWidget* window, const Translator* translator)
    : QWidget(window), translator_(translator) {
  setObjectName(QStringLiteral("overlayHost"));
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (window) {
    setGeometry(window->rect());
    window->installEventFilter(this);
  }
  // Presses and keys reach the widget under them or in focus, never the window: only an
  // application filter sees them first. It keeps to this host's window.
  qApp->installEventFilter(this);
  raise();
  show();
}

OverlayHost::~OverlayHost() {
  if (qApp) qApp->removeEventFilter(this);
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
  for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
    if (auto* host = qobject_cast<OverlayHost*>(w)) return host;
    if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
      return host;
    }
  }
  return nullptr;
}

QString OverlayHost::translate(std::string_view english) const {
  if (!translator_)
    return QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
  return QString::fromStdString(translator_->translate(english));
}

void OverlayHost::setBottomInset(int pixels) {
  bottomInset_ = std::max(0, pixels);
  placeMessageBar();
}

void OverlayHost::showMessage(const QString& text, bool error) {
  if (bar_) {
    bar_->hide();
    bar_->deleteLater();
  }
  auto* bar = new MessageBar(text, error, this);
  bar_ = bar;
  placeMessageBar();
  raise();
  bar->raise();
  bar->show();
  QTimer::singleShot(messageLifetimeMs_, bar, [bar] {
    bar->hide();
    bar->deleteLater();
  });
}

QWidget* OverlayHost::messageBar() const {
  return bar_ && !bar_->isHidden() ? bar_.data() : nullptr;
}

QString OverlayHost::messageText() const { return messageBar() ? bar_->text() : QString(); }

bool OverlayHost::messageIsError() const { return messageBar() && bar_->error(); }

QWidget* OverlayHost::topLayer() const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (*it) return it->data();
  }
  return nullptr;
}

void OverlayHost::pushLayer(OverlayLayer* layer) {
  layers_.emplace_back(layer);
  raise();
  layer->raise();
  if (bar_) bar_->raise();
  updateInputTransparency();
}

void OverlayHost::removeLayer(OverlayLayer* layer) {
  std::erase_if(layers_, [layer](const QPointer<OverlayLayer>& l) { return !l || l == layer; });
  updateInputTransparency();
}

void OverlayHost::updateInputTransparency() {
  // With nothing modal open, clicks go through to the window's content.
  setAttribute(Qt::WA_TransparentForMouseEvents, layers_.empty());
}

bool OverlayHost::belongsHere(const QWidget* target) const {
  const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  if (!window) return false;
  // The window itself, or a popup of it (a menu, a completer's list): a press there may change
  // what the window shows under the pointer just as well.
  for (const QWidget* w = target->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == window) return true;
    if (!(w->windowType() == Qt::Popup)) return false;
  }
  return false;
}

bool OverlayHost::judgePress(QWidget* target, const QMouseEvent& press) {
  const ulong time = press.timestamp();
  const QPointF at = press.globalPosition();
  if (judged_ && time == judgedTime_ && at == judgedAt_) return judgedSwallowed_;

  // The press's own time stamp, not a clock read here: what counts is how far apart the hand
  // pressed, however late the events are handled.
  const QStyleHints* hints = QGuiApplication::styleHints();
  const int reach = std::max(hints->mouseDoubleClickDistance(), hints->touchDoubleTapDistance());
  bool swallow = false;
  PressScene now = PressScene::of(*this, target, at);
  if (lastPress_ && time >= lastPress_->time &&
      time - lastPress_->time <= static_cast<ulong>(hints->mouseDoubleClickInterval()) &&
      (at - lastPress_->global).manhattanLength() <= reach) {
    // The rest of a double-click: it may act only on what the first press acted on.
    swallow = !lastPress_->sameAs(now);
  }
  if (swallow) {
    // A third press as quick belongs to the same hand: it is judged against the same scene.
    lastPress_->time = time;
    lastPress_->global = at;
  } else {
    now.time = time;
    lastPress_ = std::make_unique<PressScene>(std::move(now));
  }
  judged_ = true;
  judgedTime_ = time;
  judgedAt_ = at;
  judgedSwallowed_ = swallow;
  if (press.type() == QEvent::MouseButtonPress) swallowRelease_ = swallow;
  if (!swallow) {
    if (auto* layer = dynamic_cast<OverlayLayer*>(topLayer())) layer->userActed();
  }
  return swallow;
}

bool OverlayHost::filterInput(QWidget* target, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return judgePress(target, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      if (swallowRelease_) {
        swallowRelease_ = false;
        return true;
      }
      return false;
    case QEvent::KeyPress: {
      if (target->window() != parentWidget()->window()) return false;
      // What changes after a key was not changed by the last press: the next press starts afresh.
      lastPress_.reset();
      if (auto* layer = dynamic_cast<OverlayLayer*>(topLayer())) layer->userActed();
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
      auto* button = qobject_cast<QAbstractButton*>(target);
      // Enter acts on a focused button as Space does (only dialog buttons do so by default).
      if (enter && mods == Qt::NoModifier && button && button->hasFocus() && button->isEnabled() &&
          !key->isAutoRepeat()) {
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup) {
          tool->showMenu();
        } else {
          button->click();
        }
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched->isWidgetType()) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::MouseButtonRelease || type == QEvent::KeyPress) {
      auto* target = static_cast<QWidget*>(watched);
      if (belongsHere(target) && filterInput(target, event)) return true;
    }
  }
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
    } else if (event->type() == QEvent::ChildAdded) {
      // Content added to the window later would otherwise lie above the host.
      QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OverlayHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const auto& layer : layers_) {
    if (layer) layer->setGeometry(rect());
  }
  placeMessageBar();
}

void OverlayHost::placeMessageBar() {
  if (!bar_) return;
  const int available = std::max(0, width() - 32);
  const int w = std::clamp(bar_->preferredWidth(), std::min(kMessageMinWidth, available),
                           std::min(kMessageMaxWidth, available));
  int h = bar_->heightForWidth(w);
  if (h < 0) h = bar_->sizeHint().height();
  bar_->setGeometry((width() - w) / 2, height() - bottomInset_ - 16 - h, w, h);
}

// ---- The four routines ------------------------------------------------------------------------

void showMessage(QWidget* screen, const QString& text, bool error) {
  if (OverlayHost* host = OverlayHost::of(screen)) host->showMessage(text, error);
}

void confirmAction(QWidget* screen, const QString& title, const QString& text,
                   const QString& actionLabel, std::function<void(bool)> onResult,
                   bool destructive, const QString& cancelLabel) {
  OverlayHost* host = OverlayHost::of(screen);
  if (!host) {
    // Nowhere to ask: the answer is no, given after the caller has returned like any answer.
    if (screen && onResult) QTimer::singleShot(0, screen, [onResult] { onResult(false); });
    return;
  }
  auto* layer = new ConfirmLayer(host, title, text, actionLabel, cancelLabel, destructive, screen,
                                 std::move(onResult));
  layer->open();
}

void showAdaptiveSheet(QWidget* screen, SheetSpec spec, std::function<void(std::any)> onResult) {
  OverlayHost* host = OverlayHost::of(screen);
  if (!host) {
    if (screen && onResult) QTimer::singleShot(0, screen, [onResult] { onResult({}); });
    return;
  }
  auto* layer = new SheetLayer(host, std::move(spec), screen, std::move(onResult));
  // A builder may already have closed the sheet.
  if (layer->closed()) return;
  layer->open();
}

std::function<void()> showBusy(QWidget* screen, const QString& text) {
  OverlayHost* host = OverlayHost::of(screen);
  if (!host) return [] {};
  auto* layer = new BusyLayer(host, text);
  layer->open();
  QPointer<BusyLayer> guard(layer);
  return [guard] {
    if (guard) guard->finish();
  };
}

}  // namespace varnel
