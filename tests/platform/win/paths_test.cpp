/*
 * Exercises path lookup on a real scratch folder: Windows spellings in any case, with backslashes
 * and code page bytes, must reach the files stored on disk. The fixture makes the folder, points
 * the environment variable at it and clears the path cache on both sides of a test, so nothing
 * remembered from one folder leaks into the next. Files are mostly made directly through the
 * standard library, behind the back of the code under test, which has to notice them. The last two
 * tests check pure name functions and need no folder.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "win/paths.h"

namespace fs = std::filesystem;

namespace {

// A scratch installation folder that QOVA_INSTALL_PATH points at.
class InstallFolder : public ::testing::Test {
protected:
    // The variable is set before the cache is cleared, so lookups made from here on start from the
    // new folder with nothing remembered.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qova_paths_XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // writable buffer, and root_ may be taken only afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        setenv("QOVA_INSTALL_PATH", root_.c_str(), 1);
        win::ClearPathCache();
    }
    void TearDown() override {
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        fs::remove_all(root_);
    }
    // Makes missing parent folders and stores the name exactly as spelled, without any case
    // matching. A file that already exists under that spelling is truncated and rewritten in
    // place, so it stays the same file; the stamp test relies on that.
    void Write(const std::string& relative, const std::string& text = "x") {
        fs::path p = fs::path(root_) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Takes over the open file and closes it, so the caller must pass a non-null file and not use
    // it again.
    std::string ReadAll(FILE* f) {
        std::string s;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
        return s;
    }
    std::string root_;
};

}  // namespace

TEST_F(InstallFolder, InstallPathComesFromTheEnvironment) {
    EXPECT_EQ(win::InstallPath(), root_);
    // The cache is not cleared between these changes, so a new value of the variable has to take
    // effect by itself; trailing slashes are trimmed from it.
    setenv("QOVA_INSTALL_PATH", (root_ + "//").c_str(), 1);
    EXPECT_EQ(win::InstallPath(), root_);
    unsetenv("QOVA_INSTALL_PATH");
    // Else the folder of the running program.
    EXPECT_EQ(win::InstallPath(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(InstallFolder, MixedCaseWindowsPathsOpenStoredFiles) {
    Write("data/base/GE_Units.txt", "units");
    FILE* f = win::FOpen("Data\\Base\\GE_UNITS.TXT", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "units");

    struct Case {
        const char* windows;
        const char* real;
    };
    // Separators may be doubled or mixed, "." drops out and "Base\\.." cancels itself. Where a
    // part is not on disk, the parts found so far take their stored spelling and the rest stays as
    // given: "Data" becomes "data", while "Missing/New File.SAV" is untouched. A trailing
    // separator is dropped.
    const Case cases[] = {
        {"Data\\Base\\GE_UNITS.TXT", "/data/base/GE_Units.txt"},
        {"data\\\\base//ge_units.txt", "/data/base/GE_Units.txt"},
        {".\\DATA\\.\\Base\\..\\base\\GE_Units.txt", "/data/base/GE_Units.txt"},
        {"Data\\Missing\\New File.SAV", "/data/Missing/New File.SAV"},
        {"DATA\\", "/data"},
    };
    for (const Case& c : cases) EXPECT_EQ(win::ResolvePath(c.windows), root_ + c.real) << c.windows;
    // A path that already starts with the installation folder is not put below it a second time;
    // its remaining parts are still matched in any case.
    EXPECT_EQ(win::ResolvePath(root_ + "\\DATA\\base"), root_ + "/data/base");
}

TEST_F(InstallFolder, ReadsOpenRegularFilesOnlyAndNeverWait) {
    Write("game/save/run.sav", "save");
    fs::create_directories(fs::path(root_) / "game/save/folder.sav");
    ASSERT_EQ(mkfifo((root_ + "/game/save/pipe.sav").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (root_ + "/game/save/zero.sav").c_str()), 0);
    struct Case {
        const char* path;
        const char* mode;
        bool opens;
    };
    // A pipe with no writer would hold the open; /dev/zero would never end.
    const Case cases[] = {
        {"Game\\Save\\run.sav", "rb", true},  {"Game\\Save\\run.sav", "r", true},
        {"Game\\Save\\folder.sav", "rb", false}, {"Game\\Save\\pipe.sav", "rb", false},
        {"Game\\Save\\zero.sav", "rb", false}, {"/dev/zero", "rb", false},
        {"/dev/null", "r", false},             {"Game\\Save\\none.sav", "rb", false},
    };
    // One column serves both calls: whatever opens for reading must also count as a regular file,
    // and whatever is refused must not.
    for (const Case& c : cases) {
        FILE* f = win::FOpen(c.path, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        EXPECT_EQ(win::IsRegularFile(c.path), c.opens) << c.path;
        if (f) { EXPECT_EQ(ReadAll(f), "save"); }
    }
    // Writing is not a read: the file is made.
    FILE* out = win::FOpen("Game\\Save\\new.sav", "wb");
    ASSERT_NE(out, nullptr);
    fclose(out);
    EXPECT_TRUE(win::IsRegularFile("Game\\Save\\new.sav"));
}

// A file's stamp stays while it is untouched and changes when it is written
// again, in place with another length or beside it and renamed over it
// with the same bytes; a folder or a missing file has none.
TEST_F(InstallFolder, AFilesStampChangesWhenItIsWrittenAgain) {
    Write("Models/Rifle/019.anm", "walk");
    win::FileStamp first, same;
    ASSERT_TRUE(win::StampOfFile("models\\rifle\\019.anm", first));
    ASSERT_TRUE(win::StampOfFile("MODELS\\RIFLE\\019.ANM", same));
    // Two spellings of one path lead to the same file, so the stamps must be equal.
    EXPECT_EQ(first, same);
    EXPECT_EQ(first.size, 4u);

    // The length goes from 4 to 6 bytes, so the stamps differ even if both writes fall within one
    // tick of the file clock.
    Write("Models/Rifle/019.anm", "walked");
    win::FileStamp longer;
    ASSERT_TRUE(win::StampOfFile("models\\rifle\\019.anm", longer));
    EXPECT_EQ(longer.size, 6u);
    EXPECT_FALSE(longer == first);

    Write("Models/Rifle/019.new", "walked");
    ASSERT_TRUE(win::RenameFile("models\\rifle\\019.new", "models\\rifle\\019.anm"));
    win::FileStamp renamed;
    ASSERT_TRUE(win::StampOfFile("models\\rifle\\019.anm", renamed));
    // Size and bytes are the same as before, 6 and "walked", so the length cannot show the change.
    // The number can: the new file existed beside the old one before it was renamed over it.
    EXPECT_NE(renamed.number, longer.number);
    EXPECT_FALSE(renamed == longer);

    // A failed call must leave its output alone. The copy starts equal to renamed and must still
    // be equal after both failures.
    win::FileStamp untouched = renamed;
    EXPECT_FALSE(win::StampOfFile("models\\rifle", untouched));
    EXPECT_FALSE(win::StampOfFile("models\\rifle\\020.anm", untouched));
    EXPECT_EQ(untouched, renamed);
}

// Needs a file system that tells case apart, or the second write would replace the first file. In
// byte order 'T' (0x54) comes before 't' (0x74), which is why "TWIN.TXT" settles on "Twin.txt".
TEST_F(InstallFolder, ExactNameWinsAmongCaseTwins) {
    Write("Twin.txt", "upper");
    Write("twin.txt", "lower");
    EXPECT_EQ(win::ResolvePath("twin.txt"), root_ + "/twin.txt");
    EXPECT_EQ(win::ResolvePath("Twin.txt"), root_ + "/Twin.txt");
    // Neither exact: the first in byte order, every time.
    EXPECT_EQ(win::ResolvePath("TWIN.TXT"), root_ + "/Twin.txt");
}

// Two spellings of one name anywhere on the way to a folder or, deep,
// below it are both named; one spelling of each is no clash, whatever
// case the folder is asked in.
TEST_F(InstallFolder, SpellingClashesOnTheWayAndBelowAreNamed) {
    // A row lists the files to make, the folder to ask about and the pairs expected back. The
    // pairs are relative to the installation folder, use forward slashes, and have the spelling
    // that is first in byte order in front.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* folder;
        bool deep;
        std::vector<std::pair<std::string, std::string>> clashes;
    };
    // Without deep, the entries of the folder itself are still compared, but not what lies inside
    // them. In the row with clashes down both spellings, Game and game clash first, and then A.btl
    // and a.btl inside game/battles. The a.btl under Game is no partner for either, because only
    // names within one folder are compared.
    const std::vector<Case> cases = {
        {"one spelling each", {"data/base/US_UNITS.TXT", "models/Buildings/barn.dff"}, "Data\\Base", false, {}},
        {"two spellings of the top folder",
         {"Data/Base/US_UNITS.TXT", "data/base/US_UNITS.TXT"},
         "data\\base",
         false,
         {{"Data", "data"}}},
        {"two spellings of a file in the folder",
         {"data/base/US_UNITS.TXT", "data/base/us_units.txt"},
         "DATA\\BASE",
         false,
         {{"data/base/US_UNITS.TXT", "data/base/us_units.txt"}}},
        {"two spellings of a folder below, deep",
         {"models/buildings/barn.dff", "models/Buildings/house.dff"},
         "models",
         true,
         {{"models/Buildings", "models/buildings"}}},
        {"below, but not deep", {"models/buildings/barn.dff", "models/Buildings/house.dff"}, "models", false,
         {{"models/Buildings", "models/buildings"}}},
        {"two levels below, deep only",
         {"models/world/a/x.dff", "models/world/a/X.dff"},
         "models",
         true,
         {{"models/world/a/X.dff", "models/world/a/x.dff"}}},
        {"two levels below, not deep", {"models/world/a/x.dff", "models/world/a/X.dff"}, "models", false, {}},
        {"clashes down both spellings",
         {"Game/battles/a.btl", "game/battles/a.btl", "game/battles/A.btl"},
         "game\\battles",
         false,
         {{"Game", "game"}, {"game/battles/A.btl", "game/battles/a.btl"}}},
        {"no such folder", {"data/base/x.txt"}, "models\\world", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from an empty folder at the same path, so both the files and whatever
        // was remembered about them have to go before the next ones are made.
        fs::remove_all(root_);
        fs::create_directories(root_);
        win::ClearPathCache();
        for (const std::string& file : c.files) Write(file);
        std::vector<std::pair<std::string, std::string>> found;
        for (const win::SpellingClash& clash : win::FindSpellingClashes(c.folder, c.deep))
            found.push_back({clash.first, clash.second});
        // Compared as a list, so the order of the pairs counts too: a clash higher up comes before
        // one below it.
        EXPECT_EQ(found, c.clashes);
    }
}

// Looks a name up before it exists, makes the file, and looks again: the answer must switch from
// the spelling asked for to the one stored. Any listing kept from the first lookup must therefore
// not outlive a change to the folder.
TEST_F(InstallFolder, FilesMadeAfterTheListingAreFound) {
    Write("game/save/a.sav");
    EXPECT_EQ(win::ResolvePath("Game\\Save\\B.SAV"), root_ + "/game/save/B.SAV");
    Write("game/save/b.sav");
    EXPECT_EQ(win::ResolvePath("Game\\Save\\B.SAV"), root_ + "/game/save/b.sav");

    // A folder last changed long before its listing was read: a miss trusts
    // the listing until an entry comes.
    Write("old/a.txt");
    // Dating the folder back an hour makes it look long settled. Writing b.txt then moves its
    // change time to the present, which is what shows that a listing read earlier is out of date.
    fs::last_write_time(root_ + "/old", fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(win::ResolvePath("OLD\\B.TXT"), root_ + "/old/B.TXT");
    Write("old/b.txt");
    EXPECT_EQ(win::ResolvePath("OLD\\B.TXT"), root_ + "/old/b.txt");

    // Written under the name asked for, then found by any case.
    FILE* f = win::FOpen("Game\\Save\\Slot One.sav", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(fs::exists(root_ + "/game/save/Slot One.sav"));
    EXPECT_TRUE(win::FileExists("GAME\\SAVE\\SLOT ONE.SAV"));
    // a.sav exists since the start of the test, so this rename lands on a file already there under
    // another spelling. Had it left both spellings behind, removing one would still let the last
    // FileExists find the other.
    EXPECT_TRUE(win::RenameFile("game\\save\\slot one.sav", "game\\save\\a.SAV"));
    EXPECT_FALSE(fs::exists(root_ + "/game/save/Slot One.sav"));
    EXPECT_TRUE(win::RemoveFile("Game\\Save\\A.sav"));
    EXPECT_FALSE(win::FileExists("Game\\Save\\A.sav"));
    // Neither Campaigns nor Deep exists yet, so both levels are made in one call, inside the
    // stored game/save and not beside it.
    EXPECT_TRUE(win::CreateFolder("Game\\Save\\Campaigns\\Deep"));
    EXPECT_TRUE(fs::is_directory(root_ + "/game/save/Campaigns/Deep"));
}

// On disk the letter is the UTF-8 pair C3 A9; the caller asks with the single byte 0xC9, its
// capital. The lookup must therefore both convert the name and ignore case beyond ASCII, and the
// listing must hand back the narrow byte 0xE9.
TEST_F(InstallFolder, CodePageNamesMapToUtf8OnDisk) {
    Write("saves/caf\xC3\xA9.sav", "accent");
    FILE* f = win::FOpen("SAVES\\CAF\xC9.SAV", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "accent");
    EXPECT_EQ(win::FindFiles("saves\\*.sav"), std::vector<std::string>{"caf\xE9.sav"});
}

TEST_F(InstallFolder, WildcardListingIsSortedWhateverTheFolderOrder) {
    // The same names made in opposite orders in two folders.
    const char* names[] = {"c.BTL", "a.btl", "B.btl", "notes.txt", "a.btl.bak", "Zulu.btl"};
    for (const char* n : names) Write(std::string("one/") + n);
    for (int i = 5; i >= 0; --i) Write(std::string("two/") + names[i]);
    // This folder's name fits the patterns below, yet it must not be listed. That is why "*.*"
    // counts six, the files alone.
    fs::create_directories(root_ + "/one/folder.btl");

    // The order ignores case. Plain byte order would put B.btl and Zulu.btl ahead of a.btl.
    const std::vector<std::string> expected = {"a.btl", "B.btl", "c.BTL", "Zulu.btl"};
    EXPECT_EQ(win::FindFiles("ONE\\*.btl"), expected);
    EXPECT_EQ(win::FindFiles("Two\\*.BTL"), expected);
    EXPECT_EQ(win::FindFiles("one\\*.*").size(), 6u);
    EXPECT_EQ(win::FindFiles("one\\?.btl"), (std::vector<std::string>{"a.btl", "B.btl", "c.BTL"}));
    EXPECT_TRUE(win::FindFiles("missing\\*.btl").empty());
}

TEST(Wildcard, MatchesLikeTheFileSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // "*.*" also takes a name without a dot. "a*b*c" on "aXbYbZc" needs the second star to run
    // past a later b, and "*x" on "xx" fails if the star stops at the first x. The whole name has
    // to be used up, so "aXbYc!" does not match.
    const Case cases[] = {
        {"*.wld", "Noon.WLD", true},   {"*.wld", "noon.wld.bak", false}, {"*", "", true},
        {"*.*", "README", true},       {"a*b*c", "aXbYbZc", true},       {"a*b*c", "aXbYc!", false},
        {"?.op", "1.op", true},        {"?.op", "12.op", false},         {"*x", "xx", true},
        {"game*", "GAME_01.sav", true}, {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(win::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Dots are refused only when they are the whole name, "." or "..", so "a..b" and ".hidden" pass.
// Separators of both kinds and the drive colon are refused wherever they stand.
TEST(PlainFileName, RefusesAnythingThatLeavesTheFolder) {
    for (const char* ok : {"GE_Units.txt", "My Battle.btl", "a..b", ".hidden"})
        EXPECT_TRUE(win::IsPlainFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "..\\x.sav", "a/b", "c:x", "sub\\x"})
        EXPECT_FALSE(win::IsPlainFileName(bad)) << bad;
    // The explicit length keeps the zero byte in the view; as a plain C string this would end
    // after "a" and pass.
    EXPECT_FALSE(win::IsPlainFileName(std::string_view("a\0b", 3)));
}
