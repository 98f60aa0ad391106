#include "till/product_panel.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "frame/bidi_text.h"
#include "frame/error_display.h"
#include "frame/form_controls.h"
#include "frame/icons.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/state_listener.h"
#include "frame/theme.h"
#include "io/money_text.h"
#include "io/text_util.h"
#include "ops/product_search.h"

namespace varnel {

namespace {

constexpr int kTileMaxWidth = 210;
constexpr int kTileGap = 10;
constexpr int kWideTileHeight = 112;
constexpr int kNarrowTileHeight = 96;

QColor toneColor(const QWidget* widget, BadgeTone tone) {
  const StatusColors status = statusColorsOf(widget);
  switch (tone) {
    case BadgeTone::negative:
      return status.negative;
    case BadgeTone::warning:
      return status.warning;
    case BadgeTone::positive:
      break;
  }
  return status.positive;
}

}  // namespace

// ---- Model ------------------------------------------------------------------------------------

void ProductGridModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.name;
    case Qt::AccessibleTextRole:
      return row.badge.isEmpty() ? row.name + QStringLiteral(", ") + row.price
                                 : row.name + QStringLiteral(", ") + row.price +
                                       QStringLiteral(", ") + row.badge;
    case Qt::ToolTipRole:
      return row.name;
    case IdRole:
      return qs(row.id);
    case PriceTextRole:
      return row.price;
    case BadgeTextRole:
      return row.badge;
    case BadgeToneRole:
      return static_cast<int>(row.tone);
    default:
      return {};
  }
}

// ---- Delegate ---------------------------------------------------------------------------------

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return tile_;
}

void ProductTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  const QWidget* view = option.widget;
  const Theme& theme = currentTheme(view);
  const ColorScheme& s = theme.scheme;
  const bool rtl = option.direction == Qt::RightToLeft;
  // The tile stands centred in its grid cell, which holds the gap around it.
  QRectF card(0, 0, tile_.width(), tile_.height());
  card.moveCenter(QRectF(option.rect).center());
  card.adjust(0.5, 0.5, -0.5, -0.5);

  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool pressed = (option.state & QStyle::State_Sunken) != 0;
  const bool focused = (option.state & QStyle::State_HasFocus) && view && view->hasFocus();
  p->drawPixmap(card.topLeft() - QPointF(0.5, 0.5),
                cardPixmap(card.size().toSize() + QSize(1, 1), s, hovered, pressed, focused,
                           view ? view->devicePixelRatioF() : 1.0));

  const QRectF inner = card.adjusted(12, 10, -12, -10);
  // The name: two lines at most, cut with an ellipsis.
  QFont nameFont = themeFont(theme, theme.type.bodyMedium, 600);
  p->setFont(nameFont);
  p->setPen(s.onSurface);
  const QFontMetricsF fm(nameFont);
  const double lineHeight = std::ceil(fm.height() * 1.2 / 1.0);
  const QString name = index.data(Qt::DisplayRole).toString();
  {
    QString first, second;
    // Break at the last space that fits, else wherever the width runs out.
    QString rest = name;
    int fit = rest.size();
    while (fit > 0 && fm.horizontalAdvance(rest.left(fit)) > inner.width()) --fit;
    if (fit < rest.size()) {
      const int space = rest.left(fit + 1).lastIndexOf(QLatin1Char(' '));
      const int cut = space > 0 ? space : std::max(fit, 1);
      first = rest.left(cut);
      second = fm.elidedText(rest.mid(cut).trimmed(), Qt::ElideRight, inner.width());
    } else {
      first = rest;
    }
    // In a right-to-left view each line is an isolated run in its own direction, as on the
    // receipt: a Latin name cut after "Olive oil," keeps its comma at the end ("...,Olive oil").
    first = isolatedRun(first, option.direction);
    second = isolatedRun(second, option.direction);
    // Absolute: the painter would mirror a plain left or right once more in a right-to-left view.
    const int align =
        int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop) | Qt::TextDontClip;
    p->drawText(QRectF(inner.left(), inner.top(), inner.width(), lineHeight), align, first);
    if (!second.isEmpty()) {
      p->drawText(QRectF(inner.left(), inner.top() + lineHeight, inner.width(), lineHeight), align,
                  second);
    }
  }

  // The bottom row: the price at the start, the badge at the end.
  const QString badge = index.data(ProductGridModel::BadgeTextRole).toString();
  QFont badgeFont = themeFont(theme, TextStyle{12, 600});
  const QFontMetricsF bm(badgeFont);
  const double badgeW = badge.isEmpty() ? 0 : bm.horizontalAdvance(badge) + 16;
  const double badgeH = bm.height() + 6;
  QFont priceFont = themeFont(theme, theme.type.bodyLarge, 800);
  const QFontMetricsF pm(priceFont);
  const double rowH = std::max(pm.height(), badgeH);
  const QRectF row(inner.left(), inner.bottom() - rowH, inner.width(), rowH);
  const double priceW = std::max(0.0, row.width() - (badgeW > 0 ? badgeW + 6 : 0));
  QRectF priceRect(rtl ? row.right() - priceW : row.left(), row.top(), priceW, rowH);
  p->setFont(priceFont);
  p->setPen(s.primary);
  p->drawText(priceRect, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter,
              pm.elidedText(index.data(ProductGridModel::PriceTextRole).toString(), Qt::ElideRight,
                            priceW));
  if (!badge.isEmpty()) {
    const QColor color =
        toneColor(view, static_cast<BadgeTone>(index.data(ProductGridModel::BadgeToneRole).toInt()));
    QRectF pill(rtl ? row.left() : row.right() - badgeW, row.center().y() - badgeH / 2, badgeW,
                badgeH);
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(color, 0.12));
    p->drawRoundedRect(pill, badgeH / 2, badgeH / 2);
    p->setFont(badgeFont);
    p->setPen(color);
    p->drawText(pill, Qt::AlignCenter, badge);
  }
  p->restore();
}

