/*
 * Turns what is typed and ticked for a refund into quantities per sale line, an estimate, or a
 * message that refuses it. The constructor works out what is left of each line, and setChosen()
 * and setText() then keep the chosen lines and their last good quantities up to date. The estimate
 * uses those stored quantities, while textRefusal() and read() parse the field texts afresh, so
 * the two can differ while a text is unreadable. Lines are identified throughout by their place in
 * the sale.
 */
#include "sales/refund_form.h"

#include <algorithm>
#include <cmath>

#include "io/money_text.h"
#include "io/text_util.h"
#include "model/rounding.h"

namespace varnel {

TypedQty readTypedQty(const std::string& text) {
  // Commas as parseQty reads them: each one a decimal mark ("1,5" is one and a half).
  std::string cleaned(trimText(text));
  for (char& c : cleaned) {
    if (c == ',') c = '.';
  }
  std::optional<double> value = readDecimalReal(cleaned);
  if (!value) return {};
  // "0", "0.000" and anything that rounds to nothing at three decimals is a zero, not a mistake.
  if (*value >= 0 && roundQty3(*value) == 0) return {TypedQty::Kind::zero, 0};
  // Reached by quantities that do not round to zero and by negatives: "-1" ends as unreadable
  // here, while "0.0004" was already taken as zero above.
  std::optional<double> qty = parseQty(cleaned);
  if (!qty || *qty <= 0) return {};
  return {TypedQty::Kind::quantity, *qty};
}

RefundForm::RefundForm(const Sale& sale, const std::vector<double>& refunded, bool customerOnFile)
    : sale_(sale) {
  for (size_t i = 0; i < sale.lines.size(); ++i) {
    const SaleLine& saleLine = sale.lines[i];
    const double before = i < refunded.size() ? refunded[i] : 0.0;
    const double remaining = saleLine.qty - before;
    // With 4 sold and 3 refunded, 1 is left and the line is listed; with 0.0005 or less left it is
    // passed over.
    if (!(remaining > kRefundableQtyTolerance)) continue;
    Line line;
    // Skipped lines leave gaps, so a line's position in lines_ can differ from its place in the
    // sale. Look lines up by this index.
    line.index = static_cast<int>(i);
    line.name = saleLine.name;
    line.remaining = remaining;
    line.chosen = true;
    line.text = formatQty(remaining);
    line.qty = remaining;
    lines_.push_back(std::move(line));
    order_.push_back(static_cast<int>(i));
  }

  const bool creditOffered = sale.customerId.has_value() && customerOnFile;
  offered_ = {PayMethod::cash, PayMethod::card, PayMethod::mobile};
  if (creditOffered) offered_.push_back(PayMethod::credit);
  offered_.push_back(PayMethod::other);

  // For a sale paid in several ways, the first payment decides the method preselected here.
  method_ = sale.payments.empty() ? PayMethod::cash : sale.payments.front().method;
  if (method_ == PayMethod::credit && !creditOffered) method_ = PayMethod::cash;
}

RefundForm::Line* RefundForm::findLine(int index) {
  for (Line& line : lines_) {
    if (line.index == index) return &line;
  }
  return nullptr;
}

const RefundForm::Line* RefundForm::line(int index) const {
  for (const Line& line : lines_) {
    if (line.index == index) return &line;
  }
  return nullptr;
}

void RefundForm::setChosen(int index, bool chosen) {
  Line* line = findLine(index);
  if (!line) return;
  // Removing the index first keeps it from being listed twice when a chosen line is ticked again;
  // it moves to the end instead.
  order_.erase(std::remove(order_.begin(), order_.end(), index), order_.end());
  line->chosen = chosen;
  if (chosen) {
    line->qty = line->remaining;
    line->text = formatQty(line->remaining);
    order_.push_back(index);
  }
}

void RefundForm::setText(int index, const std::string& text) {
  Line* line = findLine(index);
  if (!line) return;
  line->text = text;
  const TypedQty typed = readTypedQty(text);
  // An unreadable or too large text falls through both branches and keeps the old quantity. With 1
  // left, typing "2" leaves the estimate at one unit's share, and textRefusal() reports the text.
  if (typed.kind == TypedQty::Kind::zero) {
    line->qty = 0;
  } else if (typed.kind == TypedQty::Kind::quantity &&
             typed.value <= line->remaining + kRefundableQtyTolerance) {
    line->qty = typed.value;
  }
}

void RefundForm::setMethod(PayMethod method) {
  if (std::find(offered_.begin(), offered_.end(), method) != offered_.end()) method_ = method;
}

int64_t RefundForm::estimate() const {
  int64_t sum = 0;
  for (int index : order_) {
    const Line* chosen = line(index);
    if (!chosen || !(chosen->qty > 0)) continue;
    const SaleLine& saleLine = sale_.lines[static_cast<size_t>(index)];
    if (!(saleLine.qty > 0)) continue;
    // Half a unit of a line of 2 that cost 1000 gives 1000 * 0.5 / 2 = 250. Each line is rounded
    // by itself before it is added.
    sum += roundHalfAway(static_cast<double>(saleLine.total) * chosen->qty / saleLine.qty);
  }
  return sum;
}

std::optional<OpError> RefundForm::textRefusal(int index) const {
  const Line* chosen = line(index);
  if (!chosen || !chosen->chosen) return std::nullopt;
  const TypedQty typed = readTypedQty(chosen->text);
  if (typed.kind == TypedQty::Kind::zero) return std::nullopt;
  if (typed.kind == TypedQty::Kind::quantity && typed.value <= chosen->remaining + kRefundableQtyTolerance) {
    return std::nullopt;
  }
  return OpError("Enter a quantity up to {qty} for {name}.",
                 {{"qty", formatQty(chosen->remaining)}, {"name", chosen->name}});
}

bool RefundForm::allTextsRead() const {
  // With nothing chosen this gives true; read() is what refuses an empty choice.
  return std::none_of(order_.begin(), order_.end(), [&](int index) { return textRefusal(index).has_value(); });
}

RefundForm::Submission RefundForm::read() const {
  Submission result;
  for (int index : order_) {
    const Line* chosen = line(index);
    if (!chosen) continue;
    if (std::optional<OpError> refusal = textRefusal(index)) {
      // One bad text refuses everything, so quantities already gathered from earlier lines are
      // dropped.
      result.quantities.clear();
      result.refusal = std::move(refusal);
      return result;
    }
    const TypedQty typed = readTypedQty(chosen->text);
    if (typed.kind == TypedQty::Kind::zero) continue;
    // A quantity typed within the tolerance above what is left is what is left.
    result.quantities[index] = std::min(typed.value, roundQty3(chosen->remaining));
  }
  // Reached with an empty map when no line is chosen or every chosen line was typed as zero.
  if (result.quantities.empty()) result.refusal = OpError("Choose at least one item.");
  return result;
}

}  // namespace varnel
