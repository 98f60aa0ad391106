// Text and command-line helpers of the Windows program.
#pragma once

#include <string>
#include <vector>

namespace varnel::runner {

// The longest text that toUtf8 converts, in UTF-16 units; the rest is cut.
inline constexpr int kMaxConvertedUnits = 32767;

// A UTF-16 text (or none) as UTF-8. None, an empty text and a text that cannot be converted (an
// unpaired surrogate) give an empty text.
std::string toUtf8(const wchar_t* text);

// The program's arguments without the program name, split by Windows' rules, as UTF-8 texts;
// an empty list when the command line cannot be split.
std::vector<std::string> commandLineArguments(const wchar_t* commandLine);
std::vector<std::string> commandLineArguments();

}  // namespace varnel::runner
