#include "frame/app_root.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtMath>

#include "frame/brand_app_bar.h"
#include "frame/home_shell.h"
#include "frame/overlay.h"
#include "frame/state_listener.h"

namespace varnel {

// ---- Progress ring ----------------------------------------------------------------------------

namespace {
constexpr int kRingDiameter = 36;
constexpr int kRingStroke = 4;
constexpr int kRingPeriodMs = 1333;  // one grow-and-shrink of the arc
constexpr int kFrameMs = 16;
constexpr int kRingPhaseMs = 700;

double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - qPow(-2 * t + 2, 2) / 2; }
}  // namespace

ProgressRing::ProgressRing(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progressRing"));
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("progress"));
  timer_ = new QTimer(this);
  timer_->setInterval(kFrameMs);
  connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool ProgressRing::spinning() const { return timer_->isActive(); }

void ProgressRing::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!startedMs_) startedMs_ = QDateTime::currentMSecsSinceEpoch();
  timer_->start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  // Started part-way into a cycle, so that the very first frame already shows an arc.
  const qint64 elapsed =
      kRingPhaseMs + (startedMs_ ? QDateTime::currentMSecsSinceEpoch() - startedMs_ : 0);
  const double cycle = double(elapsed % (kRingPeriodMs * 2)) / kRingPeriodMs;  // 0 to 2
  // The arc's head runs ahead while it grows, then its tail catches up; the whole turns steadily.
  const double grow = cycle < 1 ? easeInOut(cycle) : 1.0;
  const double shrink = cycle < 1 ? 0.0 : easeInOut(cycle - 1);
  const double spin = double(elapsed % 1568) / 1568.0 * 360.0;
  const double tail = spin + shrink * 250.0;
  const double sweep = 20.0 + 250.0 * grow - 250.0 * shrink;

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(currentTheme(this).scheme.primary, kRingStroke);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  const QRectF ring((width() - kRingDiameter) / 2.0 + kRingStroke / 2.0,
                    (height() - kRingDiameter) / 2.0 + kRingStroke / 2.0,
                    kRingDiameter - kRingStroke, kRingDiameter - kRingStroke);
  // Angles in sixteenths of a degree, counter-clockwise from three o'clock: negate to turn
  // clockwise from twelve.
  painter.drawArc(ring, int((90.0 - tail) * 16), int(-sweep * 16));
}

// ---- Theme change -----------------------------------------------------------------------------

// The window as it looked before a theme change, laid over everything and faded out. The new
// theme is applied once under it: restyling every widget is the costly part, and doing it on each
// frame of the change left widgets half restyled while they were painted.
class ThemeFade : public QWidget {
 public:
  explicit ThemeFade(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("themeFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

  void start(QPixmap before) {
    before_ = std::move(before);
    opacity_ = 1.0;
    setGeometry(parentWidget()->rect());
    raise();
    show();
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    update();
  }
  void finish() {
    hide();
    before_ = QPixmap();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(rect(), before_);
  }

 private:
  QPixmap before_;
  double opacity_ = 1.0;
};

// ---- Root -------------------------------------------------------------------------------------

AppRoot::AppRoot(UiContext& context, ScreenFactories screens, QWidget* parent)
    : QWidget(parent), context_(context), screens_(std::move(screens)) {
  setObjectName(QStringLiteral("appRoot"));

  targetDark_ = context_.darkMode.isDark();
  applyTheme(targetDark_ ? varnel::darkTheme() : varnel::lightTheme());
  transition_ = new QVariantAnimation(this);
  transition_->setDuration(kThemeTransitionMs);
  transition_->setStartValue(1.0);
  transition_->setEndValue(0.0);
  connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    if (transition_->state() != QAbstractAnimation::Running) return;
    fade_->setOpacity(value.toDouble());
  });
  connect(transition_, &QVariantAnimation::finished, this, [this] { fade_->finish(); });
  QPointer<AppRoot> self(this);
  context_.darkMode.onChange([self](bool dark) {
    if (self) self->followDarkMode(dark);
  });

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  auto* loading = new QWidget(this);
  loading->setObjectName(QStringLiteral("loadingScreen"));
  auto* column = new QVBoxLayout(loading);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new BrandAppBar(context_, loading));
  column->addStretch(1);
  column->addWidget(new ProgressRing(loading), 0, Qt::AlignHCenter);
  column->addStretch(1);
  // As tall as the title bar, so that the ring stands in the centre of the whole window.
  column->addSpacing(BrandAppBar::kHeight);
  layout_->addWidget(loading);
  loading_ = loading;

  overlay_ = new OverlayHost(this, &context_.state.translator());
  fade_ = new ThemeFade(this);

  // At once: the locale and the layout direction change before any screen's coalesced refresh.
  listener_ = std::make_unique<StateListener>(context_.state, nullptr, [this] { refresh(); },
                                              StateListener::Delivery::immediate);
  refresh();
}

AppRoot::~AppRoot() {
  listener_.reset();
  transition_->stop();
  if (toolkitTranslator_) QCoreApplication::removeTranslator(toolkitTranslator_.get());
}

bool AppRoot::themeTransitionRunning() const {
  return transition_->state() == QAbstractAnimation::Running;
}

QWidget* AppRoot::themeFade() const { return fade_; }

void AppRoot::refresh() {
  applyLocale();
  if (!context_.state.loaded() || shell_) return;
  shell_ = new HomeShell(context_, screens_, this);
  layout_->addWidget(shell_);
  if (loading_) {
    layout_->removeWidget(loading_);
    loading_->hide();
    loading_->deleteLater();
    loading_ = nullptr;
  }
  shell_->show();
}

void AppRoot::applyLocale() {
  const Translator& translator = context_.state.translator();
  const std::string& code = translator.currentLanguageCode();
  if (code == localeCode_) return;
  localeCode_ = code;

  const QLocale locale(QString::fromStdString(code));
  QLocale::setDefault(locale);
  setLocale(locale);
  const Qt::LayoutDirection direction =
      translator.currentLanguage().rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  // The application's direction serves the windows and popups made later; the root's own is set
  // so that everything under it flips now.
  QGuiApplication::setLayoutDirection(direction);
  setLayoutDirection(direction);

  // The toolkit's own texts (context menus, standard buttons), when its translations are there.
  if (toolkitTranslator_) {
    QCoreApplication::removeTranslator(toolkitTranslator_.get());
    toolkitTranslator_.reset();
  }
  if (code != "en") {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(translator.get());
      toolkitTranslator_ = std::move(translator);
    }
  }
}

void AppRoot::followDarkMode(bool dark) {
  if (dark == targetDark_) return;
  targetDark_ = dark;
  transition_->stop();
  // The picture is of what is on screen now, the fading picture of an earlier change included.
  const bool shown = isVisible() && !size().isEmpty();
  if (shown) fade_->start(grab());
  applyTheme(dark ? varnel::darkTheme() : varnel::lightTheme());
  if (shown) transition_->start();
  else fade_->finish();
}

}  // namespace varnel
