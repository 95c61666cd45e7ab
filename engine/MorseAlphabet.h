#pragma once

#include <span>
#include <string_view>

// One entry of the Morse alphabet: the characters that key it (a letter's two cases,
// or a single character) and its code, "." for a dot and "-" for a dash.
struct MorseEntry {
    std::u32string_view characters;
    std::string_view code;
};

// The 60 entries in the order they are tested: a to z, the digits 1 to 9 and 0,
// , . ? ; : / - ' ( ) _ = + @ " ! & $, then Á Ä É Ñ Ö Ü.
std::span<const MorseEntry> MorseAlphabet();

// True for the space character (code 32) alone, which keys a pause.
constexpr bool IsSpaceLetter(char32_t letter) {
    return letter == U' ';
}

// The code of `letter`, or an empty view when it has no entry. Capitals key as small
// letters; the small accented letters á ä é ñ ö ü key as their capitals.
std::string_view MorseCodeOf(char32_t letter);
