#pragma once

#include "SettingsTable.h"
#include "engine/LetterKeying.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>
#include <vector>

// The twenty settings' values, without any window: what Settings.dat holds.
struct StoredSettings {
    // Every setting at its initial value.
    static StoredSettings Defaults();

    int& operator[](Setting setting) { return values[static_cast<size_t>(setting)]; }
    int operator[](Setting setting) const { return values[static_cast<size_t>(setting)]; }

    std::array<int, SettingCount> values{};
};

// The store's text: three lines of decimal integers separated by single spaces, each
// line ended by CR LF.
std::string FormatSettingsStore(const StoredSettings& settings);

// Reads up to twenty whole numbers (an optional sign and digits) from `text`, skipping
// blanks and line breaks before each. Reading stops at the end of the text or at
// anything that is not a 32-bit whole number; what was read before stays.
std::vector<int> ParseSettingsStore(std::string_view text);

// Overwrites the first settings of `settings` with the numbers `text` holds (see
// ParseSettingsStore); a store that ends early or breaks off leaves the rest as they
// were. Returns how many settings were read.
int ReadSettingsStore(std::string_view text, StoredSettings& settings);

// What reading Settings.dat gave.
struct SettingsFile {
    // The initial values with the store's first `read` settings over them, each number
    // taken as the Settings window's control takes it (a box's number clamped into 1 to
    // its maximum, the preset index into the list's entries).
    StoredSettings settings = StoredSettings::Defaults();
    int read = 0;            // how many settings the store held
    bool unreadable = false; // a store is there but could not be read (no access, a FIFO)
};

// Reads the store at `path` as the Settings window loads it at start-up. No file, or a
// directory of that name, is no store: the initial values, nothing read.
SettingsFile LoadSettingsFile(const QString& path);

// What keying one character reads from `settings`.
KeyingValues KeyingOf(const StoredSettings& settings);
