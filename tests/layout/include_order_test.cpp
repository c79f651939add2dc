// Includes between the game folders point down the order in
// tests/include_order.txt; an upward include must be on its allow-list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// One exception to the order. It is matched on the exact pair of folder and file, so it covers a
// single header for a single folder. The file has to be written as IncludedFile returns it, for
// example "top/keys.h" and not "../top/keys.h".
struct Allowed {
    std::string from;  // folder
    std::string file;  // included file, from the source root
    std::string reason;
};

// The order runs from the lowest folder to the highest, and a folder's position in it becomes its
// rank in CheckIncludes. Callers look at errors first, since the other two lists are filled even
// when some lines are wrong.
struct IncludeRules {
    std::vector<std::string> order;
    std::vector<Allowed> allowed;
    std::vector<std::string> errors;  // lines of the rules file that make no sense
};

// Carriage returns are cut too, so a rules file with Windows line ends gives the same words. The
// early return for a blank string is needed because substr throws when its start is npos.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Collects errors and reads on, so one run reports each bad line. A file that cannot be opened
// gives one error and empty lists, because the first getline already fails.
IncludeRules ReadRules(const fs::path& path) {
    IncludeRules rules;
    std::ifstream in(path);
    if (!in) rules.errors.push_back(path.string() + ": cannot be read");
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line. A '#' cannot be part of
        // a reason, as everything from it onward is dropped before the words are split.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        const std::string where = path.filename().string() + ":" + std::to_string(number) + ": ";
        if (keyword == "order") {
            // The order may be spread over several lines, each going on where the last one
            // stopped: "order low mid" followed by "order top" gives low, mid, top.
            for (std::string folder; words >> folder;) {
                if (std::find(rules.order.begin(), rules.order.end(), folder) != rules.order.end())
                    rules.errors.push_back(where + folder + " is listed twice");
                rules.order.push_back(folder);
            }
        } else if (keyword == "allow") {
            Allowed a;
            words >> a.from >> a.file;
            // Takes the rest of the line with its inner spaces. The blank after the file name is
            // still in front of it, hence the Trim. If a word was missing before, this read fails
            // as well and the reason stays empty, which the next check reports.
            std::getline(words, a.reason);
            a.reason = Trim(a.reason);
            if (a.from.empty() || a.file.empty() || a.reason.empty())
                rules.errors.push_back(where + "an allowed include needs a folder, a file and a reason");
            else
                rules.allowed.push_back(a);
        } else {
            rules.errors.push_back(where + "unknown keyword " + keyword);
        }
    }
    // Runs after the whole file is read, so an allow line may stand before the order line that
    // names its folder. Allowed keeps no line number, so this message has none.
    for (const Allowed& a : rules.allowed)
        if (std::find(rules.order.begin(), rules.order.end(), a.from) == rules.order.end())
            rules.errors.push_back("allowed include from " + a.from + ", which is not in the order");
    return rules;
}

// The file an include line names, relative to the source root, as the
// compiler finds it: a quoted name first beside the including file, then
// from the root; a name that climbs out of its folder ("../shell/x.h")
// from where it stands.
std::string IncludedFile(const fs::path& root, const fs::path& includer, const std::string& name,
                         bool quoted) {
    fs::path folder = includer.parent_path();
    // The includer is relative to the root, so the result is too: "../low/base.h" in mid/widget.h
    // becomes mid/../low/base.h and then low/base.h.
    fs::path beside = (folder / name).lexically_normal();
    bool relative = name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
    // A name starting with "./" or "../" is resolved from its folder even if no such file exists,
    // so a broken upward include still counts. Other quoted names need the file to exist: "base.h"
    // in low/base.cpp gives low/base.h, while "top/keys.h" in mid falls through to the root.
    if (quoted && (relative || fs::exists(root / beside))) return beside.generic_string();
    // The generic form has forward slashes on every platform, which the comparison with the rules
    // and the search for the first '/' in CheckIncludes rely on.
    return fs::path(name).lexically_normal().generic_string();
}

// The comparison is case-sensitive and includes the dot. A file with another extension is not
// scanned, so a new kind of source file has to be added here before its includes are checked.
bool IsSource(const fs::path& p) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".cpp", ".cc", ".inl", ".ipp"};
    return kExtensions.count(p.extension().string()) != 0;
}

