/*
 * Builds the settings page and carries each change from a row to the stored settings. A table of
 * rows drives the layout; the constructor makes the widgets once and connects the rows by object
 * name, and buildSettingsPage fills in their texts again after a state notification. A click opens
 * a sheet or picker, whose result is applied to a fresh copy of the settings and saved through the
 * state, so nothing writes to a row directly. Sheets answer later and a save can notify listeners,
 * so the callbacks guard the screen with QPointer before they use it.
 */
#include "settings/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "settings/backup_flow.h"
#include "settings/pickers.h"
#include "settings/settings_values.h"
#include "settings/setup_values.h"

namespace varnel {

namespace {

constexpr int kPageMaxWidth = 760;
constexpr int kTextSheetWidth = 440;
constexpr int kChoiceSheetWidth = 400;
// The sample amount of the currency row: $1,234.56 in US dollars.
constexpr int64_t kSampleAmount = 123456;

// Stores the settings through their action, under the error display: the outcome of the saves, or
// none when the change failed whole (shown over `screen`; memory is as it was).
std::optional<SaveOutcome> storeSettings(QWidget* screen, UiContext& ctx, const Settings& settings) {
  return runWithErrorDisplay(screen, ctx.state.translator(), ctx.log,
                             [&] { return ctx.state.saveSettingsChange(settings); });
}

}  // namespace

// ---- ClampedLabel -----------------------------------------------------------------------------

ClampedLabel::ClampedLabel(QWidget* parent) : QLabel(parent) {
  // Plain text keeps a shop name such as "<b>" from being read as markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a parent layout would not ask heightForWidth, and wrapped lines would be cut
  // off at the height of the size hint.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Zero means no limit, and negative values are treated as zero. The limit changes the height as
// well as the picture, so both the layout and the painting are told.
void ClampedLabel::setMaxLines(int lines) {
  maxLines_ = std::max(0, lines);
  updateGeometry();
  update();
}

void ClampedLabel::setFullText(const QString& text) {
  full_ = text;
  // The plain label keeps the whole text (accessibility, the wrapped form without a limit).
  setText(text);
  updateGeometry();
  update();
}

// Splits the text into the lines to show at `width`. Measuring and painting both go through here,
// so the height reserved and the lines drawn follow the same rules. `cut` must not be null; it
// becomes true when the last line had to be shortened. An empty text or a width of zero or less
// gives no lines.
QStringList ClampedLabel::layoutLines(int width, bool* cut) const {
  *cut = false;
  QStringList lines;
  if (full_.isEmpty() || width <= 0) return lines;
  QTextLayout layout(full_, font());
  QTextOption option;
  // Breaks inside a word when the word alone is wider than the line, as with a long number without
  // spaces.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With a limit of 2, the first line wraps normally; at the second, lines.size() is 1 = 2 - 1,
    // so this branch takes everything from there on. With a limit of 0 the branch is never
    // entered.
    if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
      // The last line shown takes the rest of the text, cut where the room ends.
      const QString rest = full_.mid(line.textStart());
      const QString shown = fontMetrics().elidedText(rest, Qt::ElideRight, width);
      *cut = shown != rest;
      lines << shown;
      // Leaves only the loop, so that endLayout still runs.
      break;
    }
    lines << full_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return lines;
}

// Counts at least one line, so an empty label keeps the height of one. Two lines at a spacing of
// 18 px give 36.
int ClampedLabel::heightForWidth(int width) const {
  bool cut = false;
  const int count = std::max<qsizetype>(1, layoutLines(width, &cut).size());
  return count * fontMetrics().lineSpacing();
}

// Asks for the text's width on one line, but for no more than 400 px, and for the height that the
// capped width needs. A long text thus does not push its row wide.
QSize ClampedLabel::sizeHint() const {
  const int w = std::max(1, fontMetrics().horizontalAdvance(full_));
  return {std::min(w, 400), heightForWidth(std::min(w, 400))};
}

// A minimum width of 0 lets the layout narrow the label freely; the text then wraps or is elided.
QSize ClampedLabel::minimumSizeHint() const { return {0, fontMetrics().lineSpacing()}; }

// Replaces QLabel's own painting, which knows no line limit. The colour comes from the palette, so
// setting WindowText on the label is enough to recolour it. elided_ is refreshed here and
// therefore describes the last painting, not a text set since then.
void ClampedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  bool cut = false;
  const QStringList lines = layoutLines(contentsRect().width(), &cut);
  elided_ = cut;
  const int lineHeight = fontMetrics().lineSpacing();
  QRect line(contentsRect().left(), contentsRect().top(), contentsRect().width(), lineHeight);
  for (const QString& text : lines) {
    // visualAlignment turns the left into the right in a right-to-left layout. TextSingleLine
    // keeps Qt from breaking a line again that layoutLines has already fitted.
    p.drawText(line, int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) |
                         Qt::AlignVCenter | Qt::TextSingleLine,
               text);
    line.translate(0, lineHeight);
  }
}

