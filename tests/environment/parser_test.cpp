// The key/value parser: line forms, value forms, lookups and error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "environment/parser.h"
#include "win/debug.h"

namespace {

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the file name, so different tests running at the same
        // time do not overwrite each other's input.
        path_ = (std::filesystem::temp_directory_path() /
                 ("qova_parser_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                    .string();
    }
    void TearDown() override {
        std::filesystem::remove(path_);
    }
    // Writes the text and parses it into parser_.
    bool Parse(const std::string& text) {
        // Binary mode keeps \r\n and bytes above 127 as written. The stream is a temporary and
        // closes at the end of the statement, so the text is on disk before the parser opens it.
        // The parser is not cleared: a second call adds to the keys of the first.
        std::ofstream(path_, std::ios::binary) << text;
        return parser_.ParseFile(path_.c_str());
    }
    // Leaves the key selected, and tests go on to call GetValue directly on that. Null means
    // either a missing key or a missing value.
    ParserValue* Value(const char* key, const char* name) {
        return parser_.SetKey(key) ? parser_.GetValue(name) : nullptr;
    }

    ParserClass parser_;
    std::string path_;
    // Collects the parser's messages, which the tests compare word for word.
    win::DebugOutputCapture reports_;
};

}  // namespace

TEST_F(ParserTest, NumberLinesWithAnyBlanksAndLineEnds) {
    const char* lines[] = {"NAME=5\n", "NAME = 5\n", "  \tNAME\t=\t5\n", "NAME= 5\r\n", "NAME =5", "NAME = 5 # note\n"};
    for (const char* line : lines) {
        // Without this, a line that failed to parse could pass on the value left by the line
        // before it.
        parser_.Clear();
        ASSERT_TRUE(Parse(std::string("[K]\r\n") + line)) << line;
        ParserValue* v = Value("K", "NAME");
        ASSERT_NE(v, nullptr) << line;
        EXPECT_EQ(v->integer, 5) << line;
        EXPECT_EQ(v->boolean, 1) << line;
        EXPECT_FLOAT_EQ(v->real, 5.0f) << line;
        // A number fills the integer, the boolean and the real together and leaves the text empty.
        EXPECT_STREQ(v->text.GetNarrow(), "") << line;
    }
    EXPECT_EQ(reports_.Text(), "");
}

