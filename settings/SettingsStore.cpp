#include "SettingsStore.h"

#include <cctype>
#include <charconv>

std::string FormatSettingsStore(const StoredSettings& values) {
    std::string text;
    for (int i = 0; i < StoredSettingCount; ++i) {
        text += std::to_string(values[static_cast<size_t>(i)]);
        const bool lineEnd = i == 6 || i == 15 || i == StoredSettingCount - 1;
        text += lineEnd ? "\r\n" : " ";
    }
    return text;
}

std::vector<int> ParseSettingsStore(std::string_view text) {
    std::vector<int> numbers;
    size_t pos = 0;
    while (numbers.size() < StoredSettingCount) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        // from_chars takes a minus sign but not a plus.
        if (pos + 1 < text.size() && text[pos] == '+' && std::isdigit(static_cast<unsigned char>(text[pos + 1])))
            ++pos;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
        if (error != std::errc())
            break;
        numbers.push_back(value);
        pos = static_cast<size_t>(end - text.data());
    }
    return numbers;
}
