#include "settings/setup_screen.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <string>

#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/load_error_banner.h"
#include "frame/logo.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "io/text_util.h"
#include "io/translation.h"
#include "settings/pickers.h"
#include "settings/setup_values.h"

namespace varnel {

namespace {

constexpr int kPageMaxWidth = 480;
constexpr int kLogoSize = 64;
// The sample amount of the currency button: $1,234.50 in US dollars.
constexpr int64_t kSampleAmount = 123450;

}  // namespace

// ---- State ------------------------------------------------------------------------------------

SetupScreenState SetupScreenState::initial(const Settings& settings) {
  SetupScreenState state;
  // The record's default name is no answer of the user's: the field starts empty for it.
  state.storeName = settings.storeName == kDefaultStoreName ? QString() : qs(settings.storeName);
  state.taxRate = QStringLiteral("0");
  state.currency = settings.currency;
  state.taxMode = TaxMode::exclusive;
  state.addExampleProducts = true;
  state.busy = false;
  return state;
}

// ---- Screen -----------------------------------------------------------------------------------

SetupScreen::SetupScreen(UiContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), state_(SetupScreenState::initial(ctx.state.data().settings)) {
  setObjectName(QStringLiteral("setupScreen"));
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll_);

  auto* canvas = new QWidget();
  canvas->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* page = new QWidget(canvas);
  page->setMaximumWidth(kPageMaxWidth);
  page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centre->addStretch(0);
  centre->addWidget(page, 1);
  centre->addStretch(0);
  scroll_->setWidget(canvas);

  const Theme& theme = currentTheme(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 32, 24, 32);
  column->setSpacing(0);

  logo_ = new QLabel(page);
  logo_->setFixedSize(kLogoSize, kLogoSize);
  logo_->setPixmap(logoPixmap(kLogoSize, std::max<qreal>(2.0, qApp->devicePixelRatio())));
  column->addWidget(logo_, 0, Qt::AlignLeading);
  column->addSpacing(20);

  title_ = new QLabel(page);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setFont(themeFont(theme, theme.type.headlineSmall, 700));
  column->addWidget(title_);
  column->addSpacing(6);

  subtitle_ = new MutedLabel(QString(), page);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setWordWrap(true);
  subtitle_->setFont(themeFont(theme, theme.type.bodyMedium));
  column->addWidget(subtitle_);
  column->addSpacing(8);

  // After a failed start-up load the page says why at once, with the banner's words, before
  // any save is refused.
  loadError_ = new LoadErrorBanner(QString(), page);
  loadError_->setObjectName(QStringLiteral("setupLoadError"));
  loadError_->hide();
  column->addWidget(loadError_);
  column->addSpacing(8);

  languageButton_ = makeButton(QString(), ButtonStyle::text, page);
  languageButton_->setObjectName(QStringLiteral("setupLanguage"));
  languageButton_->setIconSize(QSize(20, 20));
  column->addWidget(languageButton_, 0, Qt::AlignTrailing);
  column->addSpacing(8);

  storeName_ = new LabeledField(QString(), page);
  storeName_->setObjectName(QStringLiteral("setupStoreName"));
  storeName_->edit()->setText(state_.storeName);
  column->addWidget(storeName_);
  column->addSpacing(16);

  currencyButton_ = new StartAlignedButton(page);
  currencyButton_->setObjectName(QStringLiteral("setupCurrency"));
  setButtonHeight(currencyButton_, 52);
  currencyButton_->setIconPainter([](const QColor& color) {
    return makeIcon(IconKind::paymentsDots, color, 24, {1.0, 2.0});
  });
  column->addWidget(currencyButton_);
  column->addSpacing(16);

  taxMode_ = new SegmentedControl({QString(), QString()},
                                  state_.taxMode == TaxMode::inclusive ? 1 : 0, page);
  taxMode_->setObjectName(QStringLiteral("setupTaxMode"));
  column->addWidget(taxMode_);
  column->addSpacing(16);

