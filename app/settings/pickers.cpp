/*
 * Builds the currency and language sheets from a SheetSpec whose functions make the content, and
 * passes the answer on through showAdaptiveSheet. Tapping a chip or a language row closes the
 * sheet at once with its value. A custom currency takes a longer way: the fields write into a
 * shared input as they change, and the button hands that input to useCustomCurrency, which either
 * closes the sheet or shows a message and leaves it open. The functions run after the opening call
 * may have returned, so they hold copies or shared ownership of what they need, apart from the
 * context, which must outlive the sheet.
 */
#include "settings/pickers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <memory>

#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "io/translation.h"
#include "settings/setup_values.h"

namespace varnel {

namespace {

Currency builtIn(const char* code, const char* symbol, int decimals) {
  Currency c;
  c.code = code;
  c.symbol = symbol;
  c.decimals = decimals;
  c.symbolAfter = false;
  return c;
}

constexpr int kCurrencySheetWidth = 460;
constexpr int kLanguageSheetWidth = 420;

// A drop-down with its own arrow: the style sheet's box has none.
class DropDownBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& s = currentTheme(this).scheme;
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text is kept aside and the option emptied before the frame is drawn. The option's icon
    // would be the current row's check mark, which belongs in the open list and not in the closed
    // box.
    const QString text = option.currentText;
    option.currentText.clear();
    option.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    // The value ("2 dp") reads left to right in every layout.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    p.setLayoutDirection(Qt::LeftToRight);
    p.setPen(isEnabled() ? s.onSurface : withAlpha(s.onSurface, 0.38));
    p.drawText(field, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? s.onSurfaceVariant : withAlpha(s.onSurface, 0.38));
    // The arrow is a triangle pointing down, 10 wide and 5 high, centred 18 from the right edge.
    // In a box 100 wide and 46 high its centre is (82, 23), its upper corners (77, 20.5) and (87,
    // 20.5), and its tip (82, 25.5).
    const QPointF centre(width() - 18.0, height() / 2.0);
    const QPointF arrow[] = {centre + QPointF(-5, -2.5), centre + QPointF(5, -2.5),
                             centre + QPointF(0, 2.5)};
    p.drawPolygon(arrow, 3);
  }
};

// The decimals drop-down: an outlined box like the text fields beside it.
QComboBox* makeDecimalsBox(int decimals, QWidget* parent) {
  auto* box = new DropDownBox(parent);
  // Its arrow stays at the right like the value's text.
  box->setLayoutDirection(Qt::LeftToRight);
  // These three labels are the same in every language.
  box->addItem(QStringLiteral("0 dp"), 0);
  box->addItem(QStringLiteral("2 dp"), 2);
  box->addItem(QStringLiteral("3 dp"), 3);
  // findData gives -1 for a number that is not in the list; max turns that into row 0, so the box
  // is not left without a value.
  box->setCurrentIndex(std::max(0, box->findData(decimals)));
  // The open list marks the current value: a check mark and bold text on its row.
  auto markCurrent = [box] {
    const ColorScheme& s = currentTheme(box).scheme;
    for (int i = 0; i < box->count(); ++i) {
      const bool current = i == box->currentIndex();
      QFont font = box->font();
      font.setBold(current);
      // Font and icon are set on all rows, not just the new one, so the row that was current
      // before loses its mark. Changing these roles does not change the index, so this cannot call
      // itself again.
      box->setItemData(i, font, Qt::FontRole);
      box->setItemData(i, current ? makeIcon(IconKind::check, s.primary, 18, {1.0, 2.0}) : QIcon(),
                       Qt::DecorationRole);
    }
  };
  // Called once by hand: the index was set before the connection below existed, so no signal has
  // marked the first value.
  markCurrent();
  QObject::connect(box, &QComboBox::currentIndexChanged, box, markCurrent);
  const Theme& theme = currentTheme(parent);
  const ColorScheme& s = theme.scheme;
  // The focused border is 1px thicker and its padding 1px smaller (1 + 12 = 2 + 11), so the text
  // does not move when the box gets the focus. Each arg call fills the lowest marker still left,
  // which ties the order of the calls to the numbers in the text. The selection colour is written
  // with its alpha, which a plain name() would drop.
  box->setStyleSheet(
      QStringLiteral("QComboBox { border: 1px solid %1; border-radius: %2px; padding: 0px 12px;"
                     " min-height: 46px; background: transparent; color: %3; font-size: %4px; }"
                     " QComboBox:focus { border: 2px solid %5; padding: 0px 11px; }"
                     " QComboBox::drop-down { border: none; width: 32px; }"
                     " QComboBox QAbstractItemView { background: %6; color: %3;"
                     " selection-background-color: %7; selection-color: %3; border: none; }")
          .arg(s.outline.name())
          .arg(theme.radii.field)
          .arg(s.onSurface.name())
          .arg(theme.type.bodyLarge.size)
          .arg(s.primary.name(), s.surfaceContainer.name(),
               withAlpha(s.onSurface, 0.08).name(QColor::HexArgb)));
  return box;
}

}  // namespace

