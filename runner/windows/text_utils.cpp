/*
 * Converts UTF-16 text to UTF-8 and splits a Windows command line into UTF-8 arguments. Each
 * argument goes through the same conversion, so one that cannot be converted stays in the list as
 * an empty text and the later ones keep their positions.
 */
#include "text_utils.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace varnel::runner {

std::string toUtf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // The count excludes the terminating null, so the result carries none either.
  const int units = static_cast<int>(wcsnlen(text, kMaxConvertedUnits));
  // Invalid characters are refused, so an unpaired surrogate gives 0 here, like an empty text.
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  if (length == 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, utf8.data(),
                                            length, nullptr, nullptr);
  if (converted == 0) return {};
  return utf8;
}

std::vector<std::string> commandLineArguments(const wchar_t* commandLine) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> result;
  // The first is the program itself.
  for (int i = 1; i < count; ++i) result.push_back(toUtf8(arguments[i]));
  // The pointers and the texts share one block, so a single call frees them.
  LocalFree(arguments);
  return result;
}

std::vector<std::string> commandLineArguments() { return commandLineArguments(GetCommandLineW()); }

}  // namespace varnel::runner
