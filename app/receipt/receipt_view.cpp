#include "receipt/receipt_view.h"
