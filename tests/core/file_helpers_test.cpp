// File and data-file helpers: retrying open, line reading and counting,
// file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "win/message_box.h"

namespace {

// The tests run the file helpers against a real temporary file and, for the retry logic, against a
// substitute opener. FlakyOpen and the open test share these two counters: the test sets how many
// opens must fail and reads back how many were tried. The fixture gives each test its own path,
// records message boxes while it lives, and takes the substitute out again afterwards.
int g_attempts = 0;
int g_failuresLeft = 0;

// Ignores path and mode, so the named file need not exist. Once the failures are used up, it
// returns a temporary stream that vanishes when closed.
FILE* FlakyOpen(std::string_view, const char*) {
    ++g_attempts;
    if (g_failuresLeft > 0) {
        --g_failuresLeft;
        return nullptr;
    }
    return std::tmpfile();
}

class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps tests that run at the same time out of each other's file.
        path_ = std::filesystem::temp_directory_path() /
                ("qova_fh_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override {
        SetFileOpenForTest(nullptr);
        // Removing a file that was never written is no error, so tests that leave path_ alone can
        // share this.
        std::filesystem::remove(path_);
    }
    FILE* WriteAndOpen(const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is reopened. Binary mode keeps "\r\n" as given.
        std::ofstream(path_, std::ios::binary) << text;
        return std::fopen(path_.c_str(), "r");
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const win::MessageBoxRecord& box : capture_.Boxes()) texts.push_back(box.text);
        return texts;
    }
    std::filesystem::path path_;
    win::MessageBoxCapture capture_;
};

}  // namespace

TEST_F(FileHelpers, OpenRetriesThreeTimesThenShowsTheBox) {
    SetFileOpenForTest(FlakyOpen);
    g_attempts = 0;
    g_failuresLeft = 1;
    FILE* f = open_file_retry("data\\base\\X.TXT", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(g_attempts, 2);
    EXPECT_TRUE(Boxes().empty());

    g_attempts = 0;
    // A fourth attempt would succeed, so the null result proves that it stops after three.
    g_failuresLeft = 3;
    std::string longPath(5000, 'p');  // no fixed message buffer to overrun
    EXPECT_EQ(open_file_retry(longPath, "r"), nullptr);
    EXPECT_EQ(g_attempts, 3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Unable to open " + longPath);
}

TEST_F(FileHelpers, CountDataLines) {
    // The first three lines are headers. After them an empty line counts, and so does a last row
    // without a line feed: "row", "" and "row" make 3.
    struct Case {
        std::string text;
        int count;
    } cases[] = {
        {"h1\nh2\nh3\n", 0},
        {"h1\nh2\nh3\nrow\n\nrow", 3},
        {"h1\r\nh2\r\nh3\r\nrow\r\n", 1},
        {"h1\nh2\nh3\n" + std::string(20000, 'x') + "\n", 3},  // 9,999-character pieces
        {"h1\n", 0},
    };
    for (const Case& c : cases) {
        FILE* f = WriteAndOpen(c.text);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(count_data_lines(f), c.count) << c.text.substr(0, 30);
        EXPECT_EQ(std::ftell(f), 0);
        std::fclose(f);
    }
}

TEST_F(FileHelpers, ReadTextLineAndLength) {
    FILE* f = WriteAndOpen("abc\nlonger line\n");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(get_file_length(f), 16);
    EXPECT_EQ(std::ftell(f), 0);
    // Room for seven characters and the terminator: "longer line\n" comes back as 7 characters,
    // then the remaining 5.
    char buffer[8];
    EXPECT_EQ(read_text_line(buffer, sizeof buffer, f), 4);
    EXPECT_STREQ(buffer, "abc\n");
    EXPECT_EQ(read_text_line(buffer, sizeof buffer, f), 7);
    EXPECT_STREQ(buffer, "longer ");
    EXPECT_EQ(read_text_line(buffer, sizeof buffer, f), 5);
    EXPECT_EQ(read_text_line(buffer, sizeof buffer, f), 0);
    EXPECT_STREQ(buffer, "");
    std::fclose(f);
}

TEST_F(FileHelpers, WriteRetryWritesTheWholeBlock) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const int values[4] = {1, 2, 3, 4};
    // The result counts elements, not bytes: 4, not 16.
    EXPECT_EQ(write_file_retry(values, sizeof(int), 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::filesystem::file_size(path_), sizeof values);
}

TEST(FileNames, GetFileNameAndStripExtension) {
    struct Case {
        const char* path;
        const char* name;
        const char* stripped;
    } cases[] = {
        {"models\\noon.wld", "noon.wld", "models\\noon"},
        {"models/world/", "", "models/world/"},
        {"noon", "noon", "noon"},
        {"a.b\\c", "c", "a"},  // the last full stop anywhere counts
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Reused for both calls, so each must replace the old content, even with an empty result.
        std::string out;
        GetFileName(c.path, out);
        EXPECT_EQ(out, c.name) << c.path;
        StripExtension(c.path, out);
        EXPECT_EQ(out, c.stripped) << c.path;
        QV_Util::String wide;
        GetFileName(QV_Util::String(c.path), wide);
        EXPECT_STREQ(wide.GetNarrow(), c.name) << c.path;
        StripExtension(QV_Util::String(c.path), wide);
        EXPECT_STREQ(wide.GetNarrow(), c.stripped) << c.path;
    }
}
