/*
 * Shows the sales history as a searchable list and looks through older days on disk when asked or
 * when memory holds no match. Typing, a change of the data or progress of the older search leads
 * through the listener to rebuild(), which searches the index, makes the rows and hands them to
 * the model. The delegate measures and paints those rows, using the same constants and fonts for
 * both. The older search runs in short steps on a timer in this thread and pauses while a sale's
 * detail reads the disk. older_ being set is what marks such a search as running.
 */
#include "sales/history_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "ops/text_fold.h"
#include "sales/older_sales_search.h"
#include "sales/sale_detail.h"

namespace varnel {

namespace {

// Numbered straight after RefundRole, so a role added to the model behind RefundRole would collide
// with it.
enum ExtraRole { MarginRole = SalesHistoryModel::RefundRole + 1 };

// The tile's measures, in logical pixels.
constexpr int kTileGap = 6;        // below each card
constexpr int kTilePadH = 16;      // at the card's start and end
constexpr int kTilePadV = 12;      // above and below the texts
constexpr int kIconSize = 24;
constexpr int kIconGap = 16;       // between the icon and the texts, and the texts and the amount
constexpr int kTileMinHeight = 64;
constexpr int kHeaderTop = 14, kHeaderBottom = 6, kHeaderSide = 4;
constexpr int kActionHeight = 48;

// How much a tile's or note's text can take of the list's width.
int textWidth(int width, int used) { return std::max(40, width - used); }

// The height of 100000 is just room enough for the text to wrap downwards. Measuring and painting
// must pass the same font and width here, or texts would overlap or be cut off.
int wrappedHeight(const QFont& font, const QString& text, int width, Qt::Alignment align = {}) {
  QFontMetrics metrics(font);
  return metrics.boundingRect(QRect(0, 0, width, 100000), int(align) | Qt::TextWordWrap, text).height();
}

// The width rows are laid out for: the viewport's, less the scroll bar's room even while the bar
// is hidden, so that the bar coming or going never leaves a row measured for another width.
int layoutWidth(const QStyleOptionViewItem& option) {
  const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
  // Without a scrolling view there is no viewport to ask, so the row's own width has to do.
  if (!view) return option.rect.width();
  const QScrollBar* bar = view->verticalScrollBar();
  // With a viewport of 400 and a hidden bar that wants 14, rows are laid out for 386. Once the bar
  // shows, it has taken its room from the viewport and nothing more is subtracted.
  const int barRoom = bar && !bar->isVisible() ? std::max(10, bar->sizeHint().width()) : 0;
  return view->viewport()->width() - barRoom;
}

struct TileFonts {
  QFont title, subtitle, amount;
};

// Shared by measure() and paint(), so that a tile is painted in the fonts its height was worked
// out with.
TileFonts tileFonts(const Theme& theme) {
  return {themeFont(theme, theme.type.bodyLarge, 600), themeFont(theme, theme.type.bodyMedium),
          themeFont(theme, theme.type.titleMedium, 800)};
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------------

int SalesHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SalesHistoryModel::data(const QModelIndex& index, int role) const {
  // An invalid index or a row past the end yields an empty value, which the callers' toString()
  // and toInt() turn into an empty text or 0.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.text;
    case KindRole:
      // Travels as a plain int; the delegate and activate() cast it back to Kind.
      return static_cast<int>(row.kind);
    case SaleIdRole:
      return qs(row.saleId);
    case SubtitleRole:
      return row.subtitle;
    case AmountRole:
      return row.amount;
    case RefundRole:
      return row.refund;
    case MarginRole:
      return row.margin;
    default:
      return {};
  }
}

Qt::ItemFlags SalesHistoryModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Kind kind = rows_[static_cast<size_t>(index.row())].kind;
  // Headers and notes stay enabled but not selectable. A click on them can still reach activate(),
  // which ignores them by their kind.
  if (kind == Kind::sale || kind == Kind::olderAction) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return Qt::ItemIsEnabled;
}

void SalesHistoryModel::setRows(std::vector<Row> rows) {
  // A reset makes the view forget its current row, so rebuild() notes that row and the scroll
  // position before it calls this.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// ---- Delegate ---------------------------------------------------------------------------------

QSize SalesHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = layoutWidth(option);
  const Theme& theme = currentTheme();
  const QFont base = themeFont(theme, theme.type.bodyMedium);
  // A stored height holds for one width and one set of fonts. The bodyMedium font serves as the
  // sign that the theme's fonts changed.
  if (width != measuredWidth_ || base != measuredFont_) {
    heights_.clear();
    measuredWidth_ = width;
    measuredFont_ = base;
  }
  // The key joins the values that measure() reads from the row, so rows with equal texts share one
  // height. Anything else that comes to affect the height must be added here. The 0x1f between the
  // parts keeps "ab" and "c" apart from "a" and "bc".
  QString key = index.data(SalesHistoryModel::KindRole).toString();
  key += QChar(0x1f);
  key += index.data(Qt::DisplayRole).toString();
  key += QChar(0x1f);
  key += index.data(SalesHistoryModel::SubtitleRole).toString();
  key += QChar(0x1f);
  key += index.data(SalesHistoryModel::AmountRole).toString();
  key += QChar(0x1f);
  key += index.data(MarginRole).toString();
  auto found = heights_.constFind(key);
  if (found != heights_.constEnd()) return {width, *found};
  // Keeps the cache from growing without end as searches bring up new texts; dropped heights are
  // simply measured again.
  if (heights_.size() > 4096) heights_.clear();
  const int height = measure(option, index, width);
  heights_.insert(key, height);
  return {width, height};
}

// Works out a row's height with the same insets that paint() takes off again. A change to the
// layout of a kind has to be made in both.
int SalesHistoryDelegate::measure(const QStyleOptionViewItem& option, const QModelIndex& index,
                             int width) const {
  const Theme& theme = currentTheme();
  const auto kind = static_cast<SalesHistoryModel::Kind>(index.data(SalesHistoryModel::KindRole).toInt());
  const QString text = index.data(Qt::DisplayRole).toString();
  switch (kind) {
    case SalesHistoryModel::Kind::dayHeader: {
      const QFont font = themeFont(theme, theme.type.labelLarge);
      return kHeaderTop + wrappedHeight(font, text, textWidth(width, 2 * kHeaderSide)) + kHeaderBottom;
    }
    case SalesHistoryModel::Kind::note: {
      const int margin = index.data(MarginRole).toInt();
      const QFont font = themeFont(theme, theme.type.bodyMedium);
      // A margin of 32 in a width of 400 leaves 336 for the text and adds 64 to its height.
      return 2 * margin + wrappedHeight(font, text, textWidth(width, 2 * margin), Qt::AlignHCenter);
    }
    case SalesHistoryModel::Kind::olderAction:
      // The extra 8 is the space of 4 that paint() leaves above and below the button.
      return kActionHeight + 8;
    case SalesHistoryModel::Kind::sale: {
      const TileFonts fonts = tileFonts(theme);
      const QString amount = index.data(SalesHistoryModel::AmountRole).toString();
      const int amountWidth = QFontMetrics(fonts.amount).horizontalAdvance(amount);
      // Width 400 and an amount 60 wide: 32 for the padding, 24 for the icon, 32 for the two gaps
      // and 60 for the amount leave 252 for the texts. textWidth() keeps at least 40 when a long
      // amount would use up the row.
      const int available =
          textWidth(width, 2 * kTilePadH + kIconSize + 2 * kIconGap + amountWidth);
      const int h = wrappedHeight(fonts.title, text, available) + 2 +
                    wrappedHeight(fonts.subtitle, index.data(SalesHistoryModel::SubtitleRole).toString(),
                                  available);
      // Texts 36 high need 60 with padding, so the minimum of 64 applies and the row is 70 with
      // its gap. Texts 50 high give 74 and a row of 80.
      return std::max(kTileMinHeight, h + 2 * kTilePadV) + kTileGap;
    }
  }
  return 0;
}

void SalesHistoryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const Theme& theme = currentTheme();
  const ColorScheme& s = theme.scheme;
  const auto kind = static_cast<SalesHistoryModel::Kind>(index.data(SalesHistoryModel::KindRole).toInt());
  const QString text = index.data(Qt::DisplayRole).toString();
  const Qt::LayoutDirection dir = option.direction;
  const QRect r = option.rect;
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  // The style flag alone marks the current row; the view must also hold the focus for the ring to
  // be drawn.
  const bool keyboardFocus =
      (option.state & QStyle::State_HasFocus) && view && view->hasFocus();
  // The cases below change the pen, font, brush and even the layout direction. They leave by
  // break, not return, so that the restore() at the end gives the next row a clean painter.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);