// The order here is the order of the chips. No two symbols are equal: the other dollars carry
// letters before the sign. The array is filled by function calls at start-up, so the initialiser
// of a global in another file cannot count on it being ready.
const std::array<Currency, 20> BuiltInCurrencies = {
    builtIn("USD", "$", 2),        builtIn("EUR", "\u20AC", 2), builtIn("GBP", "\u00A3", 2),
    builtIn("CAD", "CA$", 2),      builtIn("AUD", "A$", 2),     builtIn("INR", "\u20B9", 2),
    builtIn("PKR", "Rs", 2),       builtIn("BDT", "\u09F3", 2), builtIn("AED", "AED", 2),
    builtIn("SAR", "SAR", 2),      builtIn("NGN", "\u20A6", 2), builtIn("KES", "KSh", 2),
    builtIn("ZAR", "R", 2),        builtIn("PHP", "\u20B1", 2), builtIn("IDR", "Rp", 0),
    builtIn("MYR", "RM", 2),       builtIn("TRY", "\u20BA", 2), builtIn("BRL", "R$", 2),
    builtIn("MXN", "MX$", 2),      builtIn("JPY", "\u00A5", 0),
};

std::optional<Currency> useCustomCurrency(const SheetContext& sheet, UiContext& ctx,
                                          const CustomCurrencyInput& input) {
  // Trimming comes before the length check, so "  c  " counts as one character and is refused.
  const QString code = input.code.trimmed().toUpper();
  if (code.size() < 2) {
    showMessage(sheet.widget(), qs(ctx.tr(kCurrencyCodeMissingText)), true);
    return std::nullopt;
  }
  QString symbol = input.symbol.trimmed();
  // Done before the character check, so a borrowed symbol is checked too: "u5d" with no symbol
  // becomes "U5D" for both and is refused for its digit.
  if (symbol.isEmpty()) symbol = code;
  Currency currency;
  currency.code = code.toStdString();
  currency.symbol = symbol.toStdString();
  currency.decimals = input.decimals;
  currency.symbolAfter = false;
  // Typed amounts are read with the symbol and code taken out: neither may hold a character that
  // amounts are made of, or "12.50" could read as another number.
  if (garblesAmounts(currency.code) || garblesAmounts(currency.symbol)) {
    showMessage(sheet.widget(), qs(ctx.tr(kCurrencyCharactersText)), true);
    return std::nullopt;
  }
  // Reached after both checks have passed. Closing delivers the currency to the sheet's opener;
  // the return value repeats it for a direct caller.
  sheet.close(currency);
  return currency;
}

