/*
 * Checks the content of receipts as plain text, without drawing. Most tests start from
 * coffeeReceipt, change the fields under test, build the rows and flatten them with rowTexts, then
 * compare the whole list or look for single entries. Whole lists pin the order and the absence of
 * rows, while single lookups pin wording and amounts. Payment lines and unit prices are also
 * tested directly through their own functions.
 */
#include "receipt/receipt_rows.h"

#include <gtest/gtest.h>

#include "frame/frame_test_util.h"
#include "receipt/receipt_test_util.h"

namespace varnel {
namespace {

using testing::coffeeReceipt;
using testing::receiptLine;
using Kind = ReceiptRow::Kind;
using Style = ReceiptTextStyle;

const Translator kEnglish;

// The rows as "label | value" texts, with spaces and dividers named, for whole-receipt checks.
std::vector<std::string> rowTexts(const std::vector<ReceiptRow>& rows) {
  std::vector<std::string> out;
  for (const ReceiptRow& row : rows) {
    // A space shows its height, so a changed gap fails the whole-list checks. Text styles and the
    // divider's height are not shown and need checks of their own.
    switch (row.kind) {
      case Kind::space: out.push_back("<space " + std::to_string(row.height) + ">"); break;
      case Kind::divider: out.push_back("<divider>"); break;
      case Kind::centred: out.push_back("<centre> " + row.label); break;
      case Kind::start: out.push_back(row.label); break;
      case Kind::pair: out.push_back(row.label + " | " + row.value); break;
    }
  }
  return out;
}

TEST(ReceiptRows, GivesEveryRowOfASaleInOrder) {
  // coffeeReceipt sets neither currency nor footer, so the dollar format and the thank-you message
  // come from the defaults in Settings.
  const auto rows = buildReceiptRows(coffeeReceipt(), kEnglish);
  // The amounts follow from one line: 0.5 * 2400 = 1200 gross, less 120 discount, plus 108 tax,
  // makes 1188. The cash row shows 1188 + 812 change = 2000.
  EXPECT_EQ(rowTexts(rows), (std::vector<std::string>{
                                "<centre> Corner Shop", "<centre> 1 Main Street", "<centre> 555-0100",
                                "<centre> Tax ID: 12-345", "<space 10>", "<centre> TAX INVOICE",
                                "S-000042 | 3 Mar 2025, 14:05", "Cashier | Ana", "<divider>",
                                "Coffee beans", "   0.5 \u00D7 $24.00/kg | $12.00",
                                "   Discount | -$1.20", "<divider>", "Subtotal | $12.00",
                                "Discounts | -$1.20", "Tax | $1.08", "TOTAL | $11.88", "<space 6>",
                                "Cash | $20.00", "Change | $8.12", "<space 12>",
                                "<centre> Thank you for shopping with us!"}));
  // The indexes count the rows listed above, so adding or removing a row there shifts the ones
  // after it.
  EXPECT_EQ(rows[0].style, Style::largeBold);
  EXPECT_EQ(rows[5].style, Style::bold);
  EXPECT_EQ(rows[16].style, Style::largeBold);  // TOTAL
  EXPECT_EQ(rows[19].style, Style::bold);       // Change
  EXPECT_EQ(rows[18].style, Style::base);
}

TEST(ReceiptRows, OptionalRowsFollowWhatTheSaleAndStoreHold) {
  ReceiptData r = coffeeReceipt();
  r.settings.address.clear();
  r.settings.phone.clear();
  // Clearing the tax ID removes its row and also turns the title from "TAX INVOICE" into
  // "RECEIPT".
  r.settings.taxId.clear();
  r.settings.receiptFooter.clear();
  // The name row stays although the name is empty, which is why the list below starts with
  // "<centre> ".
  r.settings.storeName.clear();
  r.sale.cashier.clear();
  r.sale.customerName = "Bea Lane";
  // 2 * 150 = 300 with no discount and no tax, so the discount and tax rows must be missing and
  // the subtotal equals the total.
  r.sale.lines = {receiptLine("Tea", 2, 150)};
  r.sale.payments = {{PayMethod::card, 300}};
  r.sale.change = 0;
  EXPECT_EQ(rowTexts(buildReceiptRows(r, kEnglish)),
            (std::vector<std::string>{"<centre> ", "<space 10>", "<centre> RECEIPT",
                                      "S-000042 | 3 Mar 2025, 14:05", "Customer | Bea Lane",
                                      "<divider>", "Tea", "   2 \u00D7 $1.50 | $3.00", "<divider>",
                                      "Subtotal | $3.00", "TOTAL | $3.00", "<space 6>",
                                      "Card | $3.00"}));
}

TEST(ReceiptRows, TaxRowWording) {
  struct Case {
    TaxMode mode;
    int64_t tax;
    const char* expected;  // nullptr: no tax row
  } cases[] = {{TaxMode::exclusive, 0, nullptr},
               {TaxMode::inclusive, 0, nullptr},
               {TaxMode::exclusive, 50, "Tax | $0.50"},
               {TaxMode::inclusive, 50, "Tax included | $0.50"}};
  for (const Case& c : cases) {
    ReceiptData r = coffeeReceipt();
    r.sale.taxMode = c.mode;
    // receiptLine adds the tax to the line's total in either mode (500 + 50 = 550). Only the tax
    // row is checked here, not the sums.
    r.sale.lines = {receiptLine("Tea", 1, 500, "pc", 0, c.tax)};
    const auto texts = rowTexts(buildReceiptRows(r, kEnglish));
    const bool hasTax = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      // rfind with position 0 tests for a prefix. Both wordings are looked for in each case, so a
      // row with the wrong one is still noticed when none is expected.
      return t.rfind("Tax |", 0) == 0 || t.rfind("Tax included", 0) == 0;
    });
    EXPECT_EQ(hasTax, c.expected != nullptr) << c.tax;
    if (c.expected) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.expected), texts.end());
    }
  }
}