  taxRate_ = new LabeledField(QString(), page);
  taxRate_->setObjectName(QStringLiteral("setupTaxRate"));
  taxRate_->edit()->setText(state_.taxRate);
  taxRate_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
  column->addWidget(taxRate_);
  column->addSpacing(8);

  examples_ = new SwitchRow(QString(), state_.addExampleProducts, page);
  examples_->setObjectName(QStringLiteral("setupExamples"));
  column->addWidget(examples_);
  column->addSpacing(20);

  startButton_ = makeButton(QString(), ButtonStyle::filled, page);
  startButton_->setObjectName(QStringLiteral("setupStart"));
  setButtonHeight(startButton_, 54);
  startButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(startButton_);
  column->addSpacing(16);

  footer_ = new MutedLabel(QString(), page);
  footer_->setTextFormat(Qt::PlainText);
  footer_->setWordWrap(true);
  footer_->setAlignment(Qt::AlignHCenter);
  footer_->setFont(themeFont(theme, theme.type.bodySmall));
  column->addWidget(footer_);
  column->addStretch(1);

  // The state follows every change the user makes.
  connect(storeName_->edit(), &QLineEdit::textChanged, this,
          [this](const QString& text) { state_.storeName = text; });
  connect(taxRate_->edit(), &QLineEdit::textChanged, this,
          [this](const QString& text) { state_.taxRate = text; });
  connect(taxMode_, &SegmentedControl::selectedChanged, this, [this](int index) {
    state_.taxMode = index == 1 ? TaxMode::inclusive : TaxMode::exclusive;
  });
  connect(examples_->toggle(), &QAbstractButton::toggled, this,
          [this](bool on) { state_.addExampleProducts = on; });
  connect(languageButton_, &QPushButton::clicked, this, &SetupScreen::setupPickLanguage);
  connect(currencyButton_, &QPushButton::clicked, this, &SetupScreen::setupPickCurrency);
  connect(startButton_, &QPushButton::clicked, this, &SetupScreen::finishSetup);

  // A language change, a restore or anything else the app state announces: texts follow, typed
  // text stays.
  new StateListener(ctx_.state, this, [this] { buildSetupPage(); },
                    StateListener::Delivery::immediate);
  retheme();
  buildSetupPage();
}

SetupScreen::~SetupScreen() = default;

QLineEdit* SetupScreen::storeNameField() const { return storeName_->edit(); }
QLineEdit* SetupScreen::taxRateField() const { return taxRate_->edit(); }

void SetupScreen::buildSetupPage() {
  title_->setText(qs(ctx_.tr("Set up your store")));
  subtitle_->setText(qs(ctx_.tr("Three quick choices. You can change them any time in Settings.")));
  languageButton_->setText(qs(ctx_.state.translator().currentLanguage().nativeName));
  const auto& loadError = ctx_.state.loadError();
  if (loadError) loadError_->setMessage(qs(ctx_.tr(*loadError)));
  loadError_->setVisible(loadError.has_value());

  storeName_->setLabel(qs(ctx_.tr("Store name")));
  storeName_->setPlaceholder(qs(ctx_.tr("Shown on receipts")));

  const Currency& currency = state_.currency;
  currencyButton_->setLabel(qs(ctx_.tr(
      "Currency: {code}  ({n})",
      {{"code", currency.code}, {"n", formatMoney(kSampleAmount, currency, true, true)}})));

  taxMode_->setLabels({qs(ctx_.tr("Add tax at till")), qs(ctx_.tr("Prices include tax"))});
  taxMode_->setSelected(state_.taxMode == TaxMode::inclusive ? 1 : 0);

  taxRate_->setLabel(qs(ctx_.tr("Tax rate %")));
  taxRate_->setNote(qs(ctx_.tr("Use 0 if you do not charge sales tax or VAT")));

  examples_->setText(qs(ctx_.tr("Add example products to try it out")));
  if (examples_->toggle()->isChecked() != state_.addExampleProducts) {
    examples_->toggle()->setChecked(state_.addExampleProducts);
  }

  startButton_->setText(qs(ctx_.tr("Start selling")));
  startButton_->setEnabled(!state_.busy);
  footer_->setText(qs(ctx_.tr("Your data stays on this device. No account needed.")));
}