  auto focusRing = [&](const QRectF& shape, qreal radius) {
    if (!keyboardFocus) return;
    painter->setPen(QPen(s.primary, 2));
    painter->setBrush(Qt::NoBrush);
    // Half of the 2 pixel pen falls outside its path, so moving the path in by 1 keeps the ring
    // inside the shape.
    painter->drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
  };

  switch (kind) {
    case SalesHistoryModel::Kind::dayHeader: {
      painter->setFont(themeFont(theme, theme.type.labelLarge));
      painter->setPen(s.onSurfaceVariant);
      const QRect area = r.adjusted(kHeaderSide, kHeaderTop, -kHeaderSide, -kHeaderBottom);
      painter->drawText(area, int(QStyle::visualAlignment(dir, Qt::AlignLeft)) | Qt::AlignTop |
                                  Qt::TextWordWrap,
                        text);
      break;
    }
    case SalesHistoryModel::Kind::note: {
      const int margin = index.data(MarginRole).toInt();
      painter->setFont(themeFont(theme, theme.type.bodyMedium));
      painter->setPen(s.onSurfaceVariant);
      painter->drawText(r.adjusted(margin, margin, -margin, -margin),
                        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
      break;
    }
    case SalesHistoryModel::Kind::olderAction: {
      const QRectF button = QRectF(r).adjusted(0, 4, 0, -4);
      if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(s.primary, 0.08));
        painter->drawRoundedRect(button, theme.radii.button, theme.radii.button);
      }
      painter->setFont(themeFont(theme, theme.type.labelLarge, 600));
      painter->setPen(s.primary);
      painter->drawText(button, Qt::AlignCenter | Qt::TextWordWrap, text);
      focusRing(button, theme.radii.button);
      break;
    }
    case SalesHistoryModel::Kind::sale: {
      const bool refund = index.data(SalesHistoryModel::RefundRole).toBool();
      const StatusColors status = theme.status.value_or(StatusColors::light());
      // The half pixels put the 1 pixel outline on pixel centres, where it stays sharp with
      // antialiasing. The bottom also gives up kTileGap, which is the space seen between two
      // cards.
      const QRectF card = QRectF(r).adjusted(0.5, 0.5, -0.5, -kTileGap - 0.5);
      const qreal radius = theme.radii.card;
      painter->setPen(QPen(withAlpha(s.outlineVariant, 0.6), 1));
      painter->setBrush(s.surface);
      painter->drawRoundedRect(card, radius, radius);
      if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(s.onSurface, 0.04));
        painter->drawRoundedRect(card, radius, radius);
      }

      const TileFonts fonts = tileFonts(theme);
      const QString amount = index.data(SalesHistoryModel::AmountRole).toString();
      const int amountWidth = QFontMetrics(fonts.amount).horizontalAdvance(amount);
      // toAlignedRect() rounds outwards, undoing the half pixels: a row of 400 by 70 has a card
      // from 0.5 to 399.5 and 0.5 to 63.5, which becomes 400 by 64, and the padding leaves 368 by
      // 40.
      const QRect inner = card.toAlignedRect().adjusted(kTilePadH, kTilePadV, -kTilePadH, -kTilePadV);

      // Laid out left to right, then mirrored for a right-to-left list.
      const QRect iconBox(inner.left(), inner.center().y() - kIconSize / 2, kIconSize, kIconSize);
      // QRect::right() is the last pixel inside, hence the + 1. With inner ending at 383 and an
      // amount 60 wide, the box starts at 324 and the texts may run from 56 up to 308.
      const QRect amountBox(inner.right() - amountWidth + 1, inner.top(), amountWidth, inner.height());
      const int textLeft = iconBox.right() + 1 + kIconGap;
      const int textRight = amountBox.left() - kIconGap;
      // Never wider than the width measure() used, even if the row itself is wider. The lines then
      // break where they were measured to break, and the texts fit the row's height.
      const int available = std::min(
          std::max(40, textRight - textLeft),
          textWidth(layoutWidth(option), 2 * kTilePadH + kIconSize + 2 * kIconGap + amountWidth));
      const QString subtitle = index.data(SalesHistoryModel::SubtitleRole).toString();
      const int titleH = wrappedHeight(fonts.title, text, available);
      const int subH = wrappedHeight(fonts.subtitle, subtitle, available);
      // Centres title and subtitle as one block, with the same 2 pixels between them that
      // measure() adds.
      const int textTop = inner.center().y() - (titleH + 2 + subH) / 2;
      const QRect titleBox(textLeft, textTop, available, titleH);
      const QRect subBox(textLeft, textTop + titleH + 2, available, subH);
      const Qt::Alignment start = QStyle::visualAlignment(dir, Qt::AlignLeft);

      // visualRect() mirrors a box within the whole row, so the same positions serve both
      // directions. The boxes for the texts and the amount are turned in the same way as they are
      // drawn.
      const QRect vIcon = QStyle::visualRect(dir, r, iconBox);
      if (refund) {
        paintIcon(*painter, IconKind::undo, false, status.negative, vIcon, dir == Qt::RightToLeft);
      } else {
        paintIcon(*painter, IconKind::receiptLong, false, s.onSurfaceVariant, vIcon);
      }
      painter->setFont(fonts.title);
      painter->setPen(s.onSurface);
      painter->drawText(QStyle::visualRect(dir, r, titleBox), int(start) | Qt::TextWordWrap, text);
      painter->setFont(fonts.subtitle);
      painter->setPen(s.onSurfaceVariant);
      painter->drawText(QStyle::visualRect(dir, r, subBox), int(start) | Qt::TextWordWrap, subtitle);
      painter->setFont(fonts.amount);
      painter->setPen(refund ? status.negative : s.onSurface);
      // Money reads left to right in every language: the minus stays in front.
      painter->setLayoutDirection(Qt::LeftToRight);
      painter->drawText(QStyle::visualRect(dir, r, amountBox), Qt::AlignVCenter | Qt::AlignHCenter,
                        amount);
      // Drawn last, so that the card's fill and hover tint do not cover it.
      focusRing(card, radius);
      break;
    }
  }
  painter->restore();
}

