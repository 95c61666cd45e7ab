#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The twenty stored settings, in the order of the store's lines: the preset index and
// the five durations with the pitch (line 1), the nine image settings (line 2) and the
// four colour integers (line 3).
constexpr int StoredSettingCount = 20;
using StoredSettings = std::array<int, StoredSettingCount>;

// The store's text: three lines of decimal integers separated by single spaces, each
// line ended by CR LF.
std::string FormatSettingsStore(const StoredSettings& values);

// Reads up to twenty whole numbers (an optional sign and digits) from `text`, skipping
// blanks and line breaks before each. Reading stops at the end of the text or at
// anything that is not a 32-bit whole number; what was read before stays.
std::vector<int> ParseSettingsStore(std::string_view text);
