// The sheet shown right after a sale or refund was recorded: the change to hand back, the
// receipt exactly as it prints, and saving the receipt as a PDF or printing it. The till opens it
// after a sale, the sales history after a refund, so it lives with the receipt.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "frame/overlay.h"
#include "frame/ui_context.h"
#include "receipt/receipt_rows.h"

namespace varnel {

// Opens the sheet over `screen` for the stored sale (or refund) with the store settings of this
// moment. `closed` runs once the sheet has gone, however it was closed. The sheet changes no data.
//
// With `typedAway`, a key that types text while the sheet is open (the next customer's first
// scan, or a search typed by hand) closes the sheet as its closing button does; `closed` runs,
// then `typedAway` with the key's text, so that the caller's field takes it and the keys after
// it. Without it such keys do nothing.
void showSaleCompleteDialog(UiContext& context, QWidget* screen, const Sale& sale,
                            std::function<void()> closed = {},
                            std::function<void(const QString&)> typedAway = {});

// The sheet's content (the change line and the receipt card), for the sheet and for tests.
QWidget* makeSaleCompleteBody(UiContext& context, const ReceiptData& receipt, QWidget* parent = nullptr);

}  // namespace varnel
