#pragma once

#include <cstdint>

// A colour as 32-bit ARGB, alpha in the top byte.
using TAlphaColor = std::uint32_t;

// The four kinds of status report.
namespace TStatusColors {
constexpr TAlphaColor Success = 0xFF008000; // green
constexpr TAlphaColor Warning = 0xFFFFA500; // orange
constexpr TAlphaColor Error = 0xFFFF0000;   // red
constexpr TAlphaColor Progress = 0xFFFFFF00; // yellow
} // namespace TStatusColors