TEST(ReceiptRows, RefundWording) {
  ReceiptData r = coffeeReceipt();
  r.sale.kind = SaleKind::refund;
  r.sale.number = "R-000003";
  // With the 812 of the coffee sale left in, the cash line would read 1512 and a change row would
  // appear.
  r.sale.change = 0;
  // 700 + 488 = 1188, the refunded total. Refund payments are positive amounts here, just as in a
  // sale, and only the cash label changes its wording.
  r.sale.payments = {{PayMethod::cash, 700}, {PayMethod::credit, 488}};
  EXPECT_EQ(receiptTitle(r, kEnglish), "REFUND");  // even with a tax ID
  const auto texts = rowTexts(buildReceiptRows(r, kEnglish));
  for (const char* expected : {"<centre> REFUND", "REFUNDED | $11.88", "Cash refunded | $7.00",
                               "Customer account | $4.88"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
}

TEST(ReceiptPaymentLines, ShowTheCashHandedOver) {
  struct Case {
    const char* name;
    std::vector<Payment> stored;
    int64_t change;
    std::vector<ReceiptPaymentLine> expected;
  } cases[] = {
      // Card 5.00 and cash 10.00 on 12.00: stored cash first at 7.00, change 3.00.
      {"split", {{PayMethod::cash, 700}, {PayMethod::card, 500}}, 300,
       {{"Cash", 1000}, {"Card", 500}}},
      // Only the last cash payment carries the change back.
      {"two cash", {{PayMethod::cash, 200}, {PayMethod::mobile, 100}, {PayMethod::cash, 300}}, 50,
       {{"Cash", 200}, {"Mobile wallet", 100}, {"Cash", 350}}},
      // Cash that was all change is not stored: nothing to add it to.
      {"all change", {{PayMethod::card, 1200}, {PayMethod::other, 1}}, 500,
       {{"Card", 1200}, {"Other", 1}}},
      {"no change", {{PayMethod::cash, 1200}}, 0, {{"Cash", 1200}}},
  };
  for (const Case& c : cases) {
    // The sale lines still total 11.88 whatever the payments say; payment lines are built from
    // payments, change and sale kind, without looking at the total.
    ReceiptData r = coffeeReceipt();
    r.sale.payments = c.stored;
    r.sale.change = c.change;
    // In "two cash" the last cash payment is at index 2, so 300 becomes 350 and the 200 at index 0
    // stays. In "all change" the search finds no cash and both amounts stay as stored.
    EXPECT_EQ(receiptPaymentLines(r, kEnglish), c.expected) << c.name;
    const auto texts = rowTexts(buildReceiptRows(r, kEnglish));
    // When the change is 0 this looks for "Change | $0.00", which must not be there. "all change"
    // expects the row although no payment line was raised.
    const bool changeRow = std::find(texts.begin(), texts.end(),
                                     "Change | " + formatReceiptMoney(r, c.change)) != texts.end();
    EXPECT_EQ(changeRow, c.change > 0) << c.name;
  }
}

TEST(ReceiptRows, FollowTheCurrentSettingsAndLanguage) {
  ReceiptData r = coffeeReceipt();
  r.settings.storeName = "Neuer Laden";
  r.settings.currency = Currency{"EUR", "\u20AC", 2, true};
  const auto german = testing::germanTranslator(
      R"({"TAX INVOICE":"RECHNUNG","Subtotal":"Zwischensumme","Cash":"Bar",)"
      R"("Thank you for shopping with us!":"Danke f\u00fcr Ihren Einkauf!","Mar":"M\u00e4r"})");
  const auto texts = rowTexts(buildReceiptRows(r, *german));
  for (const char* expected :
       {"<centre> Neuer Laden", "<centre> RECHNUNG", "S-000042 | 3 M\u00e4r 2025, 14:05",
        "Zwischensumme | 12.00 \u20AC", "Bar | 20.00 \u20AC",
        "<centre> Danke f\u00fcr Ihren Einkauf!"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  // A message the owner typed shows as typed.
  r.settings.receiptFooter = "See you soon";
  // The rows are built again because the footer changed after the first build. back() works
  // because the message is the last row whenever it is not empty.
  EXPECT_EQ(rowTexts(buildReceiptRows(r, *german)).back(), "<centre> See you soon");
}

TEST(ReceiptRows, UnitPriceNamesEveryUnitButPieces) {
  const ReceiptData r = coffeeReceipt();
  EXPECT_EQ(unitPriceText(r, receiptLine("a", 2, 150, "pc")), "$1.50");
  EXPECT_EQ(unitPriceText(r, receiptLine("b", 0.5, 2400, "kg")), "$24.00/kg");
  // The comparison with "pc" is case-sensitive, so "PC" counts as a unit to be named.
  EXPECT_EQ(unitPriceText(r, receiptLine("c", 1, 100, "PC")), "$1.00/PC");
}

}  // namespace
}  // namespace varnel
