#pragma once

#include <cstdint>
#include <vector>

// A growable array of unsigned bytes: requests, received chunks, frames and version numbers.
using TBytes = std::vector<std::uint8_t>;