TEST_F(ParserTest, ValueForms) {
    // Some forms to note: TRUE is no number and leaves all fields at zero; text after a closing
    // quote is dropped, while an open quote takes the line end with it; a vector part that is
    // missing or unreadable becomes 0, as in H and J.
    ASSERT_TRUE(Parse("[K]\n"
                      "A = 1.75\n"
                      "B = 0.5\n"
                      "C = TRUE\n"
                      "D = \"quoted text\" trailing\n"
                      "E = \"open quote\n"
                      "F = <1 2 3>\n"
                      "G = < 1.5, 2, 3, >\n"
                      "H = <1 2>\n"
                      "I =\n"
                      "J = <4.0 x 6>\n"
                      // Whole numbers: exact in the integer above 2^24, where
                      // the float rounds; the whole flag tells them from
                      // numbers the integer cut or saturated.
                      "W1 = 16777217\n"
                      "W2 = 2147483647\n"
                      "W3 = -2147483648\n"
                      "W4 = +7 # note\n"
                      "N1 = 2147483648\n"
                      "N2 = -2147483649\n"
                      "N3 = 16777217.0\n"
                      "N4 = 5x\n"
                      "N5 = 1e3\n"
                      "N6 = -\n"));
    // The integer and the real are read separately: 1e3 gives 1, stopping at the e, but 1000.0 as
    // a real. The boolean follows the cut integer, so 0.5 gives 0. The whole flag needs digits
    // alone that fit the integer: 16777217.0 has the right integer and still no flag. The lowest
    // integer is written as -2147483647 - 1 because 2147483648 does not fit an int.
    struct Case {
        const char* name;
        int integer, boolean;
        float real;
        const char* text;
        float x, y, z;
        int whole;
    } cases[] = {
        {"A", 1, 1, 1.75f, "", 0, 0, 0, 0},
        {"B", 0, 0, 0.5f, "", 0, 0, 0, 0},
        {"C", 0, 0, 0.0f, "", 0, 0, 0, 0},
        {"D", 0, 0, 0.0f, "quoted text", 0, 0, 0, 0},
        {"E", 0, 0, 0.0f, "open quote\n", 0, 0, 0, 0},
        {"F", 0, 0, 0.0f, "", 1, 2, 3, 0},
        {"G", 0, 0, 0.0f, "", 1.5f, 2, 3, 0},
        {"H", 0, 0, 0.0f, "", 1, 2, 0, 0},
        {"I", 0, 0, 0.0f, "", 0, 0, 0, 0},
        {"J", 0, 0, 0.0f, "", 4, 0, 6, 0},
        {"W1", 16777217, 1, 16777216.0f, "", 0, 0, 0, 1},
        {"W2", 2147483647, 1, 2147483648.0f, "", 0, 0, 0, 1},
        {"W3", -2147483647 - 1, 1, -2147483648.0f, "", 0, 0, 0, 1},
        {"W4", 7, 1, 7.0f, "", 0, 0, 0, 1},
        {"N1", 2147483647, 1, 2147483648.0f, "", 0, 0, 0, 0},
        {"N2", -2147483647 - 1, 1, -2147483648.0f, "", 0, 0, 0, 0},
        {"N3", 16777217, 1, 16777216.0f, "", 0, 0, 0, 0},
        {"N4", 5, 1, 5.0f, "", 0, 0, 0, 0},
        {"N5", 1, 1, 1000.0f, "", 0, 0, 0, 0},
        {"N6", 0, 0, 0.0f, "", 0, 0, 0, 0},
    };
    ASSERT_TRUE(parser_.SetKey("K"));
    for (const Case& c : cases) {
        ParserValue* v = parser_.GetValue(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->whole, c.whole) << c.name;
        EXPECT_EQ(v->integer, c.integer) << c.name;
        EXPECT_EQ(v->boolean, c.boolean) << c.name;
        EXPECT_FLOAT_EQ(v->real, c.real) << c.name;
        EXPECT_STREQ(v->text.GetNarrow(), c.text) << c.name;
        EXPECT_FLOAT_EQ(v->vector[0], c.x) << c.name;
        EXPECT_FLOAT_EQ(v->vector[1], c.y) << c.name;
        EXPECT_FLOAT_EQ(v->vector[2], c.z) << c.name;
    }
}

TEST_F(ParserTest, LaterKeysAndValuesWin) {
    ASSERT_TRUE(Parse("# a comment\n"
                      "#NAME = 9\n"
                      "[General]\n"
                      "ONLY_FIRST = 1\n"
                      "V = 1\n"
                      "[General] trailing text\n"
                      "V = 2\n"
                      "V = 3\n"
                      "  # indented comment\n"
                      "\n"
                      "[Open\n"
                      "X = 1\n"));
    // Two General keys and one Open: a repeated section becomes a key of its own and is not
    // merged.
    EXPECT_EQ(parser_.KeyCount(), 3);
    ASSERT_TRUE(parser_.SetKey("General"));
    EXPECT_EQ(parser_.GetValue("V")->integer, 3);
    // The newest General hides the older one completely, so a value found just in the first is out
    // of reach.
    EXPECT_EQ(parser_.GetValue("ONLY_FIRST"), nullptr);
    // Both V lines are stored; the lookup returns the later one.
    EXPECT_EQ(parser_.CurrentKey()->valueCount, 2);
    EXPECT_FALSE(parser_.SetKey("GENERAL"));  // names are case-sensitive
    // A failed SetKey also drops the key selected before, so a GetValue after it finds nothing.
    EXPECT_EQ(parser_.CurrentKey(), nullptr);
    EXPECT_FALSE(parser_.SetKey("Open"));
    EXPECT_TRUE(parser_.SetKey("Open\n"));  // the line end belongs to the name
    EXPECT_EQ(parser_.GetValue("X")->integer, 1);
}