QPixmap ProductTileDelegate::cardPixmap(QSize size, const ColorScheme& s, bool hovered,
                                        bool pressed, bool focused, qreal dpr) const {
  // The card is drawn once per look and size and then copied: sixteen antialiased fills per
  // keystroke would cost more than the search itself.
  const QString key = QStringLiteral("%1x%2 %3 %4%5%6 %7 %8")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(s.surface.rgba())
                          .arg(int(hovered))
                          .arg(int(pressed))
                          .arg(int(focused))
                          .arg(dpr)
                          .arg(s.primary.rgba());
  if (auto it = cards_.find(key); it != cards_.end()) return it->second;
  QPixmap pixmap(size * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(0.5, 0.5, size.width() - 1, size.height() - 2.5);
  QPainterPath shape;
  shape.addRoundedRect(card, 12, 12);
  // A soft shadow under the card lifts it off the page.
  p.fillPath(shape.translated(0, 1.5), withAlpha(s.shadow, s.dark ? 0.35 : 0.10));
  QColor fill = s.dark ? s.surfaceContainerHigh : s.surface;
  if (hovered) fill = lerpColor(fill, s.primary, 0.06);
  if (pressed) fill = lerpColor(fill, s.primary, 0.10);
  p.fillPath(shape, fill);
  p.setPen(QPen(withAlpha(s.outlineVariant, 0.6), 1));
  p.drawPath(shape);
  if (focused) {
    p.setPen(QPen(s.primary, 2));
    QPainterPath ring;
    ring.addRoundedRect(card.adjusted(1, 1, -1, -1), 11, 11);
    p.drawPath(ring);
  }
  p.end();
  if (cards_.size() > 64) cards_.clear();
  cards_.emplace(key, pixmap);
  return pixmap;
}

// ---- Grid view --------------------------------------------------------------------------------

ProductGridView::ProductGridView(QWidget* parent) : QListView(parent) {
  setViewMode(QListView::IconMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  delegate_ = new ProductTileDelegate(this);
  setItemDelegate(delegate_);
  relayoutTiles();
}

void ProductGridView::ensureCurrent() {
  if (!model() || currentIndex().isValid() || model()->rowCount() == 0) return;
  selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void ProductGridView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  ensureCurrent();
  viewport()->update();
}

void ProductGridView::setTileHeight(int height) {
  if (height == tileHeight_) return;
  tileHeight_ = height;
  relayoutTiles();
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  relayoutTiles();
}

void ProductGridView::relayoutTiles() {
  // Each grid cell holds a tile and half a gap on every side, so tiles stand 10 apart and the
  // columns fill the width: as many as fit tiles of at most 210.
  // The view lays items out in its largest viewport less the room of a vertical scroll bar.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  const int width = std::max(1, maximumViewportSize().width() - bar - 1);
  const int columns = std::max(1, (width + kTileMaxWidth + kTileGap - 1) / (kTileMaxWidth + kTileGap));
  const int cell = width / columns;
  const QSize tile(std::max(1, cell - kTileGap), tileHeight_);
  if (tile == tile_ && gridSize() == QSize(cell, tileHeight_ + kTileGap)) return;
  tile_ = tile;
  delegate_->setTileSize(tile);
  setGridSize(QSize(cell, tileHeight_ + kTileGap));
}

// ---- Panel ------------------------------------------------------------------------------------

ProductPanel::ProductPanel(UiContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("productPanel"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 0);
  column_->setSpacing(0);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("tillSearch"));
  search_->setAccessibleName(qs(context_.tr("Scan a barcode or search products")));
  setFittingPlaceholder(search_, search_->accessibleName(), qs(context_.tr("Scan or search")));
  search_->setClearButtonEnabled(false);
  search_->setMaxLength(1000);
  scanner_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = search_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("clearSearch"));
  clear_->setToolTip(qs(context_.tr("Clear")));
  clear_->setText(clear_->toolTip());
  clear_->setVisible(false);
  column_->addWidget(search_);
  connect(clear_, &QAction::triggered, this, [this] {
    search_->clear();  // the text change rebuilds; the focus stays where it is
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    scheduleRebuild();
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] { submitSearch(); });

  chipArea_ = new QScrollArea(this);
  chipArea_->setObjectName(QStringLiteral("categoryChips"));
  chipArea_->setFrameShape(QFrame::NoFrame);
  chipArea_->setWidgetResizable(true);
  chipArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipArea_->setFixedHeight(48);
  chipArea_->viewport()->setAutoFillBackground(false);
  chipArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  chipArea_->setFocusPolicy(Qt::NoFocus);
  chipRow_ = new QWidget();
  chipRow_->setAutoFillBackground(false);
  chipLayout_ = new QHBoxLayout(chipRow_);
  chipLayout_->setContentsMargins(0, 0, 0, 0);
  chipLayout_->setSpacing(6);
  chipArea_->setWidget(chipRow_);
  column_->addSpacing(8);
  column_->addWidget(chipArea_);
  column_->addSpacing(10);

  stack_ = new QStackedWidget(this);
  model_ = new ProductGridModel(this);
  grid_ = new ProductGridView(stack_);
  grid_->setObjectName(QStringLiteral("productGrid"));
  grid_->setModel(model_);
  // A tap adds the product and leaves the focus in the search field; Tab still reaches the grid.
  grid_->setFocusPolicy(Qt::TabFocus);
  stack_->addWidget(grid_);
  connect(model_, &QAbstractItemModel::modelReset, grid_, [this] {
    if (grid_->hasFocus()) grid_->setCurrentIndex(model_->index(0, 0));
  });
  connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) { tapRow(index); });
  connect(grid_, &QListView::activated, this, [this](const QModelIndex& index) {
    // A mouse click is already handled by `clicked`; Enter on a focused tile comes here.
    if (QApplication::mouseButtons() == Qt::NoButton) tapRow(index);
  });

  notice_ = new QWidget(stack_);
  notice_->setObjectName(QStringLiteral("emptyProductsNotice"));
  auto* noticeColumn = new QVBoxLayout(notice_);
  noticeColumn->setContentsMargins(24, 24, 24, 24);
  noticeColumn->setSpacing(8);
  noticeColumn->addStretch(1);
  noticeIcon_ = new QLabel(notice_);
  noticeIcon_->setAlignment(Qt::AlignCenter);
  noticeColumn->addWidget(noticeIcon_);
  noticeTitle_ = new QLabel(notice_);
  noticeTitle_->setObjectName(QStringLiteral("noticeTitle"));
  noticeTitle_->setAlignment(Qt::AlignCenter);
  noticeTitle_->setWordWrap(true);
  {
    const Theme& theme = currentTheme(this);
    noticeTitle_->setFont(themeFont(theme, theme.type.titleMedium, 700));
  }
  noticeColumn->addWidget(noticeTitle_);
  noticeText_ = new MutedLabel(QString(), notice_);
  noticeText_->setObjectName(QStringLiteral("noticeText"));
  noticeText_->setAlignment(Qt::AlignCenter);
  noticeText_->setWordWrap(true);
  noticeColumn->addWidget(noticeText_);
  examples_ = makeButton(qs(context_.tr("Add example products")), ButtonStyle::outlined, notice_);
  examples_->setObjectName(QStringLiteral("addExamples"));
  auto* exampleRow = new QHBoxLayout();
  exampleRow->addStretch(1);
  exampleRow->addWidget(examples_);
  exampleRow->addStretch(1);
  noticeColumn->addSpacing(8);
  noticeColumn->addLayout(exampleRow);
  noticeColumn->addStretch(2);
  stack_->addWidget(notice_);
  connect(examples_, &QPushButton::clicked, this, [this] {
    QPointer<ProductPanel> self(this);
    UiContext& ctx = context_;
    auto outcome = runWithErrorDisplay(this, ctx.state.translator(), ctx.log,
                                       [&ctx] { return ctx.state.addExampleProducts(); });
    // The products are in memory; what did not reach the disk is said as on the other tabs.
    if (outcome) reportUnsaved(ctx, self, *outcome);
  });

  column_->addWidget(stack_, 1);
  refreshIcons();
  listener_ = new StateListener(context_.state, this, [this] { recompute(); });
  rebuild();
}

