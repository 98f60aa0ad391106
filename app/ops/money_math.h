// The saturating money sums live with the records now (a sale's totals use them too); this header
// keeps the operations' include working.
#pragma once

#include "model/money_math.h"