TEST_F(ParserTest, ErrorTexts) {
    ASSERT_TRUE(Parse("EARLY = 4\n"
                      "[K]\n"
                      "NOEQUALS 5\n"
                      "=7\n"));
    ASSERT_TRUE(parser_.SetKey("K"));
    // From the line "=7": what stands before the equals sign is the name, even if it is empty.
    EXPECT_EQ(parser_.GetValue("")->integer, 7);  // an empty name is a name
    EXPECT_EQ(parser_.GetValue("NOEQUALS"), nullptr);
    // The failed selection leaves no current key, which is why the next lookup reports a missing
    // key and not a missing value.
    parser_.SetKey("MISSING");
    EXPECT_EQ(parser_.GetValue("V"), nullptr);
    // A second parser, reporting into the same capture.
    ParserClass other;
    EXPECT_FALSE(other.ParseFile("no_such_folder\\file.txt"));
    // In the order of the calls: the two messages from parsing, then one for each failed lookup,
    // then the failed open. The value of EARLY is quoted raw with its blank and its line end, so
    // the full stop lands on the next line.
    const std::string expected =
        "ParserClass::ParseFile(" + path_ + ") - Value with no key:  4\n.\n"
        "ParserClass::ParseFile (" + path_ + ") - Value with no equals sign: NOEQUALS.\n"
        "ParserClass::GetValue() - Could not find value NOEQUALS.\n"
        "ParserClass::SetKey() - Could not find key MISSING.\n"
        "ParserClass::GetValue() - No key set on value: V.\n"
        "ParserClass::ParseFile() - Could not open file no_such_folder\\file.txt.\n";
    EXPECT_EQ(reports_.Text(), expected);
}

TEST_F(ParserTest, SecondFileAddsInFrontAndFailedOpenKeepsKeys) {
    ASSERT_TRUE(Parse("[A]\nV = 1\n"));
    ASSERT_TRUE(parser_.SetKey("A"));
    ASSERT_TRUE(Parse("[A]\nV = 2\n[B]\nW = 1\n"));
    // The selection is a particular key, not a name: it still points to the first file's A.
    // Selecting A anew finds the second file's and gives 2.
    EXPECT_EQ(parser_.GetValue("V")->integer, 1);  // the current key did not change
    EXPECT_EQ(Value("A", "V")->integer, 2);
    // A from each file, and B.
    EXPECT_EQ(parser_.KeyCount(), 3);
    EXPECT_FALSE(parser_.ParseFile("missing.txt"));
    // A failed open clears the loaded flag but not the keys, so the flag tells about the last file
    // and not about whether there is anything to look up.
    EXPECT_FALSE(parser_.IsLoaded());
    EXPECT_EQ(parser_.KeyCount(), 3);
    EXPECT_EQ(Value("B", "W")->integer, 1);
    parser_.Clear();
    EXPECT_EQ(parser_.KeyCount(), 0);
    EXPECT_EQ(parser_.CurrentKey(), nullptr);
}

TEST_F(ParserTest, LongLinesAreReadInPieces) {
    // 998 characters a read: the rest of the line is a line of its own.
    std::string line = "A = \"" + std::string(1200, 'x') + "\"\n";
    ASSERT_TRUE(Parse("[K]\n" + line + "B = 2\n"));
    ParserValue* a = Value("K", "A");
    ASSERT_NE(a, nullptr);
    // A, blank, equals sign, blank and quote take 5 of the 998 characters, leaving 993 of the x.
    // The other 207, with the closing quote, arrive as the next line, and B after them is read as
    // usual.
    EXPECT_EQ(a->text.Length(), 998 - 5);
    EXPECT_EQ(parser_.GetValue("B")->integer, 2);
    // The remainder has no equals sign.
    EXPECT_EQ(reports_.Text(), "ParserClass::ParseFile (" + path_ + ") - Value with no equals sign: " +
                                   std::string(1200 - 993, 'x') + "\".\n");
}