void SetupScreen::setupPickLanguage() {
  pickLanguage(this, ctx_, ctx_.state.data().settings.language,
               [this](std::optional<std::string> code) {
                 if (!code) return;
                 // Stored at once, even if "Start selling" is never pressed; the app state
                 // notifies, and the page follows in the new language.
                 QPointer<OverlayHost> host = OverlayHost::of(this);
                 UiContext& ctx = ctx_;
                 const std::optional<SaveOutcome> saved =
                     runWithErrorDisplay(host.data(), ctx.state.translator(), ctx.log,
                                         [&] { return ctx.state.setLanguage(*code); });
                 // A refusal after a failed start-up load is what the page's banner already
                 // explains: the language applies for this run without a second message.
                 if (saved && !saved->blocked) reportUnsaved(ctx, host.data(), *saved);
               });
}

void SetupScreen::setupPickCurrency() {
  pickCurrency(this, ctx_, state_.currency, [this](std::optional<Currency> currency) {
    if (!currency) return;
    state_.currency = *currency;
    buildSetupPage();
  });
}

void SetupScreen::finishSetup() {
  if (state_.busy) return;
  const std::optional<double> rate = parseTaxRatePercent(state_.taxRate.toStdString());
  if (!rate) {
    showMessage(this, qs(ctx_.tr(kTaxRateRangeText)), true);
    return;
  }
  state_.busy = true;
  buildSetupPage();

  // Once set up, the home shell replaces this page: from here on only what is copied out below
  // is used, and messages go to the window, whichever page stands there now.
  UiContext& ctx = ctx_;
  const SetupScreenState answers = state_;
  QPointer<OverlayHost> host = OverlayHost::of(this);
  QPointer<SetupScreen> self(this);

  // The settings as they are now (a language chosen here is among them) with the answers.
  Settings settings = ctx.state.data().settings;
  const std::string name(trimText(answers.storeName.toStdString()));
  settings.storeName = name.empty() ? ctx.tr("My Store") : name;
  settings.currency = answers.currency;
  settings.taxMode = answers.taxMode;
  settings.defaultTaxRate = *rate;
  settings.setupDone = true;
  const std::optional<SaveOutcome> saved =
      runWithErrorDisplay(host.data(), ctx.state.translator(), ctx.log,
                          [&] { return ctx.state.saveSettingsChange(settings); });
  if (!saved) {
    // Failed whole (shown): the store is not set up, and the page stays with its answers for
    // another try.
    if (self) {
      state_.busy = false;
      buildSetupPage();
    }
    return;
  }
  reportUnsaved(ctx, host.data(), *saved);
  // After a failed start-up load nothing may be written: the store counts as set up for this run
  // only, and example products are not added over a catalogue that could not be read.
  if (saved->blocked) return;

  if (answers.addExampleProducts && ctx.state.data().products.empty()) {
    // The products added before a failure stay.
    const std::optional<SaveOutcome> added =
        runWithErrorDisplay(host.data(), ctx.state.translator(), ctx.log,
                            [&] { return ctx.state.addExampleProducts(); });
    if (added) reportUnsaved(ctx, host.data(), *added);
  }
}

void SetupScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!focused_) {
    focused_ = true;
    storeName_->edit()->setFocus(Qt::OtherFocusReason);
  }
}

void SetupScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) retheme();
}

void SetupScreen::retheme() {
  if (!languageButton_) return;
  languageButton_->setIcon(
      makeIcon(IconKind::languageGlobe, currentTheme(this).scheme.primary, 20, {1.0, 2.0}));
}

QWidget* createSetupScreen(UiContext& ctx, QWidget* parent) { return new SetupScreen(ctx, parent); }

}  // namespace varnel
