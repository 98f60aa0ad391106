// Printing a receipt's finished PDF bytes on a printer the user picks in the platform's print
// dialog: the same bytes that are saved are printed.
#pragma once

#include "frame/ui_context.h"

class QWidget;

namespace varnel {

class QtPdfPrinter : public PrintService {
 public:
  explicit QtPdfPrinter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void printPdf(const std::string& jobName, std::string pdfBytes,
                std::function<void(Outcome)> done) override;

 private:
  QWidget* parent_ = nullptr;
};

}  // namespace varnel
