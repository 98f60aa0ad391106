// A receipt leaves the screen as a PDF as wide as the receipt paper, holding the picture of the
// receipt view; the same bytes are saved and printed.
//
// The picture is the view rendered at 230 logical pixels for 58 mm paper (310 for 80 mm), 8 of
// them margin on each side, at a pixel ratio of 3 (690 or 930 pixels wide). The page is exactly
// the paper's width with 2 mm margins; the picture fills the width between them and the page is as
// tall as the picture needs. A receipt is never cut: a tall one is rendered in slices of at most
// 6000 logical pixels stacked on the page, and one taller than a PDF page may be (14,400 points)
// goes on as many pages as it needs, broken between rows.
#pragma once

#include <QWidget>
#include <string>

#include "frame/ui_context.h"
#include "model/local_time.h"
#include "receipt/receipt_rows.h"
#include "receipt/receipt_view.h"

namespace varnel {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double kReceiptPdfMarginPt = 2 * kPointsPerMm;
inline constexpr double kPdfMaxPagePt = 14400;
inline constexpr int kReceiptRenderPadding = 8;
inline constexpr int kReceiptCaptureRatio = 3;
inline constexpr int kReceiptSliceHeight = 6000;
inline constexpr const char* kReceiptPdfCreator = "Varnel by Halvorn";

// 230 logical pixels for 58 mm paper, 310 otherwise.
int receiptRenderWidth(int64_t receiptWidthMm);
// The paper's width in points.
double receiptPageWidthPt(int64_t receiptWidthMm);

// The PDF document of the receipt: author the store name, title the receipt's title and the sale's
// number, creator "Varnel by Halvorn", created at `created`. Throws std::runtime_error when the PDF
// cannot be written.
std::string buildReceiptPdf(const ReceiptData& receipt, const Translator& translator,
                            const ReceiptLook& look, LocalTime created);
// The same in the app's language, fonts and clock.
std::string buildReceiptPdf(const UiContext& context, const ReceiptData& receipt);

// "S-000042.pdf": the proposed file name and the print job's name.
std::string receiptFileName(const ReceiptData& receipt);

// Builds the PDF once and hands it to the print service. Failures (building, the printer) show
// "Something went wrong: {e}" over `screen` and go to the debug log; a cancelled print dialog
// shows nothing.
void printReceipt(UiContext& context, QWidget* screen, const ReceiptData& receipt);

// Builds the PDF and offers it in the save dialog, which writes it atomically. "Receipt saved."
// only once the bytes are on disk; a dismissed dialog shows nothing; failures as for printing.
void saveReceiptPdf(UiContext& context, QWidget* screen, const ReceiptData& receipt);

}  // namespace varnel
