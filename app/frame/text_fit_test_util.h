// The layout check for long translations: every fixed text under a widget must be shown whole,
// wrapped rather than cut. A tab's test lays its screen out in every language at the narrowest
// width and asks for the problems found here (none expected).
//
// What counts as cut:
// - a label on one line wider than its room, or a wrapped label taller than its room;
// - a push button whose label (with its padding) is wider than the button;
// - a drawn control that says so itself by setting the dynamic property "textCut" while it paints;
// - a text shown with an ellipsis that the text itself does not have.
// Texts cut on purpose (a stored value clamped to two lines, a sheet title at narrow widths) set
// the property "elidedByDesign" and are left out; so are hidden widgets and empty texts.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <string>
#include <vector>

namespace varnel::testing {

inline std::string describeWidget(const QWidget* w) {
  std::string path;
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const std::string name = p->objectName().isEmpty() ? p->metaObject()->className()
                                                       : p->objectName().toStdString();
    path = path.empty() ? name : name + "/" + path;
  }
  return path;
}

// Paints the window once (drawn controls report on their texts while painting), then lists every
// fixed text under `root` that is cut.
inline std::vector<std::string> textFitProblems(QWidget* root) {
  QApplication::processEvents();
  (void)root->window()->grab();
  std::vector<std::string> problems;
  const QChar ellipsis(0x2026);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root->window()) || w->property("elidedByDesign").toBool()) continue;
    if (w->property("textCut").toBool()) {
      problems.push_back(describeWidget(w) + ": drawn text cut");
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull()) {
        continue;
      }
      const QRect room = label->contentsRect();
      const QFontMetrics fm(label->font());
      if (label->wordWrap()) {
        const int needed = label->heightForWidth(room.width() + label->width() - room.width());
        if (needed > label->height() + 1) {
          problems.push_back(describeWidget(w) + ": \"" + text.toStdString() + "\" needs " +
                             std::to_string(needed) + " px of height, has " +
                             std::to_string(label->height()));
        }
      } else if (fm.horizontalAdvance(text) > room.width() + 1) {
        problems.push_back(describeWidget(w) + ": \"" + text.toStdString() + "\" needs " +
                           std::to_string(fm.horizontalAdvance(text)) + " px, has " +
                           std::to_string(room.width()));
      }
      continue;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      if (button->text().contains(ellipsis)) {
        problems.push_back(describeWidget(w) + ": \"" + button->text().toStdString() + "\" elided");
      }
      if (button->sizeHint().width() > button->width() + 1) {
        problems.push_back(describeWidget(w) + ": button \"" + button->text().toStdString() +
                           "\" needs " + std::to_string(button->sizeHint().width()) + " px, has " +
                           std::to_string(button->width()));
      }
    }
  }
  return problems;
}

}  // namespace varnel::testing
