// Record ids: ten characters from 0-9 and a-z, drawn from the system's strong random source.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace varnel {

std::string newRecordId();

// `count` new ids drawn as newRecordId draws them, reading the random source in large blocks: for
// callers that make many records at once (an import of thousands of rows), where one system call
// per id would dominate the cost.
std::vector<std::string> newRecordIds(size_t count);

}  // namespace varnel