std::vector<QAbstractButton*> ProductPanel::chips() const {
  std::vector<QAbstractButton*> result;
  for (int i = 0; i < chipLayout_->count(); ++i) {
    if (auto* chip = qobject_cast<QAbstractButton*>(chipLayout_->itemAt(i)->widget())) {
      result.push_back(chip);
    }
  }
  return result;
}

void ProductPanel::setWide(bool wide) {
  wide_ = wide;
  grid_->setTileHeight(wide ? kWideTileHeight : kNarrowTileHeight);
}

void ProductPanel::setBottomSpace(int pixels) {
  QMargins m = column_->contentsMargins();
  if (m.bottom() == pixels) return;
  m.setBottom(pixels);
  column_->setContentsMargins(m);
}

void ProductPanel::rebuild() { listener_->runNow(); }

void ProductPanel::scheduleRebuild() { listener_->schedule(); }

void ProductPanel::recompute() {
  // The app state changed: the categories are read again.
  if (listener_->notified()) dataDirty_ = true;
  const ShopData& data = context_.state.data();
  // The categories change only with the catalogue, never with a keystroke.
  if (dataDirty_ || !chipsBuilt_) {
    dataDirty_ = false;
    std::vector<std::string> categories = listCategories(data);
    // A category that has gone from the catalogue no longer narrows the grid.
    if (category_ && std::find(categories.begin(), categories.end(), *category_) == categories.end()) {
      category_.reset();
    }
    if (!chipsBuilt_ || categories != chipCategories_) {
      chipCategories_ = std::move(categories);
      chipsBuilt_ = false;
    }
  }
  if (!chipsBuilt_ || chipSelection_ != category_) rebuildChips();

  const std::string query = search_->text().toStdString();
  std::optional<std::string_view> category;
  if (category_) category = *category_;
  const auto products = searchProducts(data, query, kTillPanelLimit, category);
  const TranslateFn tr = [this](std::string_view text) { return context_.tr(text); };
  std::vector<ProductGridModel::Row> rows;
  rows.reserve(products.size());
  for (const auto& product : products) {
    ProductGridModel::Row row;
    row.id = product->id;
    row.name = qs(product->name);
    row.price = qs(formatMoney(product->price, data.settings.currency));
    if (auto badge = tileBadge(*product, data.settings, tr)) {
      row.badge = qs(badge->text);
      row.tone = badge->tone;
    }
    rows.push_back(std::move(row));
  }
  model_->setRows(std::move(rows));
  if (products.empty()) {
    rebuildNotice(data.products.empty());
    stack_->setCurrentWidget(notice_);
  } else {
    stack_->setCurrentWidget(grid_);
  }
}

