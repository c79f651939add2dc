/*
 * Tests the string table from its source text to the narrow buffer a caller receives. The parser
 * is fed small tables, good and bad; the embedded table is then checked for completeness across
 * its three languages; last, texts are loaded by id. The table holds UTF-8, and loading turns it
 * into code page 1252, which is where characters without a byte become question marks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win/cp1252.h"
#include "win/resources.h"
#include "win/string_table.h"

// Blanks around the quotes are dropped and those inside are kept. "@offset 74" shifts the ids
// after it, so the last line's 1 is stored as 75. The byte order mark before the first comment
// must not be taken for text.
TEST(StringTableParser, ReadsIdsTextsEscapesAndOffsets) {
    win::StringTable t;
    win::ParseStringTable(
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "1 \"QOVA\"\r\n"
        "  237 \"  Ignoring order.\"  \n"
        "5\t\"say \\\"hi\\\"\\n\\\\ \\tend\"\n"
        "@offset 74\n"
        "1 \"caf\xC3\xA9\"",
        "test.txt", t);
    EXPECT_TRUE(t.errors.empty());
    // The size is checked before the lookups because [] would add an empty entry for a missing id.
    ASSERT_EQ(t.texts.size(), 4u);
    EXPECT_EQ(t.texts[1], "QOVA");
    EXPECT_EQ(t.texts[237], "  Ignoring order.");
    EXPECT_EQ(t.texts[5], "say \"hi\"\n\\ \tend");
    EXPECT_EQ(t.texts[75], "caf\xC3\xA9");
}

TEST(StringTableParser, ReportsBadLinesByNameAndNumberAndSkipsThem) {
    win::StringTable t;
    win::ParseStringTable(
        "1 \"one\"\n"
        "1 \"again\"\n"
        "x \"no id\"\n"
        "2 bare text\n"
        "3 \"open\n"
        "4 \"bad \\q escape\"\n"
        "5 \"ok\" trailing\n"
        "6 \"\xE9\"\n"
        "@offset\n"
        "99999999999 \"huge\"\n",
        "bad.txt", t);
    // Ten lines, of which only the first is good, give one error each for the other nine, so
    // errors[i] belongs to line i + 2. A bad line stores nothing: "again" does not replace "one".
    ASSERT_EQ(t.errors.size(), 9u);
    EXPECT_EQ(t.errors[0], "bad.txt:2: id 1 given twice");
    EXPECT_EQ(t.errors[4], "bad.txt:6: unknown escape \\q");
    EXPECT_EQ(t.errors[6], "bad.txt:8: the text is not UTF-8");
    EXPECT_EQ(t.texts.size(), 1u);
    EXPECT_EQ(t.texts[1], "one");
}

TEST(StringTable, EmbeddedSourcesAreCleanAndEveryBlockIsComplete) {
    const win::StringTable& t = win::EmbeddedStringTable();
    EXPECT_EQ(t.errors, std::vector<std::string>{});
    int english = 0;
    for (const auto& [id, text] : t.texts) {
        // The ids 0 to 73 and 222 to 265 are English. Adding 74 gives 74 to 147 and 296 to 339,
        // adding 148 gives 148 to 221 and 370 to 413, so the blocks never overlap.
        bool inEnglish = (id >= 0 && id <= 73) || (id >= 222 && id <= 265);
        if (!inEnglish) continue;
        ++english;
        EXPECT_FALSE(text.empty()) << id;
        // French and Russian carry every English text, moved to their block.
        EXPECT_TRUE(t.texts.count(id + 74)) << "French " << id;
        EXPECT_TRUE(t.texts.count(id + 148)) << "Russian " << id;
        // English and French must survive the narrow code page whole.
        for (int lang : {0, 74}) {
            const std::string& s = t.texts.at(id + lang);
            EXPECT_EQ(win::Cp1252ToUtf8(win::Utf8ToCp1252(s)), s) << id + lang;
        }
    }
    // An empty table would pass the loop and the equation below, 0 being 3 times 0; this minimum
    // rules that out. The equation in turn rules out ids outside the three blocks.
    EXPECT_GE(english, 81);
    EXPECT_EQ(t.texts.size(), static_cast<size_t>(english * 3));
}

TEST(StringTable, LoadStringResourceGivesNarrowTextCutToTheBuffer) {
    char buf[128];
    std::memset(buf, 'x', sizeof buf);
    int n = win::LoadStringResource(58, buf, sizeof buf);
    EXPECT_STREQ(buf, "Could not Initialize the 3D Environment.");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));

    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {1, "QOVA"},
        {224, "The battle has begun!"},
        {237, "  Ignoring order."},
        {263, "Snow"},
        {58 + 74, "Impossible d'initialiser l'environnement 3D."},
        {19 + 74, "M\xC8TRES"},     // code page 1252 bytes
        {26 + 148, "?????"},        // Cyrillic has no narrow form
        {19 + 148, "??????"},
        {0, ""},
        {-5, ""},
        {100000, ""},
    };
    // The buffer still holds the previous row's text, so the empty results show that it is really
    // overwritten. The returned length leaves out the terminator.
    for (const Case& c : cases) {
        EXPECT_EQ(win::LoadStringResource(c.id, buf, sizeof buf), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buf, c.text) << c.id;
    }

    char small[5];
    // Five bytes hold four characters and the terminator, and the count returned is that of the
    // cut text. With a size of 1 only the terminator fits, and a null buffer gives 0 whatever the
    // size.
    EXPECT_EQ(win::LoadStringResource(224, small, sizeof small), 4);
    EXPECT_STREQ(small, "The ");
    EXPECT_EQ(win::LoadStringResource(224, small, 1), 0);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(win::LoadStringResource(224, nullptr, 10), 0);
}