// A new font changes where lines wrap and how tall they are, so the parent layout has to measure
// again.
void ClampedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateGeometry();
}

// ---- SettingsTile -----------------------------------------------------------------------------

namespace {
constexpr int kTileMinHeight = 56;
constexpr int kTileIcon = 24;
}  // namespace

// A row without an action takes no focus, shows no hand cursor or chevron and gets no hover
// events. The row's look is made of child labels in a layout; the button itself paints only the
// highlight behind them.
SettingsTile::SettingsTile(IconKind icon, bool hasAction, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), hasAction_(hasAction) {
  setFocusPolicy(hasAction ? Qt::StrongFocus : Qt::NoFocus);
  if (hasAction) setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover, hasAction);
  // As tall as its texts need at its width: long titles and fixed subtitles wrap.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 12, 10);
  row->setSpacing(16);
  iconLabel_ = new QLabel(this);
  iconLabel_->setFixedSize(kTileIcon, kTileIcon);
  // The labels let the mouse through, so a press anywhere on the row reaches the button
  // underneath.
  iconLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(iconLabel_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout();
  column->setSpacing(2);
  const Theme& theme = currentTheme(this);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setFont(themeFont(theme, theme.type.bodyLarge));
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(title_);
  subtitle_ = new ClampedLabel(this);
  subtitle_->setFont(themeFont(theme, theme.type.bodyMedium));
  subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(subtitle_);
  row->addLayout(column, 1);

  chevron_ = new QLabel(this);
  chevron_->setFixedSize(kTileIcon, kTileIcon);
  chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
  chevron_->setVisible(hasAction);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  // Comes last because it writes to the icon, chevron and subtitle labels, which must exist by
  // then.
  retheme();
}

// The title goes to the visible label and also to the button's own text and accessible name, which
// are not painted. An unchanged title returns early, so a page refresh does not lay the row out
// again for nothing.
void SettingsTile::setTitle(const QString& title) {
  if (title_->text() == title) return;
  title_->setText(title);
  setText(title);
  setAccessibleName(title);
  updateGeometry();
}

// `storedValue` marks a value from the settings, which may be long and is held to two lines; the
// app's own explanations wrap in full. The limit is set before the early return, so it takes
// effect even when the text is the same.
void SettingsTile::setSubtitle(const QString& subtitle, bool storedValue) {
  subtitle_->setMaxLines(storedValue ? 2 : 0);
  if (subtitle_->fullText() == subtitle) return;
  subtitle_->setFullText(subtitle);
  setAccessibleDescription(subtitle);
  updateGeometry();
}

QString SettingsTile::title() const { return title_->text(); }
QString SettingsTile::subtitle() const { return subtitle_->fullText(); }

int SettingsTile::heightForWidth(int width) const {
  // The card measures its rows at its own width, its 1 px border included on each side, but
  // places them inside the border: measure at the narrower width the row will really get.
  return std::max(kTileMinHeight, layout()->heightForWidth(width - 2));
}

// Keeps the same lower bound as heightForWidth, so a short row is 56 px tall by either way of
// measuring.
QSize SettingsTile::sizeHint() const {
  const QSize s = layout()->sizeHint();
  return {s.width(), std::max(kTileMinHeight, s.height())};
}

QSize SettingsTile::minimumSizeHint() const { return {0, kTileMinHeight}; }

void SettingsTile::paintEvent(QPaintEvent*) {
  if (!hasAction_) return;
  const ColorScheme& s = currentTheme(this).scheme;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
  double layer = 0;
  if (isDown()) {
    layer = 0.12;
  } else if (hovered_) {
    layer = 0.08;
  }
  if (layer > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.onSurface, layer));
    p.drawRoundedRect(box, 10, 10);
  }
  if (hasFocus()) paintFocusRing(p, box, 10);
}

