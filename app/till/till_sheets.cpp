/*
 * Builds the till's sheets for editing a cart line, setting a discount, picking a customer and
 * managing held sales. An open function fills a SheetSpec with a body builder and, except for held
 * sales, an actions builder, then passes it to showAdaptiveSheet. The body has to be built before
 * the actions, because these connect Enter in the body's fields to their own button, and both
 * before the call returns, because the focus is set right after it. The discount and customer
 * sheets hand their answer to the opener through close and the done callback, while the line
 * editor and the held list change AppState themselves. UiContext is captured by reference, so it
 * must outlive the sheets.
 */
#include "till/till_sheets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "frame/controls.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/layout_direction.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "till/cart_panel.h"
#include "till/till_logic.h"

namespace varnel {

namespace {

std::string ss(const QString& text) { return text.toStdString(); }

// The returned function keeps a reference to the context and must not be used after it is gone.
TranslateFn translatorOf(UiContext& context) {
  return [&context](std::string_view text) { return context.tr(text); };
}

// Sets the focus at once and again on the next pass of the event loop, so that events handled in
// between, such as those of the sheet being shown, do not leave it elsewhere. The widget must not
// be null. It is also the timer's context object, so the second call is dropped if the widget is
// destroyed first.
void focusLater(QWidget* widget) {
  QPointer<QWidget> guard(widget);
  QTimer::singleShot(0, widget, [guard] {
    if (guard) guard->setFocus(Qt::OtherFocusReason);
  });
  widget->setFocus(Qt::OtherFocusReason);
}

// A row of a sheet's list that is one button: a title, an optional line under it and an optional
// text at its end.
class ListRow : public QAbstractButton {
 public:
  explicit ListRow(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const Theme& theme = currentTheme(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("rowTitle"));
    title_->setFont(themeFont(theme, theme.type.bodyLarge, 500));
    // Names and phone numbers are data: without plain text, QLabel could take a name with tags in
    // it for rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    sub_ = new MutedLabel(QString(), this);
    sub_->setObjectName(QStringLiteral("rowSubtitle"));
    sub_->setTextFormat(Qt::PlainText);
    trailing_ = new MutedLabel(QString(), this);
    trailing_->setObjectName(QStringLiteral("rowTrailing"));
    trailing_->setTextFormat(Qt::PlainText);
    for (QLabel* label : {title_, sub_, trailing_}) {
      // The labels cover most of the row. Letting the mouse through them sends presses to the
      // button itself wherever the row is hit.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    texts->addWidget(title_);
    texts->addWidget(sub_);
    row->addLayout(texts, 1);
    row->addWidget(trailing_, 0, Qt::AlignVCenter);
    setMinimumHeight(56);
  }

  // Called again each time a pooled row gets another customer, so it has to set every part,
  // including the visibility of labels an earlier customer left hidden.
  void set(const QString& title, const QString& subtitle, const QString& trailing) {
    title_->setText(title);
    sub_->setText(subtitle);
    // A hidden label drops out of the layout, so a row without a subtitle leaves no gap under its
    // title.
    sub_->setVisible(!subtitle.isEmpty());
    trailing_->setText(trailing);
    trailing_->setVisible(!trailing.isEmpty());
    alignTextToStart(title_);
    alignTextToStart(sub_);
    // The button's own text stays empty because child labels show the content, so a screen reader
    // needs the name set here.
    setAccessibleName(title);
  }
  QString title() const { return title_->text(); }
  QString subtitle() const { return sub_->text(); }
  QString trailing() const { return trailing_->text(); }

  // QAbstractButton does not take its size from a layout, so the hint is passed on from there,
  // with the same lower bound of 56 as the minimum height.
  QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 56)); }

