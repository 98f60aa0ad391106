// The products screen's file tasks: importing a spreadsheet and exporting "products.csv".
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <optional>

#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "io/import_error.h"
#include "io/save_text.h"
#include "products/import_steps.h"
#include "products/product_sheets.h"
#include "products/products_csv.h"

namespace varnel {

namespace {

// Carries products between the shop's data and files on disk. An import goes from the file picker
// through a size check to a worker thread that loads the table; finishImport then applies it on
// the UI thread and shows a summary sheet. An export builds the CSV text first and hands it to the
// save dialog. Both answer through callbacks, so the screen is held in a QPointer and checked
// before messages are shown on it. The busy callback is switched on just before the worker is set
// up and off first thing in finishImport.
QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  return label;
}

void showImportResult(UiContext& context, QWidget* screen, const ImportResult& result) {
  const ImportResultText text = importResultText(result, context.state.translator());
  SheetSpec spec;
  spec.title = qs(context.tr("Import finished"));
  spec.maxWidth = 460;
  // The lambda holds its own copy of the texts, so building the body does not depend on this
  // function's locals or on the import result.
  spec.body = [text](const SheetContext&) -> QWidget* {
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("importResult"));
    const Theme& theme = currentTheme(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* summary = plainLabel(qs(text.summary), body);
    summary->setObjectName(QStringLiteral("importSummary"));
    summary->setFont(themeFont(theme, theme.type.bodyLarge, 700));
    column->addWidget(summary);
    column->addSpacing(8);
    for (const std::string& problem : text.problems) {
      QLabel* line = plainLabel(qs(problem), body);
      line->setObjectName(QStringLiteral("importProblem"));
      column->addWidget(line);
    }
    // The closing line for further problems is optional and gets a label only when there is such a
    // text.
    if (text.more) {
      QLabel* more = plainLabel(qs(*text.more), body);
      more->setObjectName(QStringLiteral("importMore"));
      column->addWidget(more);
    }
    column->addSpacing(12);
    QLabel* columns = plainLabel(qs(text.columns), body);
    columns->setObjectName(QStringLiteral("importColumns"));
    column->addWidget(columns);
    return body;
  };
  showAdaptiveSheet(screen, std::move(spec));
}

void finishImport(UiContext& context, QPointer<QWidget> screen, const std::function<void(bool)>& busy,
                  const ImportLoad& load) {
  // Comes before every early return, so a failed load, a refused table and a finished import all
  // end the busy state.
  if (busy) busy(false);
  // No table means loading failed. The error is either a text to look up in the translation or one
  // that is shown as it stands, and translateError tells which.
  if (!load.table) {
    if (screen) {
      showMessage(screen, load.translateError ? qs(context.tr(load.error)) : qs(load.error), true);
    }
    return;
  }
  // Declared outside the try block because the result is still needed after it.
  std::optional<ActionResult<ImportResult>> applied;
  try {
    applied = context.state.applyImport(*load.table);
  } catch (const ImportError& e) {
    // Nothing was stored.
    if (screen) showMessage(screen, qs(e.message()), true);
    return;
  } catch (...) {
    displayFailure(screen, context.state.translator(), context.log, std::current_exception());
    return;
  }
  // The import has been applied by now; a screen that is gone only means that nobody is shown the
  // result.
  if (!screen) return;
  showImportResult(context, screen, applied->value);
  reportUnsaved(context, screen, applied->save);
}

}  // namespace

// The context is captured by reference and must outlive both the dialog and the worker.
void importProductsFromFile(UiContext& context, QWidget* screen, std::function<void(bool)> busy) {
  QPointer<QWidget> guard(screen);
  context.files.pickFile(
      context.tr("Import products"), {"csv", "tsv", "txt", "xlsx"},
      [&context, guard, busy](std::optional<ChosenFile> file) {
        // No file was chosen, or the screen went away while the dialog was open.
        if (!file || !guard) return;
        // Refused by the size the dialog reports, before a byte is read.
        if (std::optional<std::string> refused = refuseImportBySize(file->size)) {
          showMessage(guard, qs(*refused), true);
          return;
        }
        if (busy) busy(true);
        // Reading and parsing touch no app data, so they run on a worker thread and the window
        // keeps painting; the result is applied back on this thread. The window outlives the
        // screen, so an import the user left the tab during is still applied.
        auto load = std::make_shared<ImportLoad>();
        // The worker gets copies of the path and name and shares only the load object. That object
        // is read after the finished signal, so the two threads never use it at once and no lock
        // is needed.
        QThread* worker = QThread::create([load, path = file->path, name = file->name] {
          *load = loadImportTable(path, name);
        });
        QObject* receiver = guard->window();
        // With the window as receiver the lambda runs on the window's thread, not the worker's,
        // and Qt drops the connection if the window is destroyed first.
        QObject::connect(worker, &QThread::finished, receiver, [&context, guard, busy, load] {
          finishImport(context, guard, busy, *load);
        });
        // The thread object has no parent, so it has to delete itself once it has finished.
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
      });
}

// The text is built before the dialog opens, so the file holds the products as they were at that
// moment. The catch handles what is thrown here, while a failed write arrives as result.error in
// the callback.
void exportProductsCsv(UiContext& context, QWidget* screen) {
  QPointer<QWidget> guard(screen);
  try {
    const ShopData& data = context.state.data();
    const std::string text = buildProductsCsv(data.products, data.settings.currency);
    // The dialog writes the file atomically: a failed write leaves an existing file whole.
    saveTextAs(context.files, kProductsCsvName, text, [&context, guard](SaveTextResult result) {
      if (!guard) return;
      if (result.error) {
        displayFailure(guard, context.state.translator(), context.log, result.error);
        return;
      }
      // With neither an error nor a saved file there is nothing to report, so no message appears.
      if (result.saved) showMessage(guard, qs(context.tr("Products exported.")));
    });
  } catch (...) {
    displayFailure(guard, context.state.translator(), context.log, std::current_exception());
  }
}

}  // namespace varnel