// The pixmaps have the theme colour and the chevron's direction baked in, so any of these changes
// means making them again. retheme sets the subtitle's palette, not the tile's, and so does not
// bring the tile back here with another palette change.
void SettingsTile::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    retheme();
  }
}

bool SettingsTile::event(QEvent* event) {
  if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
    hovered_ = event->type() == QEvent::HoverEnter;
    // hovered_ is read in paintEvent, so the tile needs repainting on entering and on leaving.
    update();
  }
  const bool handled = QAbstractButton::event(event);
  // The row's height follows its width: a minimum that the card's layout always honours, set
  // again whenever the width or a text changes.
  if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) &&
      !minimumPending_) {
    // Set after this event: changing the minimum while being resized would leave the row's own
    // layout placed for the old height.
    minimumPending_ = true;
    // The tile is the timer's context object, so a pending call is dropped when the tile is
    // destroyed. The flag is cleared first, so events caused by the new minimum can queue another
    // pass; the comparison ends the cycle once the height has settled. The minimum can also shrink
    // again when the row gets wider.
    QTimer::singleShot(0, this, [this] {
      minimumPending_ = false;
      const int needed = heightForWidth(width());
      if (minimumHeight() != needed) setMinimumHeight(needed);
    });
  }
  return handled;
}

// Rebuilds whatever depends on the theme's colours or the layout direction: the two pixmaps and
// the subtitle's muted text colour.
void SettingsTile::retheme() {
  const ColorScheme& s = currentTheme(this).scheme;
  iconLabel_->setPixmap(
      makeIcon(icon_, s.onSurfaceVariant, 24, {1.0, 2.0}).pixmap(kTileIcon, kTileIcon));
  chevron_->setPixmap(
      makeIcon(IconKind::chevronLight, s.onSurfaceVariant, 24, {1.0, 2.0}, isRightToLeft())
          .pixmap(kTileIcon, kTileIcon));
  QPalette muted = subtitle_->palette();
  muted.setColor(QPalette::WindowText, s.onSurfaceVariant);
  subtitle_->setPalette(muted);
}

// ---- Screen -----------------------------------------------------------------------------------

namespace {

// Every row of the page, in order: the section it stands in, its object name and English title,
// its icon and whether it has an action.
enum class Section { language, store, money, receipts, data };

// `name` is the key by which the rest of the screen finds the row, so it must be unique and match
// the names used in the constructor and in buildSettingsPage. `title` is the English key and is
// translated on each refresh.
struct RowSpec {
  Section section;
  const char* name;
  std::string_view title;
  IconKind icon;
  bool action;
};

// Rows of one section must stand together, and the sections must follow the order of
// kSectionTitles without a gap. The constructor opens a new header whenever the section changes,
// and buildSettingsPage gives the n-th header the n-th title. A split section would make an extra
// header and shift the titles after it.
constexpr RowSpec kRows[] = {
    {Section::language, "settingsLanguage", trKey("Language"), IconKind::language, true},
    {Section::store, "settingsStoreName", trKey("Store name"), IconKind::shopFront, true},
    {Section::store, "settingsAddress", trKey("Address"), IconKind::mapMarker, true},
    {Section::store, "settingsPhone", trKey("Phone"), IconKind::telephone, true},
    {Section::store, "settingsTaxId", trKey("Tax or business number"), IconKind::badge, true},
    {Section::store, "settingsCashier", trKey("Cashier name"), IconKind::personLight, true},
    {Section::money, "settingsCurrency", trKey("Currency"), IconKind::paymentsLight, true},
    {Section::money, "settingsPrices", trKey("Prices"), IconKind::priceTag, true},
    {Section::money, "settingsTaxRate", trKey("Store tax rate"), IconKind::percentLight, true},
    {Section::money, "settingsLowStock", trKey("Low stock alert"), IconKind::bell, true},
    {Section::receipts, "settingsPaperWidth", trKey("Paper width"), IconKind::receipt, true},
    {Section::receipts, "settingsFooter", trKey("Message at the bottom"), IconKind::shortText,
     true},
    {Section::data, "settingsLocalData", trKey("Everything stays on this device"),
     IconKind::padlock, false},
    {Section::data, "settingsBackup", trKey("Back up"), IconKind::save, true},
    {Section::data, "settingsRestore", trKey("Restore"), IconKind::restore, true},
    {Section::data, "settingsExamples", trKey("Add example products"), IconKind::sparkle,
     true},
};

// Matched by position to the headers the constructor creates, one entry for each section.
constexpr std::string_view kSectionTitles[] = {trKey("Language"), trKey("Store"),
                                               trKey("Money and tax"), trKey("Receipts"),
                                               trKey("Your data")};

}  // namespace

