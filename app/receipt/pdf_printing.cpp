#include "receipt/pdf_printing.h"

#include <stdexcept>

namespace varnel {

void QtPdfPrinter::printPdf(const std::string& jobName, std::string pdfBytes,
                            std::function<void(Outcome)> done) {
  Outcome outcome;
  outcome.error = std::make_exception_ptr(std::runtime_error("Printing is not available."));
  done(std::move(outcome));
}

}  // namespace varnel
