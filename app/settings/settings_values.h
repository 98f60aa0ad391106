// What the settings screen shows and reads, without a window: the rows' subtitles, the numbers
// typed into its sheets, the proposed backup file name and whether a change of the currency's
// decimals needs a question first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/translation.h"
#include "model/local_time.h"
#include "model/records.h"

namespace varnel {

// Shown when the low-stock level does not read as a number of 0 or more.
inline constexpr std::string_view kEnterNumberText = trKey("Enter a number.");

// A decimal number as typed into a settings sheet: blanks around it ignored, "." the decimal
// mark; a text with a comma does not read ("1,000" may mean 1 or 1000); none for anything else,
// and for what is not finite.
std::optional<double> readSettingsNumber(std::string_view text);

// The store tax rate typed into its sheet: every "%" removed, the rest read as a number from 0 to
// 100 inclusive; none otherwise.
std::optional<double> readTaxRateText(std::string_view text);
// The low-stock level typed into its sheet: a number of 0 or more; none otherwise.
std::optional<double> readLowStockText(std::string_view text);

// The address on one line: every line break (CR, LF or CR LF) shown as ", ".
std::string addressOnOneLine(std::string_view address);

// The file name proposed for a backup made at `now`: varnel-backup-YYYY-MM-DD.json.
std::string backupFileName(LocalTime now);

// True when anything stored holds an amount of money that a currency with other decimals would
// read differently: a product, a customer's or supplier's balance, a sale (of any day on record),
// a shift, a held sale.
bool moneyIsStored(const ShopData& data, bool anySalesDay);

}  // namespace varnel