struct CheckResult {
    std::vector<std::string> upward;         // "file:line: ..." for each edge not allowed
    std::vector<std::string> unusedAllowed;  // allow-list entries no include needs
};

// Scans the text of each source file under the ordered folders and compares the rank of the
// including folder with that of the included one. No preprocessor runs, so an include inside an
// inactive #if block counts like any other.
CheckResult CheckIncludes(const fs::path& root, const IncludeRules& rules) {
    std::map<std::string, size_t> rank;
    for (size_t i = 0; i < rules.order.size(); ++i) rank[rules.order[i]] = i;
    std::set<std::pair<std::string, std::string>> used;
    CheckResult result;
    // Group 1 is the opening quote or bracket, which decides how the name is looked up, and group
    // 2 is the name. Blanks may stand before and after the '#'. The anchor at the line start keeps
    // includes behind "//" from matching.
    static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    for (const std::string& folder : rules.order) {
        // A folder that is in the order but not on disk is passed over, as the directory iterator
        // would throw on it.
        if (!fs::is_directory(root / folder)) continue;
        std::vector<fs::path> files;
        // Files in subfolders are taken as well and count for the top folder: low/deep/more.h has
        // the rank of low.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file() && IsSource(entry.path()))
                files.push_back(fs::relative(entry.path(), root));
        // Directory iteration has no fixed order. Sorting keeps the report the same from run to
        // run, and the tests below compare it entry by entry.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(root / file);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, kInclude)) continue;
                std::string target = IncludedFile(root, file, m[2].str(), m[1].str() == "\"");
                // The first part of the path decides the rank. A name without a slash, such as
                // "vector", is kept whole and finds no rank unless a folder has that name.
                std::string targetFolder = target.substr(0, target.find('/'));
                auto to = rank.find(targetFolder);
                // Targets outside the ordered folders are ignored, and so are those in the same or
                // a lower folder. With low, mid, top ranked 0, 1, 2, mid including low stops here
                // (0 <= 1) and mid including top goes on (2 > 1).
                if (to == rank.end() || to->second <= rank[folder]) continue;
                auto allowed = std::find_if(rules.allowed.begin(), rules.allowed.end(),
                                            [&](const Allowed& a) { return a.from == folder && a.file == target; });
                if (allowed != rules.allowed.end()) {
                    // Reached only for an include that goes up, so an allowance for a downward
                    // include is never marked as used and ends up in unusedAllowed.
                    used.insert({folder, target});
                    continue;
                }
                result.upward.push_back(file.generic_string() + ":" + std::to_string(number) + ": " + folder +
                                        " includes " + target + ", which lies above it");
            }
        }
    }
    // Keeps the sequence of the rules file, which the expected lists in the tests depend on.
    for (const Allowed& a : rules.allowed)
        if (!used.count({a.from, a.file})) result.unusedAllowed.push_back(a.from + " " + a.file);
    return result;
}

// Allowed includes through which lock-step code would reach what is only
// shown or heard: the shell's headers (sound, audio), the view's (camera,
// input) and the muzzle flashes. Lock-step code goes through the display
// seam instead.
std::vector<std::string> LockStepDisplayAllowances(const IncludeRules& rules) {
    static const std::set<std::string> kLockStep = {"simulation", "battle"};
    std::vector<std::string> found;
    // The rfind calls with position 0 test for a prefix. This looks at the allow-list alone and
    // not at the source tree; CheckIncludes is what ties the list to the real includes.
    for (const Allowed& a : rules.allowed)
        if (kLockStep.count(a.from) && (a.file.rfind("shell/", 0) == 0 || a.file.rfind("view/", 0) == 0 ||
                                        a.file == "presentation/muzzle_flashes.h"))
            found.push_back(a.from + " " + a.file);
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += "  " + l + "\n";
    return text;
}

// An unset variable gives an empty path, which the tests assert against before they build any path
// from it.
fs::path SourceRoot() {
    const char* root = std::getenv("QOVA_SOURCE_DIR");
    return root ? fs::path(root) : fs::path();
}

