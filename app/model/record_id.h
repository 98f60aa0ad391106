// Record ids: ten characters from 0-9 and a-z, drawn from the kernel's strong random source.
#pragma once

#include <string>

namespace varnel {

std::string newRecordId();

}  // namespace varnel
