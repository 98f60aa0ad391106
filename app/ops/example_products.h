// The twelve example products a new shop can add to try the till at once: drinks, dairy, bakery,
// grocery, household goods and snacks, each with an opening stock, priced for the store currency.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace varnel {

// Turns an English text into the shop's language; an empty function leaves texts as they are.
using TranslateText = std::function<std::string(const std::string&)>;

// The twelve example products in catalogue order, each a new record with a new id. Names and
// categories pass through `translate`; SKUs, units and barcodes are stored as written. Prices and
// costs are the example amounts in whole currency units × 10^currencyDecimals, rounded half away
// from zero (decimals outside 0..3 are taken as the nearest of them). Every product tracks stock,
// is active, and uses the store's tax rate and low-stock level; `stock` holds its opening stock.
std::vector<Product> buildExampleProducts(int currencyDecimals,
                                          const TranslateText& translate = {});

// True when a product of the catalogue, hidden ones included, has exactly this SKU (same
// characters, same case): such an example product is not added again.
bool catalogueHasSku(const ShopData& data, std::string_view sku);

}  // namespace varnel