// The engine's folders as the build lists them.
std::vector<std::string> EngineFolders(const fs::path& root) {
    // The file is read whole because the list may run over several lines; [^)]* also matches line
    // breaks and stops at the first closing parenthesis. A missing file or list gives an empty
    // result, which the caller asserts against.
    std::ifstream in(root / "cmake" / "QovaEngine.cmake");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    std::string s = text.str();
    std::vector<std::string> folders;
    if (!std::regex_search(s, m, std::regex(R"(set\(QOVA_ENGINE_DIRS([^)]*)\))"))) return folders;
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) folders.push_back(w);
    return folders;
}

TEST(IncludeOrder, GameFoldersIncludeOnlyDownwardOrAllowed) {
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "QOVA_SOURCE_DIR is not set";
    IncludeRules rules = ReadRules(root / "tests" / "include_order.txt");
    ASSERT_TRUE(rules.errors.empty()) << Lines(rules.errors);

    // Sorted copies are compared, as the build may list the folders in another sequence.
    // rules.order itself must stay unsorted, because CheckIncludes takes the ranks from it.
    std::vector<std::string> engine = EngineFolders(root), order = rules.order;
    ASSERT_FALSE(engine.empty());
    std::sort(engine.begin(), engine.end());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, engine) << "every engine folder needs its place in tests/include_order.txt";

    CheckResult result = CheckIncludes(root, rules);
    EXPECT_TRUE(result.upward.empty())
        << "Includes up the folder order; include a lower folder instead, or add the edge with its reason "
           "to tests/include_order.txt:\n"
        << Lines(result.upward);
    EXPECT_TRUE(result.unusedAllowed.empty())
        << "Allowed includes that nothing needs any more; remove them from tests/include_order.txt:\n"
        << Lines(result.unusedAllowed);
}

