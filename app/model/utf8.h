// A code point written as UTF-8, for the readers of stored documents and of imported files.
#pragma once

#include <string>

namespace varnel {

// Appends the UTF-8 form of one code point; surrogates and values above U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace varnel