// ---- Screen -----------------------------------------------------------------------------------

SalesHistoryScreen::SalesHistoryScreen(UiContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 0);
  column->setSpacing(8);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("historySearch"));
  search_->addAction(makeIcon(IconKind::search, currentTheme().scheme.onSurfaceVariant,
                              24, {1.0, 2.0, 3.0}),
                     QLineEdit::LeadingPosition);
  column->addWidget(search_);

  olderPanel_ = new QWidget(this);
  olderPanel_->setObjectName(QStringLiteral("olderProgress"));
  auto* olderColumn = new QVBoxLayout(olderPanel_);
  olderColumn->setContentsMargins(4, 4, 4, 4);
  olderColumn->setSpacing(6);
  olderLabel_ = new QLabel(olderPanel_);
  olderLabel_->setWordWrap(true);
  olderBar_ = new QProgressBar(olderPanel_);
  olderBar_->setTextVisible(false);
  olderBar_->setFixedHeight(6);
  olderColumn->addWidget(olderLabel_);
  olderColumn->addWidget(olderBar_);
  olderPanel_->hide();
  column->addWidget(olderPanel_);

  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("historyList"));
  list_->setFrameShape(QFrame::NoFrame);
  // Nothing is shown as selected, but the list still has a current row, which the arrow keys move
  // and the focus ring marks.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lays the rows out again when the list is resized, which brings sizeHint() a new width and so
  // empties its stored heights.
  list_->setResizeMode(QListView::Adjust);
  list_->setUniformItemSizes(false);
  list_->setMouseTracking(true);
  list_->viewport()->setAutoFillBackground(false);
  list_->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  model_ = new SalesHistoryModel(this);
  list_->setModel(model_);
  list_->setItemDelegate(new SalesHistoryDelegate(list_));
  column->addWidget(list_, 1);

  olderTimer_ = new QTimer(this);
  // An interval of 0 fires whenever the event loop has no other events waiting, so the older
  // search takes one step per turn and input goes first.
  olderTimer_->setInterval(0);
  connect(olderTimer_, &QTimer::timeout, this, [this] { stepOlderSearch(); });

  // listener_ is created further down, so the search field's text must not be set before that.
  // typed_ tells the coming rebuild() that the results are for a new query and belong at the top.
  connect(search_, &QLineEdit::textChanged, this, [this] {
    typed_ = true;
    listener_->schedule();
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { activate(index); });
  connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
    // Mouse presses come through `clicked`; this is Enter on the current row.
    if (QApplication::mouseButtons() == Qt::NoButton) activate(index);
  });

  // Created once the widgets that rebuild() touches exist. The first rebuildNow() must come after
  // it, because it runs through the listener.
  listener_ = new StateListener(context_.state, this, [this] { rebuild(); });
  retranslate();
  rebuildNow();
}