TEST(IncludeOrder, LockStepCodeReachesTheDisplayOnlyThroughItsSeam) {
    const fs::path root = SourceRoot();
    ASSERT_FALSE(root.empty()) << "QOVA_SOURCE_DIR is not set";
    IncludeRules rules = ReadRules(root / "tests" / "include_order.txt");
    EXPECT_TRUE(LockStepDisplayAllowances(rules).empty())
        << "simulation and battle reach sound, flashes and the camera through simulation/display_seam.h:\n"
        << Lines(LockStepDisplayAllowances(rules));

    // Each of the edges the seam replaced is caught when it comes back, even
    // with an include that needs it.
    std::string text;
    {
        // The real rules are the base for the planted edges, so the loop below also shows that an
        // edge is found among the existing entries.
        std::ifstream in(root / "tests" / "include_order.txt");
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    for (const char* edge : {"simulation shell/sound_facade.h", "simulation view/camera.h",
                             "simulation presentation/muzzle_flashes.h", "battle view/camera.h",
                             "battle view/world_load.h"}) {
        TempFolder folder;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before ReadRules opens it. The added line stands on its own only if the real rules file
        // ends with a line break.
        std::ofstream(folder.Path() / "rules.txt") << text << "allow " << edge << " voices, flashes, the eye\n";
        EXPECT_EQ(LockStepDisplayAllowances(ReadRules(folder.Path() / "rules.txt")),
                  (std::vector<std::string>{edge}));
    }
}

// A small tree with three folders and includes of every kind.
class IncludeOrderFixture : public ::testing::Test {
protected:
    // Creates the folders on the way and replaces a file that is already there. The stream is
    // closed on return, so the text can be read at once.
    void Write(const std::string& relative, const std::string& text) {
        fs::path path = folder_.Path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The rules lie beside the game folders, not in one, so the scan does not meet them. The file
    // name shows up in the expected error texts.
    IncludeRules Rules(const std::string& text) {
        Write("rules.txt", text);
        return ReadRules(folder_.Path() / "rules.txt");
    }
    CheckResult Check(const IncludeRules& rules) { return CheckIncludes(folder_.Path(), rules); }

    void SetUp() override {
        Write("low/base.h", "#pragma once\n#include <vector>\n#include \"win/clock.h\"\n");
        Write("low/base.cpp", "#include \"low/base.h\"\n#include \"base.h\"\n");
        Write("mid/widget.h", "#include \"low/base.h\"\n#include \"../low/base.h\"\n");
        Write("mid/widget.cpp", "#include \"widget.h\"\n  #  include \"top/keys.h\"\n");
        Write("top/keys.h", "#include \"mid/widget.h\"\n");
        Write("top/app.cpp", "#include \"low/base.h\"\n#include \"mid/widget.h\"\n");
    }

    TempFolder folder_;
};

TEST_F(IncludeOrderFixture, DownwardAndAllowedIncludesPass) {
    IncludeRules rules = Rules("order low mid # comment\norder top\nallow mid top/keys.h the widget reads keys\n");
    ASSERT_TRUE(rules.errors.empty()) << Lines(rules.errors);
    CheckResult result = Check(rules);
    EXPECT_TRUE(result.upward.empty()) << Lines(result.upward);
    EXPECT_TRUE(result.unusedAllowed.empty()) << Lines(result.unusedAllowed);
}

TEST_F(IncludeOrderFixture, PlantedUpwardIncludesAreCaughtInEveryForm) {
    Write("low/planted.cpp",
          "#include \"mid/widget.h\"\n"      // from the root
          "#include \"../top/keys.h\"\n"     // relative, climbing out
          "#include <top/keys.h>\n"          // angle brackets
          "#include \"low/base.h\"\n");      // own folder
    // Two steps up from low/deep lead to mid/widget.h. This file comes first in the expected list
    // because "deep" sorts before "planted.cpp".
    Write("low/deep/more.h", "#include \"../../mid/widget.h\"\n");
    IncludeRules rules = Rules("order low mid top\nallow mid top/keys.h the widget reads keys\n");
    CheckResult result = Check(rules);
    EXPECT_EQ(result.upward, (std::vector<std::string>{
                                 "low/deep/more.h:1: low includes mid/widget.h, which lies above it",
                                 "low/planted.cpp:1: low includes mid/widget.h, which lies above it",
                                 "low/planted.cpp:2: low includes top/keys.h, which lies above it",
                                 "low/planted.cpp:3: low includes top/keys.h, which lies above it",
                             }));
}

TEST_F(IncludeOrderFixture, AnAllowedEdgeIsNarrowAndAStaleOneIsReported) {
    // The allowance is for one folder and one file: mid's include of
    // top/keys.h passes, low's does not, and the entry for low/base.h
    // (which lies below) and for a file nobody includes are stale.
    Write("low/planted.cpp", "#include \"top/keys.h\"\n");
    IncludeRules rules = Rules(
        "order low mid top\n"
        "allow mid top/keys.h the widget reads keys\n"
        "allow top low/base.h pointless\n"
        "allow mid top/gone.h removed long ago\n");
    CheckResult result = Check(rules);
    EXPECT_EQ(result.upward,
              (std::vector<std::string>{"low/planted.cpp:1: low includes top/keys.h, which lies above it"}));
    EXPECT_EQ(result.unusedAllowed, (std::vector<std::string>{"top low/base.h", "mid top/gone.h"}));
}

// The same tree passes with the allowance, so the one reported line shows that the allowance alone
// makes the difference.
TEST_F(IncludeOrderFixture, WithoutTheAllowanceTheDesignedEdgeFails) {
    CheckResult result = Check(Rules("order low mid top\n"));
    EXPECT_EQ(result.upward,
              (std::vector<std::string>{"mid/widget.cpp:2: mid includes top/keys.h, which lies above it"}));
}

TEST_F(IncludeOrderFixture, MalformedRulesAreReported) {
    IncludeRules rules = Rules(
        "order low mid\n"
        "order mid top\n"
        "allow mid top/keys.h\n"
        "allow nowhere top/keys.h no such folder\n"
        "permit mid top/keys.h wrong word\n");
    EXPECT_EQ(rules.errors, (std::vector<std::string>{
                                "rules.txt:2: mid is listed twice",
                                "rules.txt:3: an allowed include needs a folder, a file and a reason",
                                "rules.txt:5: unknown keyword permit",
                                "allowed include from nowhere, which is not in the order",
                            }));
    // A missing file must give an error, or it would look like valid rules without any folders.
    EXPECT_FALSE(ReadRules(folder_.Path() / "missing.txt").errors.empty());
}

}  // namespace
