#include "model/record_scan.h"

namespace varnel {

bool scanSaleList(std::string_view, std::vector<Sale>&) { return false; }
bool scanMoveList(std::string_view, std::vector<StockMove>&) { return false; }

}  // namespace varnel