SalesHistoryScreen::~SalesHistoryScreen() = default;

bool SalesHistoryScreen::olderSearchRunning() const { return older_ != nullptr; }

void SalesHistoryScreen::retranslate() {
  // Remembered so that rebuild() can tell when the language has changed and the placeholder needs
  // new words.
  languageShown_ = context_.state.translator().currentLanguageCode();
  // What can be looked for, or on narrow windows where that does not fit, just what it searches.
  setFittingPlaceholder(search_, context_.qtr("Receipt number, customer or product"),
                        context_.qtr("Search sales"));
}

void SalesHistoryScreen::rebuildNow() { listener_->runNow(); }

// Counts the days the store knows of but has not loaded; a result above 0 means a search of memory
// may miss sales.
size_t SalesHistoryScreen::unloadedDayCount() const {
  const DataStore& store = context_.state.store();
  size_t count = 0;
  for (const std::string& day : store.days()) {
    if (!store.loadedDays().count(day)) ++count;
  }
  return count;
}

// Brings the list up to date with the query, the data and the older search. The order matters: an
// outdated older search is stopped first, a new one may then start, and the rows at the end depend
// on whether one is running.
void SalesHistoryScreen::rebuild() {
  if (listener_->notified()) index_.invalidate();
  // A change of the data or progress of the older search keeps the reader's place. A typed query
  // goes to the top, even if the data changed at the same moment, unless keepScroll_ asks
  // otherwise. Both flags hold for one rebuild and are cleared here.
  const bool keepScroll = keepScroll_ || (listener_->notified() && !typed_);
  keepScroll_ = false;
  typed_ = false;
  if (languageShown_ != context_.state.translator().currentLanguageCode()) retranslate();

  const ShopData& data = context_.state.data();
  const Translator& translator = context_.state.translator();
  const std::string raw = search_->text().toStdString();
  const std::string q = lowerQuery(raw);
  // The running search looks for the former text, so its progress means nothing for the new query.
  if (older_ && q != olderQuery_) stopOlderSearch();

  const SalesHistoryMatches matches = index_.search(data.sales, raw);
  // With an empty query no older search is offered, so the days need not be counted.
  const size_t unloaded = q.empty() ? 0 : unloadedDayCount();
  // olderDoneFor_ stops a search without results from starting over. Days without a match stay
  // unloaded, so unloaded remains above 0 after it ends, and without this test each rebuild would
  // begin the same search again.
  if (matches.shown.empty() && !q.empty() && unloaded > 0 && olderDoneFor_ != q && !older_) {
    // Nothing in memory: the sale may still be on an older day on disk.
    startOlderSearch(q);
  }

  std::vector<SalesHistoryModel::Row> rows;
  rows.reserve(matches.shown.size() + 64);
  for (const SalesHistoryRow& entry : historyRows(data.sales, matches.shown, translator)) {
    SalesHistoryModel::Row row;
    if (entry.kind == SalesHistoryRow::Kind::dayHeader) {
      row.kind = SalesHistoryModel::Kind::dayHeader;
      row.text = qs(entry.dayText);
    } else {
      const Sale& sale = data.sales[entry.position];
      const SaleTileText tile = saleTileText(sale, data.settings.currency, translator);
      row.kind = SalesHistoryModel::Kind::sale;
      row.text = qs(tile.title);
      row.subtitle = qs(tile.subtitle);
      row.amount = qs(tile.amount);
      row.refund = tile.refund;
      row.saleId = sale.id;
    }
    rows.push_back(std::move(row));
  }
  // Held back while older days are being searched, since matches may still turn up.
  if (matches.shown.empty() && !older_) {
    SalesHistoryModel::Row note;
    note.kind = SalesHistoryModel::Kind::note;
    note.text = context_.qtr("No sales yet. Completed sales appear here.");
    note.margin = 32;
    rows.push_back(std::move(note));
  }
  // With 301 matches and 300 shown, the list ends in this note. The offer to search older days is
  // made only when nothing was cut and a search for this query is neither running nor done.
  if (matches.matched > matches.shown.size()) {
    SalesHistoryModel::Row note;
    note.kind = SalesHistoryModel::Kind::note;
    note.text = qs(translator.translateWithValues(
        "Showing the latest {n}. Search to find older sales, or export them from Reports.",
        {{"n", matches.shown.size()}}));
    rows.push_back(std::move(note));
  } else if (!q.empty() && !matches.shown.empty() && unloaded > 0 && olderDoneFor_ != q &&
             !older_) {
    SalesHistoryModel::Row action;
    action.kind = SalesHistoryModel::Kind::olderAction;
    action.text = context_.qtr("Search older sales");
    rows.push_back(std::move(action));
  }

  // The row under the keyboard focus stays current when its sale is still listed.
  const QString currentId = list_->currentIndex().data(SalesHistoryModel::SaleIdRole).toString();
  const int scroll = list_->verticalScrollBar()->value();
  model_->setRows(std::move(rows));
  if (!currentId.isEmpty()) {
    const auto& shown = model_->rows();
    for (size_t i = 0; i < shown.size(); ++i) {
      // Compared by id because the row number shifts when sales or headers are added above.
      if (qs(shown[i].saleId) == currentId) {
        list_->setCurrentIndex(model_->index(static_cast<int>(i)));
        break;
      }
    }
  }
  if (keepScroll) {
    // After the reset the view would lay out its rows later, and until then the scroll bar's range
    // does not fit them. Laying out now lets setValue() reach the old position instead of being
    // cut to a stale range.
    list_->doItemsLayout();
    list_->verticalScrollBar()->setValue(scroll);
  } else {
    list_->scrollToTop();
  }
  olderPanel_->setVisible(older_ != nullptr);
}

