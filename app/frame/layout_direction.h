// Margins given as start and end rather than left and right. Qt's box layouts mirror the order
// of their items in a right-to-left layout but keep their margins where they were set, so a
// margin that differs between the two sides is mirrored here, now and whenever the widget's
// layout direction changes.
#pragma once

#include <QMargins>

class QLayout;
class QWidget;

namespace varnel {

// `margins` holds start, top, end and bottom in its left, top, right and bottom. `layout`
// belongs to `owner` (or to a widget under it whose direction follows the owner's).
void setStartEndMargins(QWidget* owner, QLayout* layout, const QMargins& margins);

}  // namespace varnel
