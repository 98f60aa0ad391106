// The drawn icons of the Sales tab, on a 24 x 24 grid in one colour: the search lens and the undo
// arrow of a refund (the receipt's own buttons take the receipt's icons). The undo arrow points
// back, so it is mirrored in a right-to-left layout by the caller (`mirrored`).
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace varnel {

enum class SalesIcon { search, undo };

void paintSalesIcon(QPainter& painter, SalesIcon kind, const QColor& color, const QRectF& target,
                    bool mirrored = false);
QIcon salesIcon(SalesIcon kind, const QColor& color, int size = 24, bool mirrored = false);

}  // namespace varnel
