/*
 * Turns a picked file into a parsed table or an error message, and a finished import into the
 * texts shown for it. A size check can refuse the file up front. Loading then reads the bytes,
 * closes the file and hands them to the parser; a failure comes back in the result's error, with
 * no table. A flag there separates the program's own message, which still needs translating, from
 * parser messages kept as they are.
 */
#include "products/import_steps.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>

#include "io/import_error.h"

namespace varnel {

std::optional<std::string> refuseImportBySize(uint64_t size) {
  if (size > kImportMaxBytes) return std::string(kImportTooLarge);
  return std::nullopt;
}

ImportLoad loadImportTable(const std::string& path, const std::string& name) {
  ImportLoad out;
  std::string bytes;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
      out.error = std::string(kImportFileGone);
      out.translateError = true;
      return out;
    }
    // One byte past the limit is enough to know the file is too large.
    const size_t cap = static_cast<size_t>(kImportMaxBytes) + 1;
    bytes.resize(cap);
    size_t got = 0;
    // fread may deliver less than asked, so reading goes on until the buffer is full or a call
    // gives 0. Zero means either end of file or an error, which ferror tells apart afterwards.
    while (got < cap) {
      const size_t n = std::fread(bytes.data() + got, 1, cap - got, file.get());
      if (n == 0) break;
      got += n;
    }
    if (std::ferror(file.get())) {
      out.error = std::string(kImportFileGone);
      out.translateError = true;
      return out;
    }
    bytes.resize(got);
  }
  try {
    out.table = parseImportFile(bytes, name);
  } catch (const ImportError& e) {
    out.error = e.message();
  } catch (const std::bad_alloc&) {
    out.error = "The file is too large to import.";
  } catch (const std::exception& e) {
    // Readers raise only ImportError; anything else is still a file that could not be imported.
    out.error = e.what();
  }
  return out;
}

ImportResultText importResultText(const ImportResult& result, const Translator& translator) {
  ImportResultText out;
  out.summary = translator.translate("{added} added, {updated} updated.",
                                     {{"added", result.added}, {"updated", result.updated}});
  // With 25 problems, 20 are listed and `more` counts the other 5; with 20 or fewer, `more` stays
  // empty.
  const size_t shown = std::min(result.problems.size(), static_cast<size_t>(kImportProblemsShown));
  for (size_t i = 0; i < shown; ++i) {
    const ImportProblem& problem = result.problems[i];
    out.problems.push_back("\u2022 " + translator.translate(problem.message, problem.values));
  }
  if (result.problems.size() > shown) {
    out.more = translator.translate("\u2026and {n} more",
                                    {{"n", static_cast<int64_t>(result.problems.size() - shown)}});
  }
  out.columns = translator.translate(
      "Columns recognised: name, price, cost, barcode, SKU, category, stock, tax, unit, low stock, active.");
  return out;
}

}  // namespace varnel
