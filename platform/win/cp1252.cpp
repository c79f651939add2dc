/*
 * Converts text between code page 1252, UTF-16 and UTF-8, and maps letter case without consulting
 * a locale. The code page rests on one table for 0x80-0x9F and its sorted inverse; other bytes
 * equal their characters. UTF-8 is written by one encoder and read by one strict decoder, and the
 * way from UTF-8 to the code page runs through UTF-16. The conversions report no failure: they put
 * '?' or U+FFFD where a character cannot be carried over.
 */
#include "win/cp1252.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace win {
namespace {

// 0x80-0x9F. The five bytes the code page leaves unassigned map to the
// control characters of the same value, as Windows does, so they round-trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct Reverse {
    char16_t ch;
    unsigned char byte;
};

// kHigh inverted and sorted by character, for the way out.
constexpr std::array<Reverse, 32> MakeReverse() {
    std::array<Reverse, 32> r{};
    for (int i = 0; i < 32; ++i) r[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
    // An insertion sort by character; the binary search in UnicodeToCp1252 depends on this order.
    for (int i = 1; i < 32; ++i)
        for (int j = i; j > 0 && r[j].ch < r[j - 1].ch; --j) std::swap(r[j], r[j - 1]);
    return r;
}
constexpr std::array<Reverse, 32> kReverse = MakeReverse();

// The ranges pick the length: U+20AC takes three bytes, E2 82 AC. Surrogates are not checked here,
// so callers must replace them first.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at i and advances i; false on a malformed sequence
// (i then moves past one byte).
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int extra;
    char32_t min;
    if (b < 0x80) { cp = b; ++i; return true; }
    // C0 and C1 could only start overlong forms, and bytes past F4 only values above U+10FFFF, so
    // none of them counts as a lead byte.
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; cp = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; cp = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; cp = b & 0x07; min = 0x10000; }
    else { ++i; return false; }
    // The last byte needed is at i + extra; a sequence cut off by the end is refused before
    // anything past it is read.
    if (i + extra >= s.size()) { ++i; return false; }
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        // Skipping just the lead byte keeps what follows: E2 41 gives one failure, then 'A'.
        if ((c & 0xC0) != 0x80) { ++i; return false; }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
    i += extra + 1;
    return true;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

unsigned char UnicodeToCp1252(char16_t ch) {
    // 0x80-0x9F must go through the table: U+0081 is found there, while U+0080 is not and gives
    // '?'.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ch,
                               [](const Reverse& r, char16_t c) { return r.ch < c; });
    if (it != kReverse.end() && it->ch == ch) return it->byte;
    return '?';
}

unsigned char Cp1252ToUpper(unsigned char b) {
    if (b >= 'a' && b <= 'z') return b - 0x20;
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign,
    // 0xD7.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20;
    switch (b) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return b;
    }
}

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
    switch (c) {
    // These capitals sit directly before their small letters, as 0x0160 before 0x0161.
    case 0x0152: case 0x0160: case 0x017D: return c + 1;
    case 0x0178: return 0x00FF;
    default: break;
    }
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
    // This Cyrillic row lies 0x50 below its small letters: U+0401 becomes U+0451.
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    return c;
}

std::u16string Cp1252ToUtf16(std::string_view narrow) {
    std::u16string out(narrow.size(), u'\0');
    for (size_t i = 0; i < narrow.size(); ++i)
        out[i] = Cp1252ToUnicode(static_cast<unsigned char>(narrow[i]));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(UnicodeToCp1252(text[i]));
    return out;
}

std::string Cp1252ToUtf8(std::string_view narrow) {
    std::string out;
    out.reserve(narrow.size());
    for (char c : narrow) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!DecodeUtf8(utf8, i, cp)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // The length test comes before the look at the next unit, so a high surrogate ending the
        // text counts as lone.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) { return Utf16ToCp1252(Utf8ToUtf16(utf8)); }

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp;
        if (!DecodeUtf8(bytes, i, cp)) return false;
    }
    return true;
}

}  // namespace win
