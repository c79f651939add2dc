/*
 * Checks the conversions between code page 1252, UTF-16 and UTF-8 against fixed tables, plus one
 * loop over the whole byte range. Single characters come first, in both directions, then
 * upper-casing, then whole strings. Narrow characters outside ASCII are written as hex escapes, so
 * the expected bytes do not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include "win/cp1252.h"

TEST(Cp1252, SpecialRangeAndLatin1MapBothWays) {
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    // The bytes 0x81 and 0x9D have no character of their own in the code page and keep their
    // number: 0x81 gives U+0081 and comes back as 0x81.
    const Case cases[] = {
        {0x41, u'A'},      {0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x92, 0x2019},
        {0x96, 0x2013},    {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
        {0xFF, 0x00FF},    {0x81, 0x0081}, {0x9D, 0x009D}, {0x00, 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::Cp1252ToUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(win::UnicodeToCp1252(c.ch), c.byte) << int(c.byte);
    }
}

// This holds only while no two bytes share a character; otherwise one of them would come back as
// the other.
TEST(Cp1252, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(win::UnicodeToCp1252(win::Cp1252ToUnicode(static_cast<unsigned char>(b))), b);
}

TEST(Cp1252, UnmappedCharactersBecomeQuestionMarks) {
    // U+0080 is displaced by the euro sign; Cyrillic and CJK have no byte.
    for (char16_t ch : {char16_t(0x0080), char16_t(0x009F), char16_t(0x0416), char16_t(0x4E2D),
                        char16_t(0xFFFD), char16_t(0xD800)})
        EXPECT_EQ(win::UnicodeToCp1252(ch), '?') << int(ch);
}

TEST(Cp1252, UpperCasingCoversTheCodePageLetters) {
    EXPECT_EQ(win::Cp1252ToUpper('a'), 'A');
    EXPECT_EQ(win::Cp1252ToUpper(0xE9), 0xC9);  // e acute
    EXPECT_EQ(win::Cp1252ToUpper(0x9C), 0x8C);  // oe
    EXPECT_EQ(win::Cp1252ToUpper(0xFF), 0x9F);  // y diaeresis
    EXPECT_EQ(win::Cp1252ToUpper(0xF7), 0xF7);  // division sign is no letter
    EXPECT_EQ(win::Cp1252ToUpper(0xDF), 0xDF);  // sharp s has no single upper case
    EXPECT_EQ(win::Cp1252ToUpper('1'), '1');
}

TEST(Cp1252, Utf8ConversionsKeepTextAndMarkBadBytes) {
    EXPECT_EQ(win::Utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(win::Cp1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(win::Utf8ToCp1252("\xD0\x96"), "?");  // Cyrillic has no byte
    std::u16string wide = win::Utf8ToUtf16("\xF0\x9F\x98\x80");
    // U+1F600 lies above U+FFFF, so UTF-16 needs a surrogate pair: one character, two units.
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(win::Utf16ToUtf8(wide), "\xF0\x9F\x98\x80");
    // Truncated, overlong and stray continuation bytes each give U+FFFD.
    EXPECT_EQ(win::Utf8ToUtf16("a\xC3"), std::u16string(u"a\uFFFD"));
    EXPECT_EQ(win::Utf8ToUtf16("\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD"));
    EXPECT_EQ(win::Utf8ToUtf16("\x80z"), std::u16string(u"\uFFFDz"));
    EXPECT_TRUE(win::IsValidUtf8("plain \xC3\xA9"));
    EXPECT_FALSE(win::IsValidUtf8("caf\xE9"));
}
