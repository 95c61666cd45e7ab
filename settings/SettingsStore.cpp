/*
 * Turns settings into the text of the store and back, and loads the store's file with box and
 * preset values brought into range. Numbers carry no names: the position in the text is the index
 * in SettingsTable and in the values array, so the table's order is the file format. Loading
 * starts from the defaults, lays over them as many numbers as the text yields, and then clamps.
 */
#include "SettingsStore.h"

#include "platform/RegularFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <charconv>

StoredSettings StoredSettings::Defaults() {
    StoredSettings settings;
    for (const SettingRow& row : SettingsTable)
        settings[row.setting] = row.defaultValue;
    return settings;
}

std::string FormatSettingsStore(const StoredSettings& settings) {
    std::string text;
    for (size_t i = 0; i < SettingsTable.size(); ++i) {
        text += std::to_string(settings.values[i]);
        // The first test also keeps the second from reading past the table's last row. With the
        // present table the lines hold 7, 9 and 4 numbers.
        const bool lineEnd = i + 1 == SettingsTable.size() ||
                             SettingsTable[i + 1].storeLine != SettingsTable[i].storeLine;
        text += lineEnd ? "\r\n" : " ";
    }
    return text;
}

std::vector<int> ParseSettingsStore(std::string_view text) {
    std::vector<int> numbers;
    size_t pos = 0;
    while (numbers.size() < SettingCount) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        // from_chars takes a minus sign but not a plus.
        if (pos + 1 < text.size() && text[pos] == '+' &&
            std::isdigit(static_cast<unsigned char>(text[pos + 1])))
            ++pos;
        int value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + pos, text.data() + text.size(), value);
        // An empty remainder, a stray character and a number too large for int all end here. "12
        // 7x 5" gives 12 and 7: the x stops the next round.
        if (error != std::errc())
            break;
        numbers.push_back(value);
        pos = static_cast<size_t>(end - text.data());
    }
    return numbers;
}

int ReadSettingsStore(std::string_view text, StoredSettings& settings) {
    const std::vector<int> numbers = ParseSettingsStore(text);
    // At most SettingCount numbers come back, so the index stays inside the array.
    for (size_t i = 0; i < numbers.size(); ++i)
        settings.values[i] = numbers[i];
    return static_cast<int>(numbers.size());
}

namespace {

// Settings.dat is a few dozen bytes; a larger file is not read.
constexpr qint64 MaxStoreBytes = 1 << 20;

} // namespace

SettingsFile LoadSettingsFile(const QString& path) {
    SettingsFile loaded;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return loaded;
    const FileBytes file = ReadRegularFile(path, MaxStoreBytes);
    if (file.status != ReadStatus::Read) {
        loaded.unreadable = true;
        return loaded;
    }
    const QByteArray& text = file.bytes;
    loaded.read = ReadSettingsStore(
        std::string_view(text.constData(), static_cast<size_t>(text.size())), loaded.settings);
    // Each number as its control takes it: a box clamps into 1 to its maximum, and the
    // preset list picks its nearest entry, so a stored index past either end never leaves
    // the list blank.
    for (const SettingRow& row : SettingsTable) {
        // Pitch 0 becomes 1 and preset index 9 becomes 5; a colour is kept as read, since no range
        // is set for it here.
        int& value = loaded.settings[row.setting];
        if (row.kind == SettingKind::NumberBox)
            value = std::clamp(value, 1, row.maximum);
        else if (row.kind == SettingKind::PresetList)
            value = std::clamp(value, 0, row.maximum);
    }
    return loaded;
}

KeyingValues KeyingOf(const StoredSettings& settings) {
    KeyingValues values;
    values.spaceColour = settings[Setting::SpaceColour];
    values.dotColour = settings[Setting::DotColour];
    values.dashColour = settings[Setting::DashColour];
    values.pitch = settings[Setting::Pitch];
    values.dotLength = settings[Setting::DotLength];
    values.dashLength = settings[Setting::DashLength];
    values.dotDashPause = settings[Setting::DotDashPause];
    values.spacePause = settings[Setting::SpacePause];
    values.dotWidth = settings[Setting::DotWidth];
    values.dashWidth = settings[Setting::DashWidth];
    values.dotDashSpace = settings[Setting::DotDashSpace];
    return values;
}
