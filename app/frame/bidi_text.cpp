/*
 * Adds direction marks around a text so that it reads as one unit; both UTF-8 overloads convert
 * and pass on to the QString one, which makes the decision.
 */
#include "frame/bidi_text.h"

#include <QWidget>

namespace varnel {

QString isolatedRun(const QString& text, Qt::LayoutDirection direction) {
  if (text.isEmpty()) return text;
  if (direction == Qt::RightToLeft) return QChar(0x200F) + (QChar(0x2068) + text + QChar(0x2069));
  if (!text.isRightToLeft()) return text;
  return QChar(0x2068) + text + QChar(0x2069);
}

QString isolatedRun(std::string_view text, Qt::LayoutDirection direction) {
  return isolatedRun(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), direction);
}

QString isolatedRun(std::string_view text, const QWidget* widget) {
  // No widget counts as left to right.
  return isolatedRun(text, widget ? widget->layoutDirection() : Qt::LeftToRight);
}

}  // namespace varnel
