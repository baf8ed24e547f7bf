#pragma once

#include <cstdint>

// A colour as 32-bit ARGB, alpha in the top byte.
using TAlphaColor = std::uint32_t;

// The four kinds of status report.
namespace TStatusColors {
constexpr TAlphaColor Success = 0xFF008000;  // green
constexpr TAlphaColor Warning = 0xFFFFA500;  // orange
constexpr TAlphaColor Error = 0xFFFF0000;    // red
constexpr TAlphaColor Progress = 0xFFFFFF00; // yellow
} // namespace TStatusColors

// The named colours of the user interface.
namespace TColorNames {
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor LightGrey = 0xFFD3D3D3;
constexpr TAlphaColor DarkGrey = 0xFFA9A9A9;
constexpr TAlphaColor Grey = 0xFF808080;
constexpr TAlphaColor DodgerBlue = 0xFF1E90FF;
constexpr TAlphaColor LimeGreen = 0xFF32CD32;
constexpr TAlphaColor Green = 0xFF008000;
constexpr TAlphaColor Orange = 0xFFFFA500;
constexpr TAlphaColor Red = 0xFFFF0000;
} // namespace TColorNames