void ProductPanel::rebuildChips() {
  chipsBuilt_ = true;
  chipSelection_ = category_;
  // The chips change only when the categories or the choice change, never on a keystroke; a chip
  // draws its selection from how it was made, so the row is made again.
  const bool hadFocus = chipRow_->isAncestorOf(QApplication::focusWidget());
  int focusedIndex = -1;
  const auto old = chips();
  for (size_t i = 0; i < old.size(); ++i) {
    if (old[i]->hasFocus()) focusedIndex = static_cast<int>(i);
  }
  while (QLayoutItem* item = chipLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  chipArea_->setVisible(!chipCategories_.empty());
  if (chipCategories_.empty()) return;
  auto add = [this](const QString& text, bool selected, std::optional<std::string> value) {
    auto* chip = new ChoiceChip(text, selected, chipRow_);
    chip->setFocusPolicy(Qt::TabFocus);
    chip->setObjectName(value ? QStringLiteral("categoryChip") : QStringLiteral("allChip"));
    chip->setProperty("category", value ? qs(*value) : QString());
    chipLayout_->addWidget(chip, 0, Qt::AlignVCenter);
    connect(chip, &QAbstractButton::clicked, this, [this, value] {
      // Tapping the chosen category again shows every category.
      if (value && category_ == value) {
        chooseCategory(std::nullopt);
      } else {
        chooseCategory(value);
      }
    });
    return chip;
  };
  add(qs(context_.tr("All")), !category_.has_value(), std::nullopt);
  for (const std::string& c : chipCategories_) add(qs(c), category_ == c, c);
  chipLayout_->addStretch(1);
  // Tab goes through the chips in the order they stand, right after the search field above
  // them and before the grid: chips made anew would otherwise come last, after the cart.
  QWidget* previous = search_;
  for (QAbstractButton* chip : chips()) {
    QWidget::setTabOrder(previous, chip);
    previous = chip;
  }
  if (hadFocus && focusedIndex >= 0) {
    const auto fresh = chips();
    if (focusedIndex < static_cast<int>(fresh.size())) fresh[static_cast<size_t>(focusedIndex)]->setFocus();
  }
}

void ProductPanel::rebuildNotice(bool catalogueEmpty) {
  noticeTitle_->setText(catalogueEmpty ? qs(context_.tr("No products yet"))
                                       : qs(context_.tr("No matching products")));
  noticeText_->setText(
      catalogueEmpty
          ? qs(context_.tr("Add products in the Products tab, import a spreadsheet, or start with examples."))
          : qs(context_.tr("Try another name, SKU or barcode.")));
  examples_->setVisible(catalogueEmpty);
}

void ProductPanel::chooseCategory(std::optional<std::string> category) {
  category_ = std::move(category);
  rebuild();
}

void ProductPanel::tapRow(const QModelIndex& index) {
  if (!index.isValid()) return;
  const std::string id = index.data(ProductGridModel::IdRole).toString().toStdString();
  // The row names its product by id; the catalogue may have changed since the grid was drawn.
  auto product = context_.state.data().products.find(id);
  if (!product || !product->active) return;
  // One more past the limits is refused with the line editor's message; the focus still goes
  // back to the search field.
  runWithErrorDisplay(this, context_.state.translator(), context_.log,
                      [&] { context_.state.addToCart(product); });
  if (onTileAdded) onTileAdded();
}

void ProductPanel::submitSearch() {
  const std::string text = search_->text().toStdString();
  // A product found whose line cannot take one more (past the limits) shows the line editor's
  // message; the code stays, selected, as when nothing matches.
  const std::optional<SubmitResult> outcome =
      runWithErrorDisplay(this, context_.state.translator(), context_.log,
                          [&] { return submitSearchText(context_.state, text); });
  if (outcome == SubmitResult::blank) return;
  if (!outcome) {
    search_->selectAll();
  } else if (outcome == SubmitResult::added) {
    search_->clear();
  } else if (outcome == SubmitResult::noMatch) {
    showMessage(this,
                qs(context_.tr("No product matches \"{t}\".", {{"t", std::string(trimText(text))}})),
                true);
    // The text stays for the cashier to see, selected, so that the next scan replaces it
    // instead of being appended to it.
    search_->selectAll();
  }
  // The grid follows at the next turn of the event loop, with every other rebuild this caused,
  // so that the cart shows the scanned line first.
  scheduleRebuild();
  search_->setFocus(Qt::OtherFocusReason);
  if (onSubmitted) onSubmitted();
}

void ProductPanel::refreshIcons() {
  const Theme& theme = currentTheme(this);
  const QColor muted = theme.scheme.onSurfaceVariant;
  scanner_->setIcon(makeIcon(IconKind::scanner, muted, 24, {1.0, 2.0}));
  clear_->setIcon(makeIcon(IconKind::close, muted, 24, {1.0, 2.0}));
  noticeIcon_->setPixmap(makeIcon(IconKind::catalogue, muted, 48, {1.0, 2.0}).pixmap(48, 48));
  examples_->setIcon(makeIcon(IconKind::sparkle, theme.scheme.primary, 18, {1.0, 2.0}));
}

void ProductPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    refreshIcons();
  }
}

}  // namespace varnel