 protected:
  // QAbstractButton leaves painting to its subclasses. Pressed wins over hovered, and the focus
  // ring is drawn over either, so a focused row can show both a fill and a ring.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = currentTheme(this).scheme;
    // The focus pen is 2 wide and reaches 1 to each side of its path. Moving the box in by 1 puts
    // the ring's outer edge exactly on the widget's edge, so it is not clipped.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(s.onSurface, 0.10));
      p.drawRoundedRect(box, 10, 10);
    } else if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(s.onSurface, 0.05));
      p.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
      p.setPen(QPen(s.primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, 10, 10);
    }
  }

 private:
  QLabel* title_ = nullptr;
  QLabel* sub_ = nullptr;
  QLabel* trailing_ = nullptr;
};

// ---- Customer picker ----------------------------------------------------------------------------

class CustomerPickerBody : public QWidget {
 public:
  // Builds a search field above a pool of rows. The first rebuild runs with an empty query and so
  // lists the first customers by name; after that each change of the text rebuilds.
  CustomerPickerBody(UiContext& context, const SheetContext& sheet)
      : context_(context), sheet_(sheet) {
    setObjectName(QStringLiteral("customerPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("customerSearch"));
    search_->setPlaceholderText(qs(context_.tr("Name or phone")));
    search_->setAccessibleName(search_->placeholderText());
    search_->addAction(
        makeIcon(IconKind::search, currentTheme(this).scheme.onSurfaceVariant, 24, {1.0, 2.0}),
        QLineEdit::LeadingPosition);
    column->addWidget(search_);
    column->addSpacing(8);
    list_ = new QVBoxLayout();
    list_->setSpacing(0);
    column->addLayout(list_);
    none_ = new MutedLabel(qs(context_.tr("No customer found.")), this);
    none_->setObjectName(QStringLiteral("noCustomer"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setContentsMargins(0, 16, 0, 16);
    column->addWidget(none_);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    rebuild();
  }

  QLineEdit* search() const { return search_; }

  // Matches the rows to the current query. Rows are added when there are too few and hidden when
  // there are too many, but never deleted. After 30 matches, a query with 3 fills rows 0 to 2,
  // hides rows 3 to 29 and leaves 3 ids.
  void rebuild() {
    const ShopData& data = context_.state.data();
    const auto found = pickerCandidates(data, ss(search_->text()));
    // A pool of rows: the rows are made once and given a customer each time.
    while (rows_.size() < found.size()) {
      auto* row = new ListRow(this);
      row->setObjectName(QStringLiteral("customerRow"));
      // The position is captured by value and stays right because rows are neither removed nor
      // reordered.
      const size_t index = rows_.size();
      connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
      list_->addWidget(row);
      rows_.push_back(row);
    }
    // Refilled in step with the visible rows, so that ids_[i] is the customer shown in rows_[i].
    // Choosing a row depends on this.
    ids_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
      const bool show = i < found.size();
      if (show) {
        const Customer& c = *found[i];
        // Isolated in a right-to-left language: "+49 30 1234567" would read "1234567 30 49+".
        rows_[i]->set(context_.qisolated(c.name), context_.qisolated(c.phone),
                      qs(owesText(c, data.settings.currency)));
        ids_.push_back(c.id);
      }
      rows_[i]->setVisible(show);
    }
    none_->setVisible(found.empty());
  }

 private:
  void choose(size_t index) {
    // Rows past the current matches have no id.
    if (index >= ids_.size()) return;
    // The row holds the customer's id; the record is looked up again when it is chosen.
    auto customer = context_.state.data().customers.find(ids_[index]);
    // If the customer has been deleted since the list was built, nothing is chosen and the picker
    // stays open.
    if (customer) sheet_.close(PickedCustomer{customer});
  }

  UiContext& context_;
  SheetContext sheet_;
  QLineEdit* search_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  // The rows belong to this widget as their Qt parent; the vector only grows.
  std::vector<ListRow*> rows_;
  std::vector<std::string> ids_;
  QLabel* none_ = nullptr;
};

// ---- Held sales ---------------------------------------------------------------------------------

class HeldSalesBody : public QWidget {
 public:
  // Lists the held carts with a delete and a resume button each. Its content comes from AppState
  // alone, so the buttons change the state and leave the redrawing to the listener.
  HeldSalesBody(UiContext& context, const SheetContext& sheet) : context_(context), sheet_(sheet) {
    setObjectName(QStringLiteral("heldSales"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    none_ = new MutedLabel(qs(context_.tr("No held sales.")), this);
    none_->setObjectName(QStringLiteral("noHeldSales"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setContentsMargins(0, 16, 0, 16);
    // Added before any row and kept last in the column: addRow inserts in front of it.
    column_->addWidget(none_);
    rebuild();
    // Runs rebuild when the state reports a change, which is what takes a deleted sale out of the
    // list while the sheet stays open. The widget is passed as the listener's owner, so nothing
    // here keeps a pointer to it.
    new StateListener(context_.state, this, [this] { rebuild(); });
  }

  void rebuild() {
    const ShopData& data = context_.state.data();
    const TranslateFn tr = translatorOf(context_);
    while (rows_.size() < data.held.size()) addRow();
    for (size_t i = 0; i < rows_.size(); ++i) {
      Row& row = rows_[i];
      const bool show = i < data.held.size();
      row.box->setVisible(show);
      if (!show) continue;
      const Cart& cart = data.held[i];
      // Must be renewed along with the texts. The buttons read the key from the row when clicked,
      // so an old key would act on a different sale from the one shown.
      row.key = cart.key;
      row.title->setText(qs(heldTitle(cart, data.settings, tr)));
      // Only the customer's name goes through the isolation, so that its direction does not
      // reorder the date and time beside it.
      row.subtitle->setText(qs(heldSubtitle(cart, tr, [this](std::string_view name) {
        return ss(context_.qisolated(name));
      })));
      alignTextToStart(row.title);
      alignTextToStart(row.subtitle);
    }
    none_->setVisible(data.held.empty());
  }

 private:
  struct Row {
    QWidget* box = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    CartKey key = 0;
  };

  void addRow() {
    // The handlers below capture this index and not the address of the row, because rows_ moves
    // its elements when it grows.
    const size_t index = rows_.size();
    Row row;
    row.box = new QWidget(this);
    row.box->setObjectName(QStringLiteral("heldRow"));
    auto* line = new QHBoxLayout(row.box);
    setStartEndMargins(row.box, line, QMargins(4, 6, 0, 6));
    line->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const Theme& theme = currentTheme(this);
    row.title = new QLabel(row.box);
    row.title->setObjectName(QStringLiteral("heldTitle"));
    row.title->setFont(themeFont(theme, theme.type.bodyLarge, 600));
    row.title->setWordWrap(true);
    row.subtitle = new MutedLabel(QString(), row.box);
    row.subtitle->setObjectName(QStringLiteral("heldSubtitle"));
    row.subtitle->setWordWrap(true);
    row.subtitle->setTextFormat(Qt::PlainText);
    texts->addWidget(row.title);
    texts->addWidget(row.subtitle);
    line->addLayout(texts, 1);
    auto* remove = new QToolButton(row.box);
    remove->setObjectName(QStringLiteral("deleteHeld"));
    remove->setProperty("iconButton", true);
    remove->setAutoRaise(true);
    remove->setIconSize(QSize(24, 24));
    remove->setIcon(makeIcon(IconKind::trash, theme.scheme.onSurfaceVariant, 24, {1.0, 2.0}));
    remove->setToolTip(qs(context_.tr("Delete")));
    remove->setAccessibleName(remove->toolTip());
    line->addWidget(remove, 0, Qt::AlignVCenter);
    QPushButton* resume = makeButton(qs(context_.tr("Resume")), ButtonStyle::outlined, row.box);
    resume->setObjectName(QStringLiteral("resumeHeld"));
    line->addWidget(resume, 0, Qt::AlignVCenter);
    // The last item is the "No held sales." label, so count() - 1 places the new row just above it
    // and below the earlier rows.
    column_->insertWidget(column_->count() - 1, row.box);
    rows_.push_back(row);
    connect(remove, &QToolButton::clicked, this, [this, index] {
      // The row holds the held cart's key: a cart already gone is refused, never another one.
      const ActionResult<bool> done = context_.state.deleteHeld(rows_[index].key);
      reportFailedSave(done.save);
    });
    connect(resume, &QPushButton::clicked, this, [this, index] {
      SheetContext sheet = sheet_;
      const ActionResult<bool> done = context_.state.resumeHeld(rows_[index].key);
      // An unsaved change is reported whether or not the sale was resumed. The sheet closes only
      // when it was, so a sale that is already gone leaves the list open.
      reportFailedSave(done.save);
      if (done.value) sheet.close(true);
    });
  }

  // A held list that could not be written is right in memory only: without a word, a sale deleted
  // here comes back, or a resumed one stays held as well, after a restart.
  void reportFailedSave(const SaveOutcome& saved) { reportUnsaved(context_, this, saved); }

  UiContext& context_;
  SheetContext sheet_;
  QVBoxLayout* column_ = nullptr;
  std::vector<Row> rows_;
  QLabel* none_ = nullptr;
};

}  // namespace

// ---- Line editor --------------------------------------------------------------------------------

void openLineEditor(UiContext& context, QWidget* screen, CartKey key) {
  // The line is only read while the sheet is being set up. Everything needed later is copied,
  // since the cart can change while the sheet is open, and the handlers look the line up again by
  // its key.
  const CartLine* line = context.state.cart().findLine(key);
  if (!line) return;
  // Shared by the two builders and the click handlers. The QPointers turn null when the sheet's
  // widgets are destroyed, so a late call finds nothing instead of a dead widget.
  struct State {
    Discount discount;
    QPointer<LabeledField> qty;
    QPointer<MoneyField> price;
    QPointer<QPushButton> discountButton;
  };
  auto state = std::make_shared<State>();
  state->discount = line->discount;
  const Currency currency = context.state.data().settings.currency;
  // This text and the price's are kept as the starting point: "Save" compares the fields with them
  // to see what the user edited.
  const QString qtyText = qs(formatQty(line->qty));
  const QString priceText = qs(formatMoneyPlain(line->unitPrice, currency));
  const std::string unit = line->product ? line->product->unit : std::string("pc");
  auto updateDiscountLabel = [&context, state, currency] {
    if (state->discountButton) {
      state->discountButton->setText(
          qs(discountButtonText(state->discount, currency, translatorOf(context))));
    }
  };

  SheetSpec spec;
  spec.title = line->product ? context.qisolated(line->product->name) : QString();
  spec.maxWidth = 420;
  spec.body = [&context, state, qtyText, priceText, unit, currency,
               updateDiscountLabel](const SheetContext& sheet) -> QWidget* {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("lineEditor"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    state->qty = new LabeledField(qs(context.tr("Quantity ({unit})", {{"unit", unit}})), body);
    state->qty->setObjectName(QStringLiteral("lineQty"));
    state->qty->edit()->setText(qtyText);
    state->qty->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(state->qty);
    column->addSpacing(12);
    state->price = new MoneyField(currency, qs(context.tr("Price for this sale")), {}, body);
    state->price->setObjectName(QStringLiteral("linePrice"));
    state->price->setText(priceText);
    column->addWidget(state->price);
    column->addSpacing(12);
    state->discountButton = makeButton(QString(), ButtonStyle::outlined, body);
    state->discountButton->setObjectName(QStringLiteral("lineDiscount"));
    state->discountButton->setIcon(
        makeIcon(IconKind::percent, currentTheme(body).scheme.primary, 18, {1.0, 2.0}));
    // The button was made without a text and gets its first one here; later calls follow an answer
    // from the discount sheet.
    updateDiscountLabel();
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(state->discountButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    QObject::connect(state->discountButton, &QPushButton::clicked, body,
                     [&context, state, sheet, updateDiscountLabel] {
                       // Opens a second sheet from this one. Its answer is only kept in the shared
                       // state and reaches the cart with "Save", so leaving the line editor
                       // without saving drops it.
                       openDiscountSheet(context, sheet.widget(), state->discount,
                                         qs(context.tr("Discount on item")),
                                         [state, updateDiscountLabel](std::optional<Discount> d) {
                                           // An empty answer means the sheet was left without a
                                           // choice, and the discount stays. "No discount" arrives
                                           // as Discount::none() and does replace it.
                                           if (!d) return;
                                           state->discount = *d;
                                           updateDiscountLabel();
                                         });
                     });
    return body;
  };
  // Kept apart from state->discount, which the discount sheet overwrites, so that "Save" can tell
  // whether the discount was changed.
  const Discount openedDiscount = line->discount;
  spec.actions = [&context, state, key, currency, qtyText, priceText,
                  openedDiscount](const SheetContext& sheet) {
    QPushButton* remove = makeButton(qs(context.tr("Remove")), ButtonStyle::text);
    remove->setObjectName(QStringLiteral("removeLine"));
    remove->setIcon(makeIcon(IconKind::trash, currentTheme(remove).scheme.primary, 18, {1.0, 2.0}));
    QPushButton* save = makeButton(qs(context.tr("Save")), ButtonStyle::filled);
    save->setObjectName(QStringLiteral("saveLine"));
    QObject::connect(remove, &QPushButton::clicked, remove, [&context, key, sheet] {
      context.state.removeLine(key);
      sheet.close(true);
    });
    QObject::connect(save, &QPushButton::clicked, save, [&context, state, key, currency, sheet,
                                                         qtyText, priceText, openedDiscount] {
      if (!state->qty || !state->price) return;
      const QString qtyNow = state->qty->edit()->text();
      const QString priceNow = state->price->text();
      // Both fields have to read, even one the user left alone, because the change is returned as
      // a whole.
      const auto change = readLineChange(ss(qtyNow), ss(priceNow), currency);
      if (!change) {
        showMessage(sheet.widget(), qs(context.tr("Check the quantity and price.")), true);
        return;
      }
      // Only what the user changed: the line may have moved on since the sheet opened (a scan
      // of the same product raises its quantity), and what was left alone keeps its value of now.
      // The line may also have gone meanwhile; its key then finds nothing and nothing is changed.
      const CartLine* now = context.state.cart().findLine(key);
      if (!now) {
        showMessage(sheet.widget(), qs(context.tr("This item is no longer in the sale.")), true);
        return;
      }
      // Say the sheet opened at quantity 2, a scan raised the line to 3 and only the price was
      // edited. The quantity field still holds its opening text, so 3 is kept and the new price
      // applied. Texts are compared, not numbers, which also keeps rounding in the formatted text
      // from counting as an edit.
      const double qty = qtyNow != qtyText ? change->qty : now->qty;
      const int64_t unitPrice = priceNow != priceText ? change->unitPrice : now->unitPrice;
      const Discount discount = state->discount != openedDiscount ? state->discount : now->discount;
      // A line or sale past the limits is refused with the same message, and the sheet stays.
      const std::optional<bool> saved = runWithErrorDisplay(
          sheet.widget(), context.state.translator(), context.log,
          [&] { return context.state.setLine(key, qty, unitPrice, discount); });
      // There are two kinds of failure. An empty outer value means an error was caught and shown,
      // so nothing more is said; false inside it means that setLine did not find the line.
      if (!saved) return;
      if (!*saved) {
        showMessage(sheet.widget(), qs(context.tr("This item is no longer in the sale.")), true);
        return;
      }
      sheet.close(true);
    });
    // Enter in either field is "Save": it applies what the fields read, or says what does not.
    for (QLineEdit* edit : {state->qty ? state->qty->edit() : nullptr,
                            state->price ? state->price->lineEdit() : nullptr}) {
      // Goes through the button's click, so that Enter and the mouse share one handler with its
      // checks.
      if (edit) QObject::connect(edit, &QLineEdit::returnPressed, save, &QPushButton::click);
    }
    return std::vector<QWidget*>{remove, save};
  };
  showAdaptiveSheet(screen, std::move(spec));
  // The body builder has filled the state by now if the sheet was shown. Selecting the quantity
  // lets the first key typed replace it.
  if (state->qty) {
    state->qty->edit()->selectAll();
    focusLater(state->qty->edit());
  }
}

// ---- Discount sheet -----------------------------------------------------------------------------

void openDiscountSheet(UiContext& context, QWidget* screen, const Discount& current,
                       const QString& title, std::function<void(std::optional<Discount>)> done) {
  const Currency currency = context.state.data().settings.currency;
  struct State {
    bool amountMode = false;
    QPointer<LabeledField> field;
  };
  auto state = std::make_shared<State>();
  // The current discount is read only here, before the sheet is shown, and the builders work from
  // the copied draft. The reference therefore need not stay valid afterwards, which matters to the
  // line editor, whose discount is replaced by the answer.
  const DiscountDraft draft = discountDraft(current, currency);
  state->amountMode = draft.amountMode;
  auto labelFor = [&context](bool amountMode) {
    return amountMode ? qs(context.tr("Discount amount")) : qs(context.tr("Discount %"));
  };

  SheetSpec spec;
  spec.title = title;
  spec.maxWidth = 380;
  spec.body = [&context, state, draft, currency, labelFor](const SheetContext&) -> QWidget* {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("discountSheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order of the segments is fixed by the code around it: index 0 is percent and index 1 is
    // amount, both for the starting choice and in the handler below.
    auto* modes = new SegmentedControl(
        {qs(context.tr("Percent")), qs(context.tr("Amount ({symbol})", {{"symbol", currency.symbol}}))},
        state->amountMode ? 1 : 0, body);
    modes->setObjectName(QStringLiteral("discountMode"));
    column->addWidget(modes);
    column->addSpacing(12);
    state->field = new LabeledField(labelFor(state->amountMode), body);
    state->field->setObjectName(QStringLiteral("discountValue"));
    state->field->edit()->setText(qs(draft.text));
    state->field->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(state->field);
    // Only the label and the way the text will be read change. A "10" typed as a percentage is
    // read as an amount of 10 after the switch, and nothing is checked until "Apply".
    QObject::connect(modes, &SegmentedControl::selectedChanged, body, [state, labelFor](int index) {
      // The other mode keeps what was typed.
      state->amountMode = index == 1;
      if (state->field) state->field->setLabel(labelFor(state->amountMode));
    });
    return body;
  };
  spec.actions = [&context, state, currency](const SheetContext& sheet) {
    QPushButton* none = makeButton(qs(context.tr("No discount")), ButtonStyle::text);
    none->setObjectName(QStringLiteral("noDiscount"));
    QPushButton* apply = makeButton(qs(context.tr("Apply")), ButtonStyle::filled);
    apply->setObjectName(QStringLiteral("applyDiscount"));
    // Closes with a real value, so the opener can tell clearing the discount from leaving the
    // sheet without an answer.
    QObject::connect(none, &QPushButton::clicked, none, [sheet] { sheet.close(Discount::none()); });
    QObject::connect(apply, &QPushButton::clicked, apply, [&context, state, currency, sheet] {
      if (!state->field) return;
      // Mode and text are both read at the moment of the click, so the last segment chosen decides
      // how the text is understood.
      const DiscountReading reading =
          readDiscount(state->amountMode, ss(state->field->edit()->text()), currency);
      if (!reading.discount) {
        // The reading carries an untranslated key, which is translated here. The sheet stays open
        // with the text as typed, ready to be corrected.
        showMessage(sheet.widget(), qs(context.tr(reading.error)), true);
        return;
      }
      sheet.close(*reading.discount);
    });
    // Enter in the field is "Apply".
    if (state->field) {
      QObject::connect(state->field->edit(), &QLineEdit::returnPressed, apply, &QPushButton::click);
    }
    return std::vector<QWidget*>{none, apply};
  };
  // The buttons close with a Discount, the type named here, and done receives it as an optional.
  showAdaptiveSheet<Discount>(screen, std::move(spec), std::move(done));
  if (state->field) focusLater(state->field->edit());
}

// ---- Customer picker ----------------------------------------------------------------------------

void openCustomerPicker(UiContext& context, QWidget* screen,
                        std::function<void(std::optional<PickedCustomer>)> done) {
  // The body builder runs inside the show call. This shared pointer brings the widget back out so
  // that its search field can be focused afterwards.
  auto body = std::make_shared<QPointer<CustomerPickerBody>>();
  SheetSpec spec;
  spec.title = qs(context.tr("Customer"));
  spec.maxWidth = 460;
  spec.body = [&context, body](const SheetContext& sheet) -> QWidget* {
    auto* widget = new CustomerPickerBody(context, sheet);
    *body = widget;
    return widget;
  };
  spec.actions = [&context](const SheetContext& sheet) {
    std::vector<QWidget*> actions;
    // Decided once, when the sheet is built: with no customer on the cart there is nothing to
    // remove.
    if (context.state.cart().customer) {
      QPushButton* remove = makeButton(qs(context.tr("Remove customer")), ButtonStyle::text);
      remove->setObjectName(QStringLiteral("removeCustomer"));
      // An answer that holds a null customer means "take the customer off"; an empty optional
      // means that nothing was chosen. The opener has to treat the two differently.
      QObject::connect(remove, &QPushButton::clicked, remove,
                       [sheet] { sheet.close(PickedCustomer{nullptr}); });
      actions.push_back(remove);
    }
    // Without the customer editor in this build the action is left out rather than shown dead.
    if (context.sheets.newCustomer) {
      QPushButton* add = makeButton(qs(context.tr("New customer")), ButtonStyle::outlined);
      add->setObjectName(QStringLiteral("newCustomer"));
      add->setIcon(makeIcon(IconKind::personAdd, currentTheme(add).scheme.primary, 18, {1.0, 2.0}));
      QObject::connect(add, &QPushButton::clicked, add, [&context, sheet] {
        context.sheets.newCustomer(context, sheet.widget(), [&context, sheet](const std::string& id) {
          // The callback comes whenever the new customer has been saved, and the picker may have
          // been closed by then.
          if (!sheet.isOpen()) return;
          // Only the id is passed back, so the record is fetched from the shop data. If it is not
          // there, the picker stays open.
          if (auto customer = context.state.data().customers.find(id)) {
            sheet.close(PickedCustomer{customer});
          }
        });
      });
      actions.push_back(add);
    }
    return actions;
  };
  showAdaptiveSheet<PickedCustomer>(screen, std::move(spec), std::move(done));
  if (*body) focusLater((*body)->search());
}

// ---- Held sales ---------------------------------------------------------------------------------

void openHeldSalesSheet(UiContext& context, QWidget* screen) {
  // No actions and no callback: the rows carry their own buttons, and a resumed sale is already in
  // the state when the sheet closes.
  SheetSpec spec;
  spec.title = qs(context.tr("Held sales"));
  spec.body = [&context](const SheetContext& sheet) -> QWidget* {
    return new HeldSalesBody(context, sheet);
  };
  showAdaptiveSheet(screen, std::move(spec));
}

}  // namespace varnel
