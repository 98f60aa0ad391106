// What the refund sheet holds and decides, without a widget: the lines that can still be refunded
// with what is left of each, which are chosen and what was typed for them, the refund method with
// the methods offered, the restock flag, the estimate of the amount, and the reading of every
// typed quantity when "Refund" is pressed.
//
// What a field shows is what is done: on "Refund" every chosen line's text is read again. A text
// that does not read as a quantity up to what is left refuses the whole refund with a message
// naming the line; a line typed as 0 is left out. A quantity typed earlier is never used in place
// of what the field shows now.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/placeholders.h"
#include "model/records.h"

namespace varnel {

// A line is offered while more than this is left of it.
inline constexpr double kRefundableQtyTolerance = 0.0005;

class RefundForm {
 public:
  struct Line {
    int index = 0;           // the line's place in the sale
    std::string name;
    double remaining = 0;    // the line's quantity less what was refunded before
    bool chosen = true;
    std::string text;        // what the quantity field shows
    double qty = 0;          // the chosen quantity as last read from the text
  };

  // `refunded`: the quantity already refunded per line of the sale (missing entries count as 0).
  // `customerOnFile`: whether the sale's customer is still among the customers; a refund to the
  // account of a customer who was deleted would credit nobody, so store credit is offered only
  // while the customer is there.
  RefundForm(const Sale& sale, const std::vector<double>& refunded, bool customerOnFile);

  // The lines that can still be refunded, in the sale's order.
  const std::vector<Line>& lines() const { return lines_; }
  const Line* line(int index) const;

  // Ticking puts the line at the end of the chosen ones at its full remaining quantity (its text
  // too); unticking takes it out. Unknown lines are ignored.
  void setChosen(int index, bool chosen);
  // The field's text changed: a quantity above 0 and at most what is left becomes the chosen
  // quantity; a text that reads as 0 makes it 0; any other text leaves it as it was.
  void setText(int index, const std::string& text);

  PayMethod method() const { return method_; }
  void setMethod(PayMethod method);
  // The refund methods in the order the sheet offers them: cash, card, mobile wallet, store credit
  // (only for a sale whose customer is on file) and other.
  const std::vector<PayMethod>& offeredMethods() const { return offered_; }
  bool restock() const { return restock_; }
  void setRestock(bool on) { restock_ = on; }

  // The chosen line indexes in the order they were chosen.
  const std::vector<int>& chosenOrder() const { return order_; }

  // The estimate of the refund: for each chosen line, its total times the chosen quantity over the
  // line's quantity, rounded to the minor unit.
  int64_t estimate() const;

  // Why the chosen line's text does not read as a quantity up to what is left (the message that
  // "Refund" refuses with), or none: for a line not chosen, a text that reads as 0, or a quantity
  // that can come back. The sheet shows it beside the field as it is typed.
  std::optional<OpError> textRefusal(int index) const;
  // Whether every chosen line's text reads; "Refund" is offered only then.
  bool allTextsRead() const;

  // The reading of the form on "Refund": the quantities by line index, or the message (English,
  // with its values) that refuses it.
  struct Submission {
    std::map<int, double> quantities;
    std::optional<OpError> refusal;
  };
  Submission read() const;

 private:
  Line* findLine(int index);

  Sale sale_;
  std::vector<Line> lines_;
  std::vector<int> order_;
  std::vector<PayMethod> offered_;
  PayMethod method_ = PayMethod::cash;
  bool restock_ = true;
};

// How a typed refund quantity reads: a quantity above 0 (to three decimals), zero, or nothing
// readable (empty, blank, letters, a negative number, too large a number).
struct TypedQty {
  enum class Kind { quantity, zero, unreadable };
  Kind kind = Kind::unreadable;
  double value = 0;
};
TypedQty readTypedQty(const std::string& text);

}  // namespace varnel
