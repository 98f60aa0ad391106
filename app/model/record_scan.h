// Reads the two largest kinds of document, a day's sales and a month's stock moves, straight from
// their text in one pass, without building a parsed tree first.
//
// This is a shortcut for documents of the shape the app writes, not a JSON reader of its own: it
// takes plain JSON (blanks anywhere, keys in any order, keys it does not know, null for any field,
// escapes in strings) but gives up on anything out of the ordinary, such as a number where a text
// belongs, an escaped UTF-16 surrogate out of its pair or a number it could not read exactly. A
// document it gives up on is read by the general road, and whatever it does accept reads to the
// very records that road gives.
#pragma once

#include <string_view>
#include <vector>

#include "model/records.h"

namespace varnel {

// Appends the sales of a document whose root is an array of sales and returns true; returns false,
// with `into` as it was, when the text is not one that this reader takes.
bool scanSaleList(std::string_view text, std::vector<Sale>& into);

// The same for a document of stock moves.
bool scanMoveList(std::string_view text, std::vector<StockMove>& into);

}  // namespace varnel
