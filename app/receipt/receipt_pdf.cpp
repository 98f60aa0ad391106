#include "receipt/receipt_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "frame/error_display.h"
#include "frame/overlay.h"
#include "io/money_text.h"

namespace varnel {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
  }
}

// "2025-03-05T10:30:00+01:00": the creation date with the local zone's offset.
std::string pdfDate(LocalTime created) {
  const TimeParts p = timeParts(created);
  std::string text = std::to_string(p.year) + "-" + padTwo(p.month) + "-" + padTwo(p.day) + "T" +
                     padTwo(p.hour) + ":" + padTwo(p.minute) + ":" + padTwo(p.second);
  const auto offset = std::chrono::duration_cast<std::chrono::minutes>(
      created.time_since_epoch() - toSystem(created).time_since_epoch());
  const int64_t minutes = offset.count();
  if (std::llabs(minutes) < 24 * 60) {
    const int64_t a = std::llabs(minutes);
    text += (minutes < 0 ? "-" : "+") + padTwo(a / 60) + ":" + padTwo(a % 60);
  }
  return text;
}

// One band of the picture in whole pixels of the capture.
struct Slice {
  int top = 0;
  int bottom = 0;
};

// Cuts the framed picture (pixel rows 0..total) into bands of at most the slice height, each cut
// falling between two rows of the receipt when one lies in reach.
std::vector<Slice> sliceBands(const ReceiptLayout& layout, int ratio) {
  const int total = static_cast<int>(std::lround((layout.height() + 2 * kReceiptRenderPadding) * ratio));
  const int limit = kReceiptSliceHeight * ratio;
  std::vector<int> cuts;
  for (qreal edge : layout.rowEdges()) {
    cuts.push_back(static_cast<int>(std::lround((edge + kReceiptRenderPadding) * ratio)));
  }
  std::vector<Slice> slices;
  int top = 0;
  while (total - top > limit) {
    int cut = top + limit;
    auto it = std::upper_bound(cuts.begin(), cuts.end(), top + limit);
    if (it != cuts.begin() && *std::prev(it) > top) cut = *std::prev(it);
    slices.push_back({top, cut});
    top = cut;
  }
  slices.push_back({top, total});
  return slices;
}

// Pixel memory for the pictures, kept between receipts. Fresh memory costs a page fault per page
// on first touch, which for a receipt picture of several megabytes outweighs the drawing itself;
// a till prints receipt after receipt, so the buffers stay warm. Only a modest amount is kept:
// the rare very long receipt gives its memory back.
class PictureMemory {
 public:
  static constexpr size_t kKeptBytes = size_t{48} << 20;

  unsigned char* take(size_t bytes) {
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->size >= bytes) {
        inUse_.push_back(std::move(*it));
        free_.erase(it);
        return inUse_.back().data.get();
      }
    }
    // Not zeroed: the picture is filled white before anything reads it.
    inUse_.push_back({std::unique_ptr<unsigned char[]>(new unsigned char[bytes]), bytes});
    return inUse_.back().data.get();
  }
  // Called once the document is written and no surface refers to the memory any more.
  void releaseAll() {
    for (auto& buffer : inUse_) free_.push_back(std::move(buffer));
    inUse_.clear();
    std::sort(free_.begin(), free_.end(), [](const auto& a, const auto& b) { return a.size < b.size; });
    size_t kept = 0;
    auto it = free_.begin();
    for (; it != free_.end() && kept + it->size <= kKeptBytes; ++it) kept += it->size;
    free_.erase(it, free_.end());
  }

 private:
  struct Buffer {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
  };
  std::vector<Buffer> free_;
  std::vector<Buffer> inUse_;
};

PictureMemory& pictureMemory() {
  static PictureMemory memory;  // user-interface thread only
  return memory;
}

// Gives the buffers back when the document is done, also when writing it failed.
struct PictureMemoryScope {
  ~PictureMemoryScope() { pictureMemory().releaseAll(); }
};

}  // namespace

int receiptRenderWidth(int64_t receiptWidthMm) { return receiptWidthMm == 58 ? 230 : 310; }

double receiptPageWidthPt(int64_t receiptWidthMm) {
  return static_cast<double>(receiptWidthMm) * 72.0 / 25.4;
}

std::string receiptFileName(const ReceiptData& receipt) { return receipt.sale.number + ".pdf"; }

