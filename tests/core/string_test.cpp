/*
 * Checks a text class through its public calls, from searching, cutting and path handling to
 * number formatting, parsing, ordering and resource lookup. Strings are built from literals,
 * numbers or UTF-8, and most results are compared with narrow literals, so the code page
 * conversion takes part in most checks. The tests share no state. Tables carry many of the edge
 * values, and a failing row prints its input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/string.h"

using QV_Util::String;

namespace {
// Copies the characters out, so the result does not depend on how long the string's own buffer
// stays valid.
std::string Narrow(const String& s) { return s.GetNarrow(); }
}  // namespace

TEST(String, CaseSensitiveFindIsFirstCaseInsensitiveIsLast) {
    String s("abcABCabc");
    int32_t pos = -1;
    EXPECT_TRUE(s.Find(pos, "abc", true));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(s.Find(pos, "abc", false));
    EXPECT_EQ(pos, 6);
    // pos still holds 6 here, yet the match at 3 is found: the old value is no starting point for
    // the search.
    EXPECT_TRUE(s.Find(pos, "ABC", true));
    EXPECT_EQ(pos, 3);

    // A value other than 0 goes in, so the 0 afterwards shows that a failed search writes pos too.
    pos = 7;
    EXPECT_FALSE(s.Find(pos, "abd", false));
    EXPECT_EQ(pos, 0);
    EXPECT_FALSE(String("ab").Find(pos, "abc", false));

    // An empty text matches at 0 one way and at every index the other.
    EXPECT_TRUE(s.Find(pos, "", true));
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(s.Find(pos, "", false));
    // 9 is the length, one past the last character: the empty text matches there as well, and the
    // last match is taken.
    EXPECT_EQ(pos, 9);

    // Accented and Cyrillic letters fold too.
    EXPECT_TRUE(String("\xC9t\xE9").Find(pos, "\xC9T\xC9", false));
    String cyr = String::FromUtf8("\xD0\x96\xD0\xB6");  // upper and lower zhe
    EXPECT_TRUE(cyr.Find(pos, String::FromUtf8("\xD0\xB6"), false));
    EXPECT_EQ(pos, 1);
}

TEST(String, SubstringInsertAndEraseRefusePartialRanges) {
    String s("abcdef");
    // A range has to fit whole: from index 2 only 4 characters remain, so a count of 5 gives
    // nothing rather than a shortened piece.
    EXPECT_TRUE(s.Substring(2, 5).Empty());
    EXPECT_EQ(s.Substring(2, 4), "cdef");
    EXPECT_EQ(s.Substring(0, 6), "abcdef");
    EXPECT_TRUE(s.Substring(1, 0).Empty());
    EXPECT_TRUE(s.Substring(1, -2).Empty());
    EXPECT_TRUE(s.Substring(-1, 2).Empty());
    // 2 + 0x7FFFFFFF does not fit in a signed 32-bit integer, so the range check must not rely on
    // that sum.
    EXPECT_TRUE(s.Substring(2, 0x7FFFFFFF).Empty());

    String t("abc");
    t.Insert("XY", 1);
    EXPECT_EQ(t, "aXYbc");
    // Position 5 equals the length and appends. The text is then 6 long, so 7 lies past its end
    // and changes nothing.
    t.Insert("!", 5);
    EXPECT_EQ(t, "aXYbc!");
    t.Insert("?", 7);
    EXPECT_EQ(t, "aXYbc!");
    t.Erase(1, 2);
    EXPECT_EQ(t, "abc!");
    t.Erase(2, 3);
    EXPECT_EQ(t, "abc!");
    t.Erase(3, 1);
    EXPECT_EQ(t, "abc");
}

TEST(String, PathParts) {
    struct Case {
        const char* path;
        const char* file;
        const char* stem;
    };
    // Both kinds of slash end a folder. The extension is cut at the dot wherever it stands, so
    // "game\save.d\slot" becomes "game\save", and a path without a dot comes back whole.
    const Case cases[] = {
        {"Data\\Base\\GE_Units.txt", "GE_Units.txt", "Data\\Base\\GE_Units"},
        {"models/world\\noon.wld", "noon.wld", "models/world\\noon"},
        {"game\\save.d\\slot", "slot", "game\\save"},
        {"Data\\Base/", "", "Data\\Base/"},
        {"plain", "plain", "plain"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.path).GetFileName(), c.file) << c.path;
        EXPECT_EQ(String(c.path).RemoveExtension(), c.stem) << c.path;
    }
}

TEST(String, NarrowTextKeepsCodePage1252) {
    const char* null_text = nullptr;
    // A null pointer counts as empty text, and both buffers can still be read up to their
    // terminator.
    for (const String& s : {String(null_text), String("")}) {
        EXPECT_EQ(s.Length(), 0);
        ASSERT_NE(s.GetNarrow(), nullptr);
        EXPECT_STREQ(s.GetNarrow(), "");
        EXPECT_EQ(s.GetWide()[0], u'\0');
    }
    String e("caf\xE9 \x80");
    ASSERT_EQ(e.Length(), 6);
    EXPECT_EQ(e[3], u'\u00E9');
    EXPECT_EQ(e[5], u'\u20AC');
    EXPECT_EQ(Narrow(e), "caf\xE9 \x80");
    EXPECT_EQ(e.ToUtf8(), "caf\xC3\xA9 \xE2\x82\xAC");

    // What the code page cannot hold becomes '?', one byte per character.
    String mixed = String::FromUtf8("a\xD0\x96\xF0\x9F\x98\x80z");
    // U+0416 gives one '?', and U+1F600, held as two UTF-16 units, gives two.
    EXPECT_EQ(Narrow(mixed), "a???z");

    char buf[8] = {};
    // The count comes before the start: 3 characters from index 2. The result is the number
    // written, which is 0 when the start is the end of the text, 6.
    EXPECT_EQ(e.ToNarrow(buf, 3, 2), 3);
    EXPECT_EQ(std::string(buf, 3), "f\xE9 ");
    EXPECT_EQ(e.ToNarrow(buf, 8, 4), 2);  // cut to the text
    EXPECT_EQ(e.ToNarrow(buf, 2, 6), 0);
}

TEST(String, GetNarrowFollowsChangesAndCopiesDoNotShareBuffers) {
    String s("one");
    const char* first = s.GetNarrow();
    EXPECT_STREQ(first, "one");
    s += String("two");
    EXPECT_STREQ(s.GetNarrow(), "onetwo");
    String copy(s);
    const char* a = s.GetNarrow();
    const char* b = copy.GetNarrow();
    EXPECT_NE(a, b);
    // The narrow text of copy was already fetched once, so a write through the index has to renew
    // it, without touching s.
    copy[0] = u'O';
    EXPECT_STREQ(s.GetNarrow(), "onetwo");
    EXPECT_STREQ(copy.GetNarrow(), "Onetwo");
}

TEST(String, NumbersFormatAsDecimalAndG10) {
    EXPECT_EQ(String(0), "0");
    EXPECT_EQ(String(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(String(4294967295u), "4294967295");
    EXPECT_EQ(String(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(String(123456789012L), "123456789012");

    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1234567890.0, "1234567890"},       // ten significant digits in full
        {12345678901.0, "1.23456789e+10"},  // one more needs the exponent
        {1.0 / 3.0, "0.3333333333"},
        {-2.5, "-2.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e300, "1e+300"},
        {0.0, "0"},
        {123.456, "123.456"},
    };
    for (const Case& c : cases) EXPECT_EQ(String(c.value, 10), c.text) << c.text;
    EXPECT_EQ(String(3.14159, 3), "3.14");
    // One significant digit makes 2.5 a tie, which goes to the even digit 2.
    EXPECT_EQ(String(2.5, 0), "2");  // precision 0 counts as 1
}

TEST(String, ToIntAndToFloatReadLikeScanf) {
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Blanks are skipped, then a sign and digits are read up to the first other character. "- 5"
    // gives 0 because a blank follows the sign, and values out of range stop at the nearest limit.
    const IntCase ints[] = {
        {"42", 42},     {"  -17 men", -17}, {"+8", 8},   {"abc", 0},  {"", 0},
        {"3.9", 3},     {"- 5", 0},         {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const IntCase& c : ints) EXPECT_EQ(String(c.text).ToInt(), c.value) << c.text;

    EXPECT_FLOAT_EQ(String("2.5").ToFloat(), 2.5f);
    EXPECT_FLOAT_EQ(String(" -0.75x").ToFloat(), -0.75f);
    EXPECT_FLOAT_EQ(String("1e3").ToFloat(), 1000.0f);
    EXPECT_FLOAT_EQ(String(".5").ToFloat(), 0.5f);
    EXPECT_EQ(String("none").ToFloat(), 0.0f);
    EXPECT_EQ(String("").ToFloat(), 0.0f);
    EXPECT_TRUE(std::isinf(String("1e999").ToFloat()));
    EXPECT_TRUE(std::isinf(String("-3.4028236e38").ToFloat()));
    EXPECT_LT(String("-3.4028236e38").ToFloat(), 0.0f);

    // Exact float results: read straight to float, never rounded twice, and
    // too small a number is zero whether or not it has an exponent.
    struct FloatCase {
        const char* text;
        float value;
    };
    // Read through double, the first text would land exactly on the midpoint 1 + 2^-24 and then
    // round to the even neighbour, 1. 1e-46 is less than half the smallest float, about 1.4e-45,
    // so it becomes zero.
    const FloatCase floats[] = {
        {"1.0000000596046448", 1.00000012f},  // just above the midpoint of 1 and its successor
        {"1e-40", 1e-40f},
        {"1e-46", 0.0f},
        {"0.00000000000000000000000000000000000000000000000001", 0.0f},
        {"3.4028235e38", 3.4028235e38f},
    };
    for (const FloatCase& c : floats) EXPECT_EQ(String(c.text).ToFloat(), c.value) << c.text;
}

TEST(String, ToUpperUsesTheCodePageLetters) {
    // The distance between the cases varies in this code page: 0xE9 to 0xC9 is 0x20, but 0x9C to
    // 0x8C is 0x10.
    EXPECT_EQ(String("Pvt. m\xFCller \xE9t\xE9 \x9C").ToUpper(), "PVT. M\xDCLLER \xC9T\xC9 \x8C");
    EXPECT_EQ(String("123 ab").ToUpper(), "123 AB");
}

TEST(String, CharactersAndOrdering) {
    EXPECT_EQ(String('a'), "a");
    EXPECT_EQ(String('\xE9'), "\xE9");
    EXPECT_EQ(String(u'\u20AC'), "\x80");
    EXPECT_EQ(String(L'Z'), "Z");
    EXPECT_LT(String("ab"), String("abc"));
    EXPECT_LT(String("B"), String("a"));  // by character value, case-sensitive
    EXPECT_LT(String("z"), String("\xE9"));
    EXPECT_EQ(String("a") + "b" + String(7), "ab7");
}

TEST(String, ResourceIdsMoveToTheLanguageBlock) {
    // Each step moves the id by 74: 58 + 74 = 132 and 58 + 2 * 74 = 206. Language 3 gets the id
    // unmoved.
    EXPECT_EQ(QV_Util::ResourceIdForLanguage(58, 0), 58);
    EXPECT_EQ(QV_Util::ResourceIdForLanguage(58, 1), 132);
    EXPECT_EQ(QV_Util::ResourceIdForLanguage(58, 2), 206);
    EXPECT_EQ(QV_Util::ResourceIdForLanguage(58, 3), 58);
    EXPECT_TRUE(String::LoadResource(-1).Empty());
}

TEST(String, LoadResourceReadsTheEnglishBlock) {
    EXPECT_EQ(String::LoadResource(58), "Could not Initialize the 3D Environment.");
    EXPECT_EQ(String::LoadResource(nullptr, 229), " is broken.");
    EXPECT_TRUE(String::LoadResource(0).Empty());
}
