/*
 * Fills an error's placeholders into its English sentence, without translating it.
 */
#include "ops/op_error.h"

namespace varnel {

std::string opErrorText(const OpError& error) {
  return fillPlaceholders(error.message(), error.values());
}

}  // namespace varnel
