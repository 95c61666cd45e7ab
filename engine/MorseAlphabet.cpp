/*
 * Keeps the codes in one constant table, which a lookup scans from the top and which is also
 * handed out whole as a view.
 */
#include "MorseAlphabet.h"

#include <array>

namespace {

// The size must match the rows: one row too many does not compile, and a size too large leaves
// empty entries at the end.
constexpr std::array<MorseEntry, 60> Alphabet = {{
    {U"aA", ".-"},
    {U"bB", "-..."},
    {U"cC", "-.-."},
    {U"dD", "-.."},
    {U"eE", "."},
    {U"fF", "..-."},
    {U"gG", "--."},
    {U"hH", "...."},
    {U"iI", ".."},
    {U"jJ", ".---"},
    {U"kK", "-.-"},
    {U"lL", ".-.."},
    {U"mM", "--"},
    {U"nN", "-."},
    {U"oO", "---"},
    {U"pP", ".--."},
    {U"qQ", "--.-"},
    {U"rR", ".-."},
    {U"sS", "..."},
    {U"tT", "-"},
    {U"uU", "..-"},
    {U"vV", "...-"},
    {U"wW", ".--"},
    {U"xX", "-..-"},
    {U"yY", "-.--"},
    {U"zZ", "--.."},
    {U"1", ".----"},
    {U"2", "..---"},
    {U"3", "...--"},
    {U"4", "....-"},
    {U"5", "....."},
    {U"6", "-...."},
    {U"7", "--..."},
    {U"8", "---.."},
    {U"9", "----."},
    {U"0", "-----"},
    {U",", "--..--"},
    {U".", ".-.-.-"},
    {U"?", "..--.."},
    {U";", "-.-.-"},
    {U":", "---..."},
    {U"/", "-..-."},
    {U"-", "-....-"},
    {U"'", ".----."},
    {U"(", "-.--.-"},
    {U")", "-.--.-"},
    {U"_", "..--.-"},
    {U"=", "-...-"},
    {U"+", ".-.-."},
    {U"@", ".--.-."},
    {U"\"", ".-..-."},
    {U"!", "-.-.--"},
    {U"&", ".-..."},
    {U"$", "...-..-"},
    {U"\u00C1\u00E1", ".--.-"},
    {U"\u00C4\u00E4", ".-.-"},
    {U"\u00C9\u00E9", "..-.."},
    {U"\u00D1\u00F1", "--.--"},
    {U"\u00D6\u00F6", "---."},
    {U"\u00DC\u00FC", "..--"},
}};

} // namespace

std::span<const MorseEntry> MorseAlphabet() {
    return Alphabet;
}

std::string_view MorseCodeOf(char32_t letter) {
    for (const MorseEntry& entry : Alphabet) {
        // Either case matches without folding: U'E' is found at index 1 of "eE" and gives ".".
        if (entry.characters.find(letter) != std::u32string_view::npos)
            return entry.code;
    }
    // A space ends here too, so an empty code alone does not tell a pause from a character that
    // cannot be keyed.
    return {};
}
