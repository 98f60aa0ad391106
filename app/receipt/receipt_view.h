// The receipt of a sale or refund as the shop's customer sees it.
#pragma once

namespace varnel {}  // namespace varnel
