// Names and codes as the shop typed them, drawn inside the app's own texts: a product's,
// customer's or supplier's name, a SKU, a barcode, a phone number.
//
// A bare run takes its neutral characters (a dash, a comma, brackets) from the paragraph around
// it: in a right-to-left layout "-Minus name" shows as "Minus name-" and "Olive oil," as
// ",Olive oil". Wrapped in a first-strong isolate (U+2068 ... U+2069) the run reads in the
// direction of its own first letter, as one unit placed where the layout puts it. Every list,
// tile, sheet title and message of the app that draws such a text passes it through here.
#pragma once

#include <QString>
#include <Qt>
#include <string_view>

class QWidget;

namespace varnel {

// The text as one isolated run where that changes how it reads: in a right-to-left layout, and
// for a right-to-left text (an Arabic name) in a left-to-right one. A left-to-right text in a
// left-to-right layout, and an empty text, are given back unchanged.
//
// In a right-to-left layout the run is led by a right-to-left mark (U+200F): a label takes the
// direction of its text from the first letter outside any isolate, and without one it would set a
// lone name left to right, at the end side of the layout.
QString isolatedRun(const QString& text, Qt::LayoutDirection direction);
QString isolatedRun(std::string_view text, Qt::LayoutDirection direction);

// The same in the layout direction of `widget`.
QString isolatedRun(std::string_view text, const QWidget* widget);

}  // namespace varnel
