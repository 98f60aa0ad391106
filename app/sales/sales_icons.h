// The few drawn icons of the Sales tab, on a 24 x 24 grid in one colour: the search lens, the undo
// arrow of a refund, a PDF file and a printer. The undo arrow points back, so it is mirrored in a
// right-to-left layout by the caller (`mirrored`).
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace varnel {

enum class SalesIcon { search, undo, pdfFile, printer };

void paintSalesIcon(QPainter& painter, SalesIcon kind, const QColor& color, const QRectF& target,
                    bool mirrored = false);
QIcon salesIcon(SalesIcon kind, const QColor& color, int size = 24, bool mirrored = false);

}  // namespace varnel
