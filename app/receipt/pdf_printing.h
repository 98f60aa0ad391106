// Printing a receipt's finished PDF bytes on a printer the user picks in the platform's print
// dialog: the same bytes that are saved are printed. Each page of the PDF goes on paper of its
// own size (the receipt paper's width, as tall as the receipt) with no margins.
#pragma once

#include <functional>
#include <string>

#include "frame/ui_context.h"

class QPrinter;
class QWidget;

namespace varnel {

// Prints every page of the PDF on the printer as it is set up (printer name, copies), each page
// at its own size in points with no margins. Throws std::runtime_error when the PDF cannot be
// read or the printer refuses.
void printPdfPages(QPrinter& printer, const std::string& pdfBytes);

class QtPdfPrinter : public PrintService {
 public:
  // Asks for the printer: true to print, false when the user cancelled. The app shows the
  // platform's print dialog; tests pick a printer themselves.
  using ChoosePrinter = std::function<void(QPrinter& printer, std::function<void(bool)> chosen)>;

  explicit QtPdfPrinter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  // Replaces the print dialog (an empty function puts the dialog back).
  void setPrinterChooser(ChoosePrinter choose) { choose_ = std::move(choose); }

  void printPdf(const std::string& jobName, std::string pdfBytes,
                std::function<void(Outcome)> done) override;

 private:
  QWidget* parent_ = nullptr;
  ChoosePrinter choose_;
};

}  // namespace varnel