TEST_F(ParserTest, BytesBecomeCharactersOfTheSameValue) {
    ASSERT_TRUE(Parse("[Caf\xe9]\nV = \"\x80\"\n"));
    // Byte E9 has to match U+00E9, so names in a file can be looked up by the character of the
    // same value.
    ASSERT_TRUE(parser_.SetKey(QV_Util::String(u"Caf\u00e9")));
    const QV_Util::String& text = parser_.GetValue("V")->text;
    ASSERT_EQ(text.Length(), 1);
    // A Windows-1252 conversion would have made this byte the euro sign, U+20AC.
    EXPECT_EQ(text[0], u'\x80');  // no code-page conversion
}

TEST_F(ParserTest, HostileNumbersDoNotOverflow) {
    ASSERT_TRUE(Parse("[K]\nBIG = 99999999999999999999\nNEG = -99999999999999999999\nHUGE = 1e999\n"));
    // Integers stop at the limits of 32 bits instead of wrapping round; a real that is too large
    // becomes infinity.
    EXPECT_EQ(Value("K", "BIG")->integer, 2147483647);
    EXPECT_EQ(parser_.GetValue("NEG")->integer, -2147483647 - 1);
    EXPECT_TRUE(std::isinf(parser_.GetValue("HUGE")->real));
}

// Lookups go through an index of names; keys and values added after an
// earlier lookup, by a second file or by hand, are found all the same, the
// newest of a name first; a cleared parser finds nothing.
TEST_F(ParserTest, LookupsSeeWhatWasAddedAfterThem) {
    std::string many;
    for (int k = 0; k < 3000; ++k) many += "[S" + std::to_string(k) + "]\nV = " + std::to_string(k) + "\n";
    ASSERT_TRUE(Parse(many + "[K]\nX = 1\n"));
    // Looks something up before more is added, so that an index exists and the additions below
    // would be missed if it were not kept up to date.
    ASSERT_NE(Value("S2999", "V"), nullptr);
    EXPECT_EQ(Value("S2999", "V")->integer, 2999);
    EXPECT_EQ(Value("S0", "V")->integer, 0);
    EXPECT_EQ(Value("K", "X")->integer, 1);

    // K now exists twice and the newer must win, while the older keys stay within reach.
    ASSERT_TRUE(Parse("[K]\nX = 2\n[N]\nY = 3\n"));
    EXPECT_EQ(Value("K", "X")->integer, 2);
    EXPECT_EQ(Value("N", "Y")->integer, 3);
    EXPECT_EQ(Value("S1500", "V")->integer, 1500);

    ParserKey* byHand = parser_.AddKey();
    // The name is given after AddKey has returned, so an index that took names at the moment of
    // adding would not know this key. The value below is named late in the same way.
    byHand->name = QV_Util::String("H");
    ParserValue* v = byHand->AddValue();
    v->name = QV_Util::String("Z");
    v->integer = 7;
    ASSERT_NE(Value("H", "Z"), nullptr);
    EXPECT_EQ(Value("H", "Z")->integer, 7);
    // Added after Z was already found once: the lookup has to turn to the newer value, 8, and not
    // repeat the earlier answer.
    ParserValue* newer = byHand->AddValue();
    newer->name = QV_Util::String("Z");
    newer->integer = 8;
    EXPECT_EQ(Value("H", "Z")->integer, 8);

    parser_.Clear();
    // Parser messages up to here are dropped. The pointers byHand, v and newer are not used again
    // once the parser is cleared.
    reports_.Clear();
    EXPECT_EQ(parser_.FindKey(QV_Util::String("K")), nullptr);
    EXPECT_FALSE(parser_.SetKey("S0"));
}
