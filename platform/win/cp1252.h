#pragma once
// Code page 1252, the narrow text of the game, both ways. Every byte maps to
// exactly one 16-bit character; characters the code page cannot hold become
// '?' on the way out.
#include <string>
#include <string_view>

namespace win {

char16_t Cp1252ToUnicode(unsigned char byte);
unsigned char UnicodeToCp1252(char16_t ch);  // '?' when unmapped

// Upper-casing of the code page's letters, the same in every locale.
unsigned char Cp1252ToUpper(unsigned char byte);

// Case folding for comparisons that ignore case: the letters of the code
// page and Cyrillic, the same in every locale.
char16_t FoldCase(char16_t ch);

// Whole texts. UTF-8 is what files and the system use outside the game.
std::u16string Cp1252ToUtf16(std::string_view narrow);
std::string Utf16ToCp1252(std::u16string_view text);
std::string Cp1252ToUtf8(std::string_view narrow);
// Malformed UTF-8 sequences give U+FFFD; characters past U+FFFF give a
// surrogate pair.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
std::string Utf8ToCp1252(std::string_view utf8);
// True when the bytes are well-formed UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view bytes);

}  // namespace win