// Expects the query already lowered by lowerQuery(): rebuild() compares olderQuery_ with its own
// lowered text and would otherwise stop the search at once.
void SalesHistoryScreen::startOlderSearch(const std::string& query) {
  older_ = std::make_unique<OlderSalesSearch>(context_.state, query);
  olderQuery_ = query;
  olderLoadedSeen_ = 0;
  olderBar_->setRange(0, static_cast<int>(older_->total()));
  olderBar_->setValue(0);
  olderLabel_->setText(qs(context_.tr("Searching older sales: {n} of {total} days",
                                       {{"n", 0}, {"total", older_->total()}})));
  olderPanel_->show();
  // While a detail is reading, the search is set up but waits; the callback in openSale() starts
  // the timer when the reading ends.
  if (!detailReading_) olderTimer_->start();
}

// Leaves olderDoneFor_ alone, so a search given up halfway can be started again for the same
// query.
void SalesHistoryScreen::stopOlderSearch() {
  older_.reset();
  olderTimer_->stop();
  olderPanel_->hide();
}

void SalesHistoryScreen::stepOlderSearch() {
  if (!older_) {
    olderTimer_->stop();
    return;
  }
  // About one frame of work per turn, so the window keeps painting and typing.
  const bool finished = older_->step(std::chrono::milliseconds(12));
  olderBar_->setValue(static_cast<int>(older_->done()));
  olderLabel_->setText(qs(context_.tr("Searching older sales: {n} of {total} days",
                                       {{"n", older_->done()}, {"total", older_->total()}})));
  bool changed = false;
  // A growing count of loaded days means new sales in memory. The index is told here directly,
  // without relying on the listener to have been notified, so that the rebuild below finds them.
  if (older_->loaded().size() != olderLoadedSeen_) {
    olderLoadedSeen_ = older_->loaded().size();
    index_.invalidate();
    changed = true;
  }
  if (finished) {
    // Set before the rebuild below, which would otherwise take an empty result as a reason to
    // search the same days again.
    olderDoneFor_ = olderQuery_;
    // Days that could not be read were not looked through: the list may lack sales of them.
    if (!older_->unreadable().empty()) {
      // The log names the days, joined as "2024-06-01, 2024-07-01", while the message on the
      // screen only says that some are missing.
      std::string days;
      for (const auto& day : older_->unreadable()) days += (days.empty() ? "" : ", ") + day;
      context_.log.write("Varnel error: the sales of these days could not be read: " + days);
      showMessage(this, context_.qtr("Some older days of sales could not be read, so their sales are not listed."),
                  true);
    }
    // Ended before rebuildNow(), so that rebuild() sees no search running, hides the progress and
    // can show the note for an empty list.
    stopOlderSearch();
    changed = true;
  }
  if (changed) {
    // Days found in the background must not throw the reader back to the top of the list.
    keepScroll_ = true;
    rebuildNow();
  }
}