std::string buildReceiptPdf(const ReceiptData& receipt, const Translator& translator,
                            const ReceiptLook& look, LocalTime created) {
  const int renderWidth = receiptRenderWidth(receipt.settings.receiptWidthMm);
  const ReceiptLayout layout(buildReceiptRows(receipt, translator), look,
                             renderWidth - 2 * kReceiptRenderPadding);
  const int ratio = kReceiptCaptureRatio;
  const int pixelWidth = renderWidth * ratio;
  const double pageWidth = receiptPageWidthPt(receipt.settings.receiptWidthMm);
  const double printable = pageWidth - 2 * kReceiptPdfMarginPt;
  const double pointsPerPixel = printable / pixelWidth;

  // Pages: as many slices on one page as fit under the greatest page height.
  const std::vector<Slice> slices = sliceBands(layout, ratio);
  std::vector<std::vector<Slice>> pages(1);
  double used = 0;
  for (const Slice& slice : slices) {
    const double h = (slice.bottom - slice.top) * pointsPerPixel;
    if (!pages.back().empty() && used + h + 2 * kReceiptPdfMarginPt > kPdfMaxPagePt) {
      pages.emplace_back();
      used = 0;
    }
    pages.back().push_back(slice);
    used += h;
  }
  auto pageHeight = [&](const std::vector<Slice>& page) {
    int pixels = 0;
    for (const Slice& s : page) pixels += s.bottom - s.top;
    return printable * pixels / pixelWidth + 2 * kReceiptPdfMarginPt;
  };

  std::string bytes;
  PictureMemoryScope memoryScope;  // declared before every surface: released after them
  SurfacePtr pdf(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, pageWidth,
                                                     pageHeight(pages.front())));
  check(cairo_surface_status(pdf.get()), "PDF surface");
  const std::string title = receiptTitle(receipt, translator) + " " + receipt.sale.number;
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_AUTHOR,
                                 receipt.settings.storeName.c_str());
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, kReceiptPdfCreator);
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                 pdfDate(created).c_str());
  ContextPtr cr(cairo_create(pdf.get()));
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) cairo_pdf_surface_set_size(pdf.get(), pageWidth, pageHeight(pages[p]));
    double y = kReceiptPdfMarginPt;
    // Each page's pictures are released once the page is written. (cairo keeps its own copy of
    // a picture it still needs; the pixel memory itself stays ours until the document is done.)
    std::vector<SurfacePtr> pictures;
    for (const Slice& slice : pages[p]) {
      const int height = slice.bottom - slice.top;
      // The receipt is dark on white, so one byte a pixel carries it: the picture is painted in
      // grey straight into cairo's pixels, turned into ink coverage and laid on the page as a
      // mask of black ink. cairo then keeps and compresses a third of the data a colour picture
      // needs, with no conversion of its own.
      const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, pixelWidth);
      unsigned char* pixels = pictureMemory().take(static_cast<size_t>(stride) * height);
      SurfacePtr image(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_A8, pixelWidth,
                                                           height, stride));
      check(cairo_surface_status(image.get()), "receipt picture");
      {
        QImage target(pixels, pixelWidth, height, stride, QImage::Format_Grayscale8);
        target.setDevicePixelRatio(ratio);
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal top = static_cast<qreal>(slice.top) / ratio;
        painter.setClipRect(QRectF(0, 0, renderWidth, static_cast<qreal>(height) / ratio));
        layout.paint(painter, QPointF(kReceiptRenderPadding, kReceiptRenderPadding - top));
      }
      // White paper is no ink, black text full ink.
      const size_t count = static_cast<size_t>(stride) * height;
      for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<unsigned char>(255 - pixels[i]);
      cairo_surface_mark_dirty(image.get());
      cairo_save(cr.get());
      cairo_translate(cr.get(), kReceiptPdfMarginPt, y);
      cairo_scale(cr.get(), pointsPerPixel, pointsPerPixel);
      cairo_set_source_rgb(cr.get(), 0, 0, 0);
      cairo_mask_surface(cr.get(), image.get(), 0, 0);
      cairo_restore(cr.get());
      y += height * pointsPerPixel;
      pictures.push_back(std::move(image));
    }
    cairo_show_page(cr.get());
    check(cairo_status(cr.get()), "PDF drawing");
    pictures.clear();
  }
  cr.reset();
  cairo_surface_finish(pdf.get());
  check(cairo_surface_status(pdf.get()), "PDF writing");
  return bytes;
}

std::string buildReceiptPdf(const UiContext& context, const ReceiptData& receipt) {
  const Translator& translator = context.state.translator();
  return buildReceiptPdf(receipt, translator, receiptLookFor(translator), context.state.now());
}

void printReceipt(UiContext& context, QWidget* screen, const ReceiptData& receipt) {
  QPointer<QWidget> guard(screen);
  const auto pdf = runWithErrorDisplay(screen, context.state.translator(), context.log,
                                       [&] { return buildReceiptPdf(context, receipt); });
  if (!pdf) return;
  UiContext* ctx = &context;
  try {
    context.printing.printPdf(receiptFileName(receipt), *pdf, [ctx, guard](PrintService::Outcome outcome) {
      if (outcome.error) displayFailure(guard.data(), ctx->state.translator(), ctx->log, outcome.error);
    });
  } catch (...) {
    displayFailure(guard.data(), context.state.translator(), context.log, std::current_exception());
  }
}

void saveReceiptPdf(UiContext& context, QWidget* screen, const ReceiptData& receipt) {
  QPointer<QWidget> guard(screen);
  auto pdf = runWithErrorDisplay(screen, context.state.translator(), context.log,
                                 [&] { return buildReceiptPdf(context, receipt); });
  if (!pdf) return;
  UiContext* ctx = &context;
  try {
    context.files.saveFile(receiptFileName(receipt), std::move(*pdf), [ctx, guard](SaveFileOutcome outcome) {
      if (outcome.error) {
        displayFailure(guard.data(), ctx->state.translator(), ctx->log, outcome.error);
      } else if (outcome.savedPath && guard) {
        showMessage(guard.data(), ctx->qtr("Receipt saved."));
      }
    });
  } catch (...) {
    displayFailure(guard.data(), context.state.translator(), context.log, std::current_exception());
  }
}

}  // namespace varnel
