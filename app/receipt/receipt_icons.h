// The icons of the receipt's buttons and the payment sheet, drawn as paths on a 24 x 24 grid in
// the button's text colour, so they follow the theme and stay sharp at any pixel ratio.
#pragma once

#include <QColor>
#include <QIcon>

namespace varnel {

enum class ReceiptIcon {
  pdfFile,      // a page with a folded corner and "PDF" band
  printer,      // a printer with a sheet
  cart,         // a shopping cart
  check,        // a check mark
  checkCircle,  // a filled circle with a check mark
  close,        // an x
};

QIcon receiptIcon(ReceiptIcon kind, const QColor& color, int size = 20);

}  // namespace varnel