void pickCurrency(QWidget* screen, UiContext& ctx, const Currency& current,
                  std::function<void(std::optional<Currency>)> done) {
  // Made anew for this opening and shared by the field handlers and the action button, which are
  // built by two separate functions. It lives as long as one of them holds it.
  auto input = std::make_shared<CustomCurrencyInput>();
  SheetSpec spec;
  spec.title = qs(ctx.tr("Currency"));
  spec.maxWidth = kCurrencySheetWidth;
  // The current code is copied, since the caller's currency may be gone by the time the body is
  // built.
  spec.body = [&ctx, input, currentCode = current.code](const SheetContext& sheet) -> QWidget* {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* chips = new QWidget(body);
    auto* flow = new FlowLayout(chips, 8, 8);
    // Selection compares the code alone. A current currency that is not built in, such as CHF,
    // leaves all chips unselected.
    for (const Currency& currency : BuiltInCurrencies) {
      // The chip's label is the same in every language.
      auto* chip = new ChoiceChip(qs(currency.code + " " + currency.symbol),
                                  currency.code == currentCode, chips);
      chip->setObjectName(qs("currency-" + currency.code));
      flow->addWidget(chip);
      QObject::connect(chip, &QAbstractButton::clicked, chip,
                       [sheet, currency] { sheet.close(currency); });
    }
    column->addWidget(chips);
    column->addSpacing(24);

    const Theme& theme = currentTheme(body);
    auto* heading = new QLabel(qs(ctx.tr("Another currency")), body);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(themeFont(theme, theme.type.titleMedium, 700));
    column->addWidget(heading);
    column->addSpacing(12);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* code = new LabeledField(qs(ctx.tr("Code")), body);
    code->setObjectName(QStringLiteral("customCode"));
    code->setPlaceholder(qs(ctx.tr("e.g. CHF")));
    // Wide enough for its example whole (measured with the field's style and font in place);
    // the symbol field beside it gives way.
    code->edit()->ensurePolished();
    // The field's width less the room it leaves for the placeholder is what its frame and margins
    // take. If the example is 70 wide and a field of 100 leaves 76 for it, the minimum is 70 + 24
    // + 2 = 96.
    code->edit()->setMinimumWidth(code->edit()->fontMetrics().horizontalAdvance(
                                      code->edit()->placeholderText()) +
                                  code->edit()->width() - placeholderRoom(code->edit()) + 2);
    code->edit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    auto* symbol = new LabeledField(qs(ctx.tr("Symbol")), body);
    symbol->setObjectName(QStringLiteral("customSymbol"));
    QComboBox* decimals = makeDecimalsBox(input->decimals, body);
    decimals->setObjectName(QStringLiteral("customDecimals"));
    row->addWidget(code, 1);
    row->addWidget(symbol, 1);
    // Exactly as tall as the fields beside it, its bottom on theirs.
    decimals->setFixedHeight(code->edit()->sizeHint().height());
    row->addWidget(decimals, 0, Qt::AlignBottom);
    column->addLayout(row);

    // The text is stored as typed; trimming and upper case wait until the button is pressed, so
    // the field is not rewritten under the user's hands.
    QObject::connect(code->edit(), &QLineEdit::textChanged, body,
                     [input](const QString& text) { input->code = text; });
    QObject::connect(symbol->edit(), &QLineEdit::textChanged, body,
                     [input](const QString& text) { input->symbol = text; });
    QObject::connect(decimals, &QComboBox::currentIndexChanged, body, [input, decimals](int index) {
      const QVariant value = decimals->itemData(index);
      // Index -1, no current row, has no data and falls back to 2, the value the input starts
      // with.
      input->decimals = value.isValid() ? value.toInt() : 2;
    });
    return body;
  };
  spec.actions = [&ctx, input](const SheetContext& sheet) {
    QPushButton* use = makeButton(qs(ctx.tr("Use this currency")), ButtonStyle::filled);
    QObject::connect(use, &QPushButton::clicked, use,
                     [sheet, &ctx, input] { useCustomCurrency(sheet, ctx, *input); });
    return std::vector<QWidget*>{use};
  };
  showAdaptiveSheet<Currency>(screen, std::move(spec), std::move(done));
}

void pickLanguage(QWidget* screen, UiContext& ctx, const std::string& currentCode,
                  std::function<void(std::optional<std::string>)> done) {
  SheetSpec spec;
  spec.title = qs(ctx.tr("Language"));
  spec.maxWidth = kLanguageSheetWidth;
  spec.body = [&ctx, currentCode](const SheetContext& sheet) -> QWidget* {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This helper captures by reference because it is called only while the body is being built.
    // The click handler outlives it and therefore copies the sheet and the value.
    auto addRow = [&](const QString& title, const QString& subtitle, const std::string& value) {
      auto* row = new RadioRow(title, subtitle, value == currentCode, body);
      // An empty value would give a bare "language-", so the device row is named
      // "language-device".
      row->setObjectName(qs("language-" + (value.empty() ? std::string("device") : value)));
      column->addWidget(row);
      QObject::connect(row, &QAbstractButton::clicked, row, [sheet, value] { sheet.close(value); });
    };
    // Its value is the empty string, so an empty current code selects this row.
    addRow(qs(ctx.tr("Same as this device")),
           qs(languageForCode(ctx.state.deviceLanguage()).nativeName), std::string());
    for (const LanguageOption& option : languageOptions()) {
      addRow(qs(option.nativeName), QString(), std::string(option.code));
    }
    return body;
  };
  showAdaptiveSheet<std::string>(screen, std::move(spec), std::move(done));
}

}  // namespace varnel