void SalesHistoryScreen::activate(const QModelIndex& index) {
  if (!index.isValid()) return;
  const auto kind = static_cast<SalesHistoryModel::Kind>(index.data(SalesHistoryModel::KindRole).toInt());
  if (kind == SalesHistoryModel::Kind::olderAction) {
    // Started before the rebuild, which then drops the action row and shows the progress panel
    // instead.
    startOlderSearch(lowerQuery(search_->text().toStdString()));
    rebuildNow();
    return;
  }
  if (kind != SalesHistoryModel::Kind::sale) return;
  openSale(index.data(SalesHistoryModel::SaleIdRole).toString().toStdString());
}

void SalesHistoryScreen::openSale(const std::string& saleId) {
  // Looked up by id, since positions in the sales vector may have shifted after the rows were
  // made.
  const Sale* sale = findSaleById(context_.state.data(), saleId);
  if (!sale) return;  // gone since the list was worked out: nothing to open
  // While the detail reads older days on a worker, the search through them waits: the data
  // folder is used by one thread at a time.
  QPointer<SalesHistoryScreen> self(this);
  // The callback can run after this screen is gone; the QPointer is null by then and the call does
  // nothing.
  showSaleDetail(context_, this, *sale, [self](bool reading) {
    if (!self) return;
    self->detailReading_ = reading;
    if (reading) {
      self->olderTimer_->stop();
    } else if (self->older_) {
      self->olderTimer_->start();
    }
  });
}

}  // namespace varnel
