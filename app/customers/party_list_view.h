// The list of customer or supplier cards: a model over copies of the rows (each with its record's
// id), a delegate that paints one elevated card per row (name, contact line, balance badge and a
// menu button), and the view that turns a click on the menu button, or the menu key on the current
// card, into a request for that record's menu.
//
// The rows are copies made when the list was last refreshed; the record behind a row is always
// looked up again by its id before anything is done with it.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

#include "customers/party_lists.h"

namespace varnel {

class PartyListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,  // the record's id (QString)
    BalanceRole,                // qlonglong, minor units
    ContactRole,                // the contact line (QString)
    BadgeTextRole,              // the badge's text, translated and filled; empty for none
    BadgeToneRole,              // int of BalanceBadge::Tone
  };

  // Makes the badge of a row from its balance (customers and suppliers differ).
  using BadgeRule = BalanceBadge (*)(int64_t balance);
  // Turns a badge into its shown text (translation and money format of the moment).
  using BadgeText = std::function<QString(const BalanceBadge&)>;

  PartyListModel(BadgeRule rule, BadgeText text, QObject* parent = nullptr);

  // Shows the rows of `all` at the positions `shown`, in that order. When they are the same
  // records in the same order as now, the view keeps its place and only repaints; otherwise the
  // model is reset.
  void setRows(PartyRows all, std::vector<uint32_t> shown);
  // Every row of `all`.
  void setRows(PartyRows all);
  int size() const { return static_cast<int>(shown_.size()); }
  const PartyRow& rowAt(int row) const { return (*all_)[shown_[static_cast<size_t>(row)]]; }
  // The row of the id, or -1.
  int rowOf(const std::string& id) const;
  // The badges' texts are made when asked for; call when the language or currency may have changed.
  void refreshTexts();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  BadgeRule rule_;
  BadgeText text_;
  PartyRows all_ = std::make_shared<const std::vector<PartyRow>>();
  std::vector<uint32_t> shown_;
};

// Where the parts of one card lie inside its item rectangle, mirrored for right to left.
struct PartyCardGeometry {
  QRect card;
  QRect text;    // name and contact line
  QRect badge;   // empty when there is no badge
  QRect menu;    // the round menu button
};

class PartyCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 72;
  static constexpr int kGap = 8;  // under each card

  using QStyledItemDelegate::QStyledItemDelegate;

  static PartyCardGeometry geometry(const QRect& item, Qt::LayoutDirection direction,
                                    const QString& badgeText, const QFont& badgeFont);
  static QFont nameFont();
  static QFont contactFont();
  static QFont badgeFont();

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PartyListView : public QListView {
  Q_OBJECT
 public:
  explicit PartyListView(QWidget* parent = nullptr);

  // The menu button of the row in viewport coordinates (empty when the row is not laid out).
  QRect menuButtonRect(const QModelIndex& index) const;

 Q_SIGNALS:
  // The menu of the row's record was asked for; `globalPos` is where it should open.
  void menuRequested(const QString& id, const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void requestMenu(const QModelIndex& index);
  QPersistentModelIndex pressedMenu_;
};

}  // namespace varnel
