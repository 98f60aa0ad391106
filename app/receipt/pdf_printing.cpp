/*
 * Turns finished PDF bytes into a print job. `printPdf` has a printer chosen, by the chooser if
 * one is set and otherwise by Qt's print dialog; once accepted, `printPdfPages` renders each page
 * to an image and paints it over paper of the page's size. Failures there are thrown, and
 * `printPdf` passes them on in the outcome given to `done`.
 */
#include "receipt/pdf_printing.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace varnel {

namespace {

// Enough for the receipt picture (about 310 pixels per inch on the paper) with room to spare;
// a printer's own resolution above this would only make a tall receipt's image huge.
constexpr double kMaxRenderDpi = 400;

// ExactMatch keeps the receipt's own size; a fuzzy match could swap in a standard paper of nearly
// the same size.
QPageSize pageSizeInPoints(const QSizeF& points) {
  return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

}  // namespace

void printPdfPages(QPrinter& printer, const std::string& pdfBytes) {
  QByteArray data(pdfBytes.data(), static_cast<qsizetype>(pdfBytes.size()));
  // The buffer does not own `data`, and the document reads through the buffer, so the three are
  // declared in this order and destroyed in reverse.
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&buffer);
  // Loading from memory finishes at once; a slow start is waited for briefly.
  QElapsedTimer waited;
  waited.start();
  while (document.status() == QPdfDocument::Status::Loading && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  // Also catches a document that is still loading when the five seconds are over.
  if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
    throw std::runtime_error("The receipt's PDF could not be read for printing.");
  }

  printer.setFullPage(true);
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageSize(pageSizeInPoints(document.pagePointSize(0)));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  QPainter painter;
  // begin() starts the first page, so its size and margins are set before; later pages likewise
  // set their size before newPage().
  if (!painter.begin(&printer)) throw std::runtime_error("The printer could not be started.");
  for (int page = 0; page < document.pageCount(); ++page) {
    const QSizeF points = document.pagePointSize(page);
    if (page > 0) {
      printer.setPageSize(pageSizeInPoints(points));
      if (!printer.newPage()) throw std::runtime_error("The printer refused a page.");
    }
    // A 1200 dpi printer is rendered at 400: a page 226.8 points wide (80 mm) becomes 226.8 * 400
    // / 72 = 1260 pixels, which drawImage then stretches over the full paper width.
    const double dpi = std::min<double>(printer.resolution(), kMaxRenderDpi);
    const QSize pixels(static_cast<int>(std::ceil(points.width() * dpi / 72)),
                       static_cast<int>(std::ceil(points.height() * dpi / 72)));
    const QImage image = document.render(page, pixels);
    if (image.isNull()) throw std::runtime_error("A page of the receipt could not be rendered.");
    painter.drawImage(printer.paperRect(QPrinter::DevicePixel), image);
  }
  if (!painter.end()) throw std::runtime_error("The printer did not take the receipt.");
}

void QtPdfPrinter::printPdf(const std::string& jobName, std::string pdfBytes,
                            std::function<void(Outcome)> done) {
  // The printer and the bytes live until the dialog has answered.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(QString::fromStdString(jobName));
  printer->setFullPage(true);
  auto bytes = std::make_shared<std::string>(std::move(pdfBytes));
  // QPrinter cannot be copied but std::function needs a copyable callable, hence the shared
  // pointers.
  auto chosen = [printer, bytes, done = std::move(done)](bool accepted) {
    Outcome outcome;
    if (accepted) {
      try {
        printPdfPages(*printer, *bytes);
        outcome.printed = true;
      } catch (...) {
        outcome.error = std::current_exception();
      }
    }
    // Outside the try, so an exception from `done` is not taken for a print error. A cancel comes
    // here too, with neither `printed` nor `error` set.
    if (done) done(outcome);
  };
  if (choose_) {
    choose_(*printer, std::move(chosen));
    return;
  }
  auto* dialog = new QPrintDialog(printer.get(), parent_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog holds only a raw pointer to the printer; this capture keeps the printer alive.
  // `finished` fires on accept and on reject.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [chosen = std::move(chosen), printer](int result) { chosen(result == QDialog::Accepted); });
  dialog->open();
}

}  // namespace varnel