SettingsScreen::SettingsScreen(UiContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("settingsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);

  auto* canvas = new QWidget();
  canvas->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(16, 8, 16, 24);
  auto* page = new QWidget(canvas);
  page->setObjectName(QStringLiteral("settingsPage"));
  // The page fills the canvas up to this width and is centred beyond it. A canvas of 1000 px
  // leaves 968 between the margins, so the page takes 760 with 104 on each side.
  page->setMaximumWidth(kPageMaxWidth);
  centre->addWidget(page, 1, Qt::AlignTop);
  scroll->setWidget(canvas);

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QVBoxLayout* cardColumn = nullptr;
  // Starts at a value no section has, so the first row opens a header and a card.
  int section = -1;
  for (const RowSpec& spec : kRows) {
    if (static_cast<int>(spec.section) != section) {
      section = static_cast<int>(spec.section);
      auto* header = new SectionHeader(QString(), page);
      header->setWordWrap(true);
      sectionTitles_.push_back(header);
      // Extra space stands above each section but the first.
      if (section > 0) column->addSpacing(8);
      column->addWidget(header);
      QFrame* card = makeCard(page);
      cardColumn = new QVBoxLayout(card);
      cardColumn->setContentsMargins(0, 4, 0, 4);
      cardColumn->setSpacing(0);
      column->addWidget(card);
    }
    // The card's layout takes the tile over as a child of the card. tile() still finds it, because
    // findChild searches the whole tree below the screen.
    auto* tile = new SettingsTile(spec.icon, spec.action, page);
    tile->setObjectName(QString::fromLatin1(spec.name));
    cardColumn->addWidget(tile);
  }
  column->addSpacing(20);
  footer_ = new MutedLabel(QString(), page);
  footer_->setObjectName(QStringLiteral("settingsFooterLine"));
  footer_->setAlignment(Qt::AlignHCenter);
  footer_->setWordWrap(true);
  footer_->setFont(themeFont(currentTheme(this), currentTheme(this).type.bodySmall));
  column->addWidget(footer_);

  // Looks the row up by name, so it can run only after the loop above has made the tiles. A name
  // missing from kRows would find no tile and leave nothing connected.
  auto connectTile = [this](const char* name, std::function<void()> action) {
    connect(tile(QString::fromLatin1(name)), &QAbstractButton::clicked, this, std::move(action));
  };
  connectTile("settingsLanguage", [this] { chooseLanguage(); });
  // The store name is never stored empty. The sheet trims its text first, so a name of blanks also
  // falls back to the translated default.
  connectTile("settingsStoreName", [this] {
    editSettingText(qs(ctx_.tr("Store name")), qs(ctx_.state.data().settings.storeName),
                    [this](Settings& s, const std::string& text) -> std::optional<std::string_view> {
                      s.storeName = text.empty() ? ctx_.tr("My Store") : text;
                      return std::nullopt;
                    });
  });
  // Makes a rule that stores the text in the given member and accepts anything, including an empty
  // text, which clears the setting. It is captured by value below, because the clicks come long
  // after this local variable is gone.
  auto plain = [](std::string Settings::*field) {
    return [field](Settings& s, const std::string& text) -> std::optional<std::string_view> {
      s.*field = text;
      return std::nullopt;
    };
  };
  connectTile("settingsAddress", [this, plain] {
    editSettingText(qs(ctx_.tr("Address")), qs(ctx_.state.data().settings.address),
                    plain(&Settings::address), 3);
  });
  connectTile("settingsPhone", [this, plain] {
    editSettingText(qs(ctx_.tr("Phone")), qs(ctx_.state.data().settings.phone),
                    plain(&Settings::phone));
  });
  connectTile("settingsTaxId", [this, plain] {
    editSettingText(qs(ctx_.tr("Tax or business number")), qs(ctx_.state.data().settings.taxId),
                    plain(&Settings::taxId));
  });
  connectTile("settingsCashier", [this, plain] {
    editSettingText(qs(ctx_.tr("Cashier name")), qs(ctx_.state.data().settings.cashierName),
                    plain(&Settings::cashierName));
  });
  connectTile("settingsCurrency", [this] { changeCurrency(); });
  connectTile("settingsPrices", [this] { pickTaxMode(); });
  // A text that cannot be read as a rate returns the refusal message instead of changing the
  // setting; editSettingText then shows it and keeps the sheet open. The low stock row works the
  // same way.
  connectTile("settingsTaxRate", [this] {
    editSettingText(qs(ctx_.tr("Store tax rate %")),
                    qs(formatQty(ctx_.state.data().settings.defaultTaxRate)),
                    [](Settings& s, const std::string& text) -> std::optional<std::string_view> {
                      const std::optional<double> rate = readTaxRateText(text);
                      if (!rate) return kTaxRateRangeText;
                      s.defaultTaxRate = *rate;
                      return std::nullopt;
                    },
                    1, true);
  });
  connectTile("settingsLowStock", [this] {
    editSettingText(qs(ctx_.tr("Low stock alert at")),
                    qs(formatQty(ctx_.state.data().settings.lowStockDefault)),
                    [](Settings& s, const std::string& text) -> std::optional<std::string_view> {
                      const std::optional<double> level = readLowStockText(text);
                      if (!level) return kEnterNumberText;
                      s.lowStockDefault = *level;
                      return std::nullopt;
                    },
                    1, true);
  });
  connectTile("settingsPaperWidth", [this] { pickPaperWidth(); });
  // The field opens with the translated message, not the stored text. editSettingText compares
  // against what it opened with, so pressing "Save" without an edit does not replace the stored
  // text with its translation.
  connectTile("settingsFooter", [this, plain] {
    editSettingText(qs(ctx_.tr("Receipt message")),
                    qs(ctx_.tr(ctx_.state.data().settings.receiptFooter)),
                    plain(&Settings::receiptFooter), 2);
  });
  connectTile("settingsBackup", [this] { saveBackupAction(this, ctx_); });
  connectTile("settingsRestore", [this] { restoreBackupAction(this, ctx_); });
  connectTile("settingsExamples", [this] { addExampleProductsAction(); });

  // Many notifications in one turn of the event loop make one refresh.
  new StateListener(ctx_.state, this, [this] { buildSettingsPage(); });
  // Headers and rows have no text until this first call; later calls come from the listener.
  buildSettingsPage();
}

SettingsScreen::~SettingsScreen() = default;

// Returns null for an unknown name. buildSettingsPage uses the result unchecked, so a row removed
// from kRows must be removed there as well.
SettingsTile* SettingsScreen::tile(const QString& name) const {
  return findChild<SettingsTile*>(name);
}

// Writes only texts and creates no widgets, so it can run any number of times. Everything is read
// from the state and translated anew, which is how a changed setting and a changed language both
// reach the page.
void SettingsScreen::buildSettingsPage() {
  const Settings& s = ctx_.state.data().settings;
  for (size_t i = 0; i < sectionTitles_.size(); ++i) {
    sectionTitles_[i]->setText(qs(ctx_.tr(kSectionTitles[i])));
  }
  for (const RowSpec& spec : kRows) tile(QString::fromLatin1(spec.name))->setTitle(qs(ctx_.tr(spec.title)));

  // `stored` is passed on as the two-line limit: true for values from the settings, false for
  // sentences of the app that must stay readable in full.
  auto set = [this](const char* name, const std::string& text, bool stored) {
    tile(QString::fromLatin1(name))->setSubtitle(qs(text), stored);
  };
  // The shop's own texts are isolated in a right-to-left language, so a phone number, a tax ID
  // or a Latin address keeps its order.
  auto orNotSet = [this](const std::string& value) {
    return value.empty() ? ctx_.tr("Not set") : ctx_.isolated(value);
  };
  std::string language(ctx_.state.translator().currentLanguage().nativeName);
  // An empty code means that the device's language is followed, so the row shows the name of the
  // language in use and adds where it comes from.
  if (s.language.empty()) language += " · " + ctx_.tr("same as this device");
  set("settingsLanguage", language, true);
  set("settingsStoreName", ctx_.isolated(s.storeName), true);
  set("settingsAddress", orNotSet(addressOnOneLine(s.address)), true);
  set("settingsPhone", orNotSet(s.phone), true);
  set("settingsTaxId", orNotSet(s.taxId), true);
  set("settingsCashier", orNotSet(s.cashierName), true);
  set("settingsCurrency",
      s.currency.code + " (" + formatMoney(kSampleAmount, s.currency, true, true) + ")", true);
  set("settingsPrices",
      ctx_.tr(s.taxMode == TaxMode::inclusive ? std::string_view("Shelf prices include tax")
                                              : std::string_view("Tax is added at the till")),
      false);
  set("settingsTaxRate", formatQty(s.defaultTaxRate) + "%", true);
  set("settingsLowStock", ctx_.tr("At {n} or fewer", {{"n", formatQty(s.lowStockDefault)}}), false);
  set("settingsPaperWidth", ctx_.tr("{n} mm roll", {{"n", std::to_string(s.receiptWidthMm)}}),
      false);
  set("settingsFooter", s.receiptFooter.empty() ? ctx_.tr("None") : ctx_.tr(s.receiptFooter), true);
  set("settingsLocalData",
      ctx_.tr("No account and no cloud. Make a backup regularly and keep it somewhere safe."), false);
  set("settingsBackup", ctx_.tr("Save all products, sales and settings to one file"), false);
  set("settingsRestore", ctx_.tr("Replace everything here with a backup file"), false);
  set("settingsExamples", ctx_.tr("A dozen sample items to try the till"), false);
  // The maker's line is the same in every language.
  footer_->setText(QStringLiteral("Varnel by Halvorn"));
}

// Changes one thing in the settings and saves them. Returns true only when the save is complete.
// False covers two cases: the change failed whole and memory is as before, or it is in memory but
// did not fully reach the disk, which is reported here.
bool SettingsScreen::updateSettings(const std::function<void(Settings&)>& change) {
  // The settings as they are now with this one change.
  Settings next = ctx_.state.data().settings;
  change(next);
  // Saving notifies listeners, and the screen may be gone when the call returns. From there on
  // only the guarded pointer and the local reference are used, no members.
  QPointer<SettingsScreen> self(this);
  UiContext& ctx = ctx_;
  const std::optional<SaveOutcome> saved = storeSettings(this, ctx, next);
  if (!saved) return false;
  reportUnsaved(ctx, self, *saved);
  return saved->ok();
}

// Opens a sheet with one text field and a "Save" button. `apply` puts the trimmed text into a copy
// of the settings or returns the key of a refusal message. Up to one line gives a single-line
// field, more give a multi-line box; `numeric` only hints at the on-screen keyboard, so `apply`
// still has to check the text.
void SettingsScreen::editSettingText(const QString& title, const QString& initial, TextRule apply,
                                     int lines, bool numeric) {
  // The field of the open sheet, read when "Save" is pressed.
  auto read = std::make_shared<std::function<QString()>>();
  SheetSpec spec;
  spec.title = title;
  spec.maxWidth = kTextSheetWidth;
  // The body and the actions are separate callbacks that share `read`: the body fills it with
  // access to the field it creates, and "Save" calls it. It is empty until then, so the body must
  // be built before "Save" can be pressed.
  spec.body = [title, initial, lines, numeric, read](const SheetContext&) -> QWidget* {
    if (lines <= 1) {
      auto* field = new LabeledField(title);
      field->setObjectName(QStringLiteral("settingsField"));
      field->edit()->setText(initial);
      if (numeric) {
        field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
      }
      QPointer<QLineEdit> edit = field->edit();
      *read = [edit] { return edit ? edit->text() : QString(); };
      // The field is not part of the sheet until this callback returns, so taking the focus waits
      // for the next turn of the event loop. The guard covers a sheet that is closed before then.
      QTimer::singleShot(0, edit, [edit] {
        if (edit) edit->setFocus(Qt::OtherFocusReason);
      });
      return field;
    }
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("settingsField"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* label = new QLabel(title, box);
    label->setProperty("fieldLabel", true);
    label->setWordWrap(true);
    column->addWidget(label);
    auto* edit = new QPlainTextEdit(box);
    edit->setPlainText(initial);
    // Tab moves on to the next control instead of being typed into the text, so the keyboard can
    // leave the box.
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(title);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    // Room for the asked number of lines plus 26 px around them: 3 lines of 18 px give a box of 80
    // px. Longer texts scroll inside it.
    edit->setFixedHeight(lines * lineHeight + 26);
    column->addWidget(edit);
    QPointer<QPlainTextEdit> guard = edit;
    *read = [guard] { return guard ? guard->toPlainText() : QString(); };
    QTimer::singleShot(0, edit, [guard] {
      if (guard) guard->setFocus(Qt::OtherFocusReason);
    });
    return box;
  };
  spec.actions = [this, read, apply, initial](const SheetContext& sheet) {
    QPushButton* save = makeButton(qs(ctx_.tr("Save")), ButtonStyle::filled);
    save->setObjectName(QStringLiteral("settingsSave"));
    // The button is the context object, so the connection ends together with the sheet's button.
    QObject::connect(save, &QPushButton::clicked, save, [this, sheet, read, apply, initial] {
      const QString typed = (*read)().trimmed();
      // A text left as it opened changes nothing: the setting may have been changed meanwhile
      // (a restore), and writing the old text back would undo that.
      if (typed == initial.trimmed()) {
        sheet.close(true);
        return;
      }
      const std::string text = typed.toStdString();
      // Copied when "Save" is pressed, not when the sheet opened, so other settings changed in
      // between are kept. `apply` works on this copy, and a refused text therefore leaves the
      // state untouched.
      Settings changed = ctx_.state.data().settings;
      if (std::optional<std::string_view> refusal = apply(changed, text)) {
        showMessage(sheet.widget(), qs(ctx_.tr(*refusal)), true);
        return;
      }
      // Failed whole: shown, and the sheet stays open with what was typed.
      const std::optional<SaveOutcome> saved = storeSettings(sheet.widget(), ctx_, changed);
      if (!saved) return;
      if (!saved->ok()) {
        // The change stays in memory and is written with the next settings save that succeeds;
        // the sheet stays open so the user sees that this one did not reach the disk.
        reportUnsaved(ctx_, sheet.widget(), *saved);
        return;
      }
      sheet.close(true);
    });
    return std::vector<QWidget*>{save};
  };
  showAdaptiveSheet(this, std::move(spec));
}

// Shows the options as radio rows and closes the sheet on the first click, with no separate
// "Save". `done` gets the value of the row clicked, even if it was the current one; closing the
// sheet without a choice calls nothing.
void SettingsScreen::pickFromChoices(const QString& title, int current,
                                     std::vector<SettingsChoice> options,
                                     std::function<void(int)> done) {
  SheetSpec spec;
  spec.title = title;
  spec.maxWidth = kChoiceSheetWidth;
  spec.body = [current, options](const SheetContext& sheet) -> QWidget* {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SettingsChoice& option : options) {
      // When no option equals `current`, no row is marked.
      auto* row = new RadioRow(option.label, QString(), option.value == current, body);
      row->setObjectName(QStringLiteral("choice-%1").arg(option.value));
      column->addWidget(row);
      // The handler outlives this loop, so it captures the number itself and not the loop's
      // reference.
      const int value = option.value;
      QObject::connect(row, &QAbstractButton::clicked, row, [sheet, value] { sheet.close(value); });
    }
    return body;
  };
  showAdaptiveSheet<int>(this, std::move(spec), [done](std::optional<int> value) {
    if (value && done) done(*value);
  });
}

// The choice values are the widths in millimetres themselves, so the number picked is stored as it
// is.
void SettingsScreen::pickPaperWidth() {
  std::vector<SettingsChoice> options;
  for (int width : {58, 80}) {
    options.push_back({width, qs(ctx_.tr("{n} mm roll", {{"n", std::to_string(width)}}))});
  }
  pickFromChoices(qs(ctx_.tr("Paper width")),
                  static_cast<int>(ctx_.state.data().settings.receiptWidthMm), std::move(options),
                  [this](int width) {
                    updateSettings([width](Settings& s) { s.receiptWidthMm = width; });
                  });
}

void SettingsScreen::pickTaxMode() {
  // The numbers 1 and 0 exist only within this method: they must agree with the two options below
  // and with the test that turns the choice back into a TaxMode.
  const int current = ctx_.state.data().settings.taxMode == TaxMode::inclusive ? 1 : 0;
  pickFromChoices(qs(ctx_.tr("Prices")), current,
                  {{0, qs(ctx_.tr("Tax is added at the till"))},
                   {1, qs(ctx_.tr("Shelf prices include tax"))}},
                  [this](int mode) {
                    updateSettings([mode](Settings& s) {
                      s.taxMode = mode == 1 ? TaxMode::inclusive : TaxMode::exclusive;
                    });
                  });
}

// Goes through setLanguage and not updateSettings. The empty code, which stands for the device's
// language, is a valid choice here; only a missing one means that nothing was picked.
void SettingsScreen::chooseLanguage() {
  QPointer<SettingsScreen> self(this);
  pickLanguage(this, ctx_, ctx_.state.data().settings.language,
               [this, self](std::optional<std::string> code) {
                 if (!code || !self) return;
                 // The whole window follows at once: the notification re-lays every screen in the
                 // new language and direction.
                 QPointer<OverlayHost> host = OverlayHost::of(this);
                 UiContext& ctx = ctx_;
                 const std::optional<SaveOutcome> saved =
                     runWithErrorDisplay(host.data(), ctx.state.translator(), ctx.log,
                                         [&] { return ctx.state.setLanguage(*code); });
                 if (saved) reportUnsaved(ctx, host.data(), *saved);
               });
}

// Saves the currency at once when stored amounts keep their meaning, and asks first when they
// would not. No amount is converted in either case.
void SettingsScreen::changeCurrency() {
  QPointer<SettingsScreen> self(this);
  pickCurrency(this, ctx_, ctx_.state.data().settings.currency,
               [this, self](std::optional<Currency> chosen) {
                 if (!chosen || !self) return;
                 // A copy, because the confirmation text below compares the old currency with the
                 // new one.
                 const Currency stored = ctx_.state.data().settings.currency;
                 const Currency next = *chosen;
                 auto apply = [this, next] {
                   updateSettings([next](Settings& s) { s.currency = next; });
                 };
                 // Stored amounts are whole counts of minor units that the new decimals read
                 // differently, whatever kind of record holds them.
                 const bool stored_money = moneyIsStored(ctx_.state.data(),
                                                         !ctx_.state.store().days().empty());
                 // An amount stored as 1250 reads as 12.50 with two decimals but as 1250 with
                 // none. Between two currencies of two decimals the digits stay the same, so only
                 // the decimals are compared, not the codes. With no money stored there is nothing
                 // to misread.
                 if (next.decimals == stored.decimals || !stored_money) {
                   apply();
                   return;
                 }
                 confirmAction(
                     this, qs(ctx_.tr("Change decimal places?")),
                     qs(ctx_.tr("{code} uses {decimals} decimals and {code2} uses {decimals2}. "
                                "Saved prices are not converted, so check your prices afterwards.",
                                {{"code", next.code},
                                 {"decimals", std::to_string(next.decimals)},
                                 {"code2", stored.code},
                                 {"decimals2", std::to_string(stored.decimals)}})),
                     qs(ctx_.trIn("settings", "Change")),
                     [self, apply](bool confirmed) {
                       // The answer comes later, when the screen may be gone. `apply` uses the
                       // screen through `this`, so `self` must be checked before it is called.
                       if (confirmed && self) apply();
                     });
               });
}

void SettingsScreen::addExampleProductsAction() {
  QPointer<SettingsScreen> self(this);
  const std::optional<SaveOutcome> done = runWithErrorDisplay(
      this, ctx_.state.translator(), ctx_.log, [this] { return ctx_.state.addExampleProducts(); });
  // No outcome means that adding failed whole and the error display has shown it. The screen is
  // checked as well, since the messages below are placed over it.
  if (!done || !self) return;
  // The success message is kept for a complete save; otherwise the user would be told that the
  // products were added when they had not fully reached the disk.
  if (!done->ok()) {
    reportUnsaved(ctx_, this, *done);
    return;
  }
  showMessage(this, qs(ctx_.tr("Example products added.")));
}

QWidget* createSettingsScreen(UiContext& context, QWidget* parent) {
  // The parent owns the screen and deletes it; with a null parent that is left to the caller.
  return new SettingsScreen(context, parent);
}

}  // namespace varnel
