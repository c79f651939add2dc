// Every tool from outside: an empty name, a folder and a missing file each
// get one line naming the path and what is wrong, with exit status 1; a
// command line the tool does not take gets its usage and status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "core/command_run.h"
#include "core/temp_folder.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

// What a path stands for in a command: a file read, a file written, a
// folder read or a folder written into.
enum class Kind { InFile, OutFile, InFolder, OutFolder };

// One row of a command table. The kind decides which refusals the first test expects of the row's
// "@" path; the usage test never reads it.
struct Call {
    const char* tool;
    std::string arguments;  // "@" is the path under test
    Kind kind;
};

// The quotes keep an empty path an argument of its own: "dump @" with an empty path becomes "dump
// ''", where bare text would leave the tool with no path at all. The path must hold no single
// quote itself.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The whole command goes out as one line of text, so a caller quotes whatever must stay a single
// argument.
CommandRun RunTool(const char* tool, const std::string& arguments) {
    return RunCommand(BuiltTool(tool).string() + " " + arguments);
}

class ToolArguments : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test starts
        // without its folder.
        ASSERT_TRUE(folder_.Ok());
        fs::create_directories(Folder());
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before a tool opens it.
        std::ofstream(File()) << "text\n";
    }
    std::string Folder() const { return folder_.File("folder"); }
    std::string File() const { return folder_.File("plain.txt"); }
    // Nothing in the fixture makes this file, and a test that uses the name must not make it
    // either.
    std::string Missing() const { return folder_.File("missing.txt"); }
    TempFolder folder_;
};

TEST_F(ToolArguments, AnEmptyNameAFolderAndAMissingFileGetOneLineAndStatusOne) {
    // These stand in for the arguments a row is not testing. The expected output names only the
    // path under test, so a tool has to refuse that path before it complains about anything else
    // on the line.
    const std::string any = File(), dir = Folder(), out = folder_.File("out.bin");
    // Each row needs an "@", and only the first one is replaced. Its kind describes that path
    // alone, whatever the other arguments are.
    const Call calls[] = {
        {"qova-model", "dump @", Kind::InFile},
        {"qova-model", "check @", Kind::InFile},
        {"qova-model", "model @ " + out, Kind::InFile},
        {"qova-model", "model " + any + " @", Kind::OutFile},
        {"qova-model", "animation @ " + out, Kind::InFile},
        {"qova-model", "animation-set @ " + dir, Kind::InFile},
        {"qova-model", "animation-set " + any + " @", Kind::OutFolder},
        {"qova-world", "dump @", Kind::InFile},
        {"qova-world", "check @", Kind::InFile},
        {"qova-world", "check " + any + " --install @", Kind::InFolder},
        {"qova-world", "write @ " + out, Kind::InFile},
        {"qova-world", "write " + any + " @", Kind::OutFile},
        {"qova-world", "write " + any + " " + out + " --elements @", Kind::InFile},
        {"qova-world", "cover @", Kind::InFile},
        {"qova-world", "cover " + any + " --install @", Kind::InFolder},
        {"qova-bitmap", "make @ " + out, Kind::InFile},
        {"qova-bitmap", "make " + any + " @", Kind::OutFile},
        {"qova-bitmap", "make-list @", Kind::InFile},
        {"qova-bitmap", "frames @ 2 " + out, Kind::InFile},
        {"qova-bitmap", "dump @", Kind::InFile},
        {"qova-battle", "run @", Kind::InFile},
        {"qova-battle", "dump-state @ --ticks 1", Kind::InFile},
        {"qova-battle", "replay " + any + " @", Kind::InFile},
        {"qova-battle", "record " + any + " @", Kind::OutFile},
        {"qova-battle", "run " + any + " --install @", Kind::InFolder},
        {"qova-db", "dump @", Kind::InFolder},
        {"qova-archive", "dump @", Kind::InFile},
        {"qova-archive", "dump-stream @", Kind::InFile},
        {"qova-archive", "dump " + any + " --install @", Kind::InFolder},
        {"qova-campaign", "dump @ --roundtrip", Kind::InFile},
        {"qova-campaign", "check @", Kind::InFile},
        {"qova-campaign", "dump " + any + " --install @", Kind::InFolder},
        {"qova-sound", "dump @", Kind::InFile},
        {"qova-sound", "make @ " + dir, Kind::InFile},
        {"qova-sound", "voices @ " + dir, Kind::InFile},
        {"qova-sound", "make " + any + " @", Kind::OutFolder},
        {"qova-video", "--frames 2 --font @ " + out, Kind::InFile},
        {"qova-video", "--frames 2 @", Kind::OutFile},
    };
    struct Form {
        const char* what;
        std::string path;  // as given
        std::string shown;  // as the line names it
    };
    // The empty name is shown as a pair of double quotes, so the line still has something to point
    // at; the other paths appear bare, without the shell's quotes. /dev/zero exists but is neither
    // a folder nor a regular file.
    const Form forms[] = {{"empty", "", "\"\""}, {"folder", dir, dir}, {"missing", Missing(), Missing()},
                          {"a file for a folder", any, any}, {"device", "/dev/zero", "/dev/zero"}};
    struct Refused {
        const char* tool;
        std::string arguments, expected;
    };
    // The commands are gathered first and run afterwards, so that they can go in batches whichever
    // row they came from.
    std::vector<Refused> runs;
    for (const Call& c : calls) {
        // A tool that is not there fails the test for each of its rows, but the other tools' rows
        // are still run.
        if (!fs::exists(BuiltTool(c.tool))) {
            ADD_FAILURE() << c.tool << " is not built";
            continue;
        }
        // An input file is refused in four forms (empty, folder, missing, device), an output file
        // in two (empty, folder), an input folder in four (empty, missing, file, device) and an
        // output folder in three (empty, file, device).
        for (const Form& f : forms) {
            // What each kind of path refuses, and why.
            std::string why;
            const bool file = c.kind == Kind::InFile || c.kind == Kind::OutFile;
            const bool in = c.kind == Kind::InFile || c.kind == Kind::InFolder;
            // A std::string, because == between two char pointers would compare addresses and not
            // the text.
            const std::string what = f.what;
            if (what == "empty") why = file ? "the file name is empty" : "the folder name is empty";
            else if (what == "folder" && file) why = "is a folder, not a file";
            else if (what == "missing" && in) why = file ? "no such file" : "no such folder";
            else if (what == "a file for a folder" && !file) why = "is a file, not a folder";
            // Read, it would never end.
            else if (what == "device" && file && in) why = "is not a regular file";
            else if (what == "device" && !file) why = "is a file, not a folder";
            // Among these are a missing name to be written, a folder where a folder is wanted and
            // the device as an output file.
            if (why.empty()) continue;  // a name the tool may use
            std::string arguments = c.arguments;
            // Without an "@" find gives npos and replace throws, so a row that lacks it stops the
            // test instead of running unchanged.
            arguments.replace(arguments.find('@'), 1, Quoted(f.path));
            // For "dump @" and the empty name, qova-model has to print exactly: qova-model: "":
            // the file name is empty. The newline is part of the comparison, so a second line of
            // output fails too.
            runs.push_back({c.tool, arguments, std::string(c.tool) + ": " + f.shown + ": " + why + "\n"});
        }
    }
    // Each run is a process of its own that mostly starts and stops: a few
    // at a time.
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < runs.size(); first += kAtOnce) {
        std::vector<std::future<CommandRun>> running;
        // The min cuts the last batch short: ten runs would go as 0-3, 4-7 and 8-9. The async
        // policy starts each run on a thread at once; the default policy could put it off until
        // get().
        for (size_t i = first; i < std::min(first + kAtOnce, runs.size()); ++i)
            running.push_back(std::async(std::launch::async, RunTool, runs[i].tool, runs[i].arguments));
        for (size_t i = first; i < first + running.size(); ++i) {
            // get() waits for its run, so the next batch starts only when this one is done. The
            // futures stand in starting order, which pairs running[i - first] with runs[i], and
            // the checks stay on the test's own thread.
            const CommandRun run = running[i - first].get();
            const std::string where = std::string(runs[i].tool) + " " + runs[i].arguments;
            EXPECT_EQ(run.status, 1) << where << "\n" << run.output;
            EXPECT_EQ(run.output, runs[i].expected) << where;
        }
    }
}

TEST_F(ToolArguments, ACommandLineTheToolDoesNotTakeGetsItsUsageAndStatusTwo) {
    const Call calls[] = {
        {"qova-model", "frobnicate x", Kind::InFile},
        {"qova-world", "write", Kind::InFile},
        {"qova-world", "check @ --installed x", Kind::InFile},
        {"qova-bitmap", "dump", Kind::InFile},
        {"qova-bitmap", "frames @ 101 x.bmp", Kind::InFile},
        {"qova-battle", "run @ --ticks many", Kind::InFile},
        {"qova-battle", "fight @", Kind::InFile},
        {"qova-db", "show", Kind::InFile},
        {"qova-archive", "show @", Kind::InFile},
        {"qova-archive", "dump @ --installed x", Kind::InFile},
        {"qova-campaign", "show @", Kind::InFile},
        {"qova-campaign", "check @ --roundtrip", Kind::InFile},
        {"qova-sound", "speak @", Kind::InFile},
        {"qova-video", "--size huge x.avi", Kind::InFile},
    };
    for (const Call& c : calls) {
        std::string arguments = c.arguments;
        // Some rows have no "@" because the missing path is the very thing they test. The path
        // goes in unquoted here, so it has to be a single shell word.
        if (size_t at = arguments.find('@'); at != std::string::npos) arguments.replace(at, 1, File());
        const CommandRun run = RunTool(c.tool, arguments);
        EXPECT_EQ(run.status, 2) << c.tool << " " << arguments << "\n" << run.output;
        // rfind from position 0 can match only at the start, so this asks for a prefix: either the
        // usage itself or a message headed by the tool's name.
        EXPECT_TRUE(run.output.rfind("usage: " + std::string(c.tool), 0) == 0 ||
                    run.output.rfind(std::string(c.tool) + ": ", 0) == 0)
            << c.tool << " " << arguments << "\n" << run.output;
    }
}

// A 24-bit BMP, bottom row first, every pixel grey.
void WriteGreyBmp(const std::string& path, int width, int height) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes, rounded up to
    // 12.
    const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b = {'B', 'M'};
    // BMP numbers are stored low byte first; the shifts give that order on any machine.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    const auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    // The file header's 14 bytes and the info header's 40 make 54, which is also where the pixels
    // start. For 1024 x 768 the size is 54 + 3072 * 768 = 2359350.
    u32(54 + row * uint32_t(height));
    u32(0);
    u32(54);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(24);
    // Compression, image size, two resolutions and two colour counts; zero compression means plain
    // pixels, which lets the image size be zero as well.
    for (int i = 0; i < 6; ++i) u32(0);
    // This relies on exactly the 54 header bytes being in b by now. Padding, where there is any,
    // gets the same grey value.
    b.resize(b.size() + size_t(row) * size_t(height), 0x80);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST_F(ToolArguments, ABitmapAboveTheReadersLimitIsCalledTooLargeWithTheLimit) {
    const std::string big = folder_.File("big.bmp"), fits = folder_.File("fits.bmp");
    WriteGreyBmp(big, 2000, 1000);
    // Exactly the limit on both sides, so this one shows that the limit itself is still accepted.
    WriteGreyBmp(fits, 1024, 768);
    CommandRun run = RunTool("qova-bitmap", "dump " + big);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qova-bitmap: " + big +
                              ": a picture of 2000 x 1000 pixels is too large; the game reads pictures of at most "
                              "1024 x 768\n");
    run = RunTool("qova-bitmap", "dump " + fits);
    EXPECT_EQ(run.status, 0) << run.output;
    // All 1024 * 768 = 786432 pixels fall under the one grey. Only the start of the dump is
    // compared.
    EXPECT_EQ(run.output.rfind("width 1024\nheight 768\ncolour 808080 count 786432 letter a\n", 0), 0u) << run.output;
}

TEST_F(ToolArguments, AVideoWithAFaceThatIsNoFontNamesTheFaceOnce) {
    const std::string face = folder_.File("face.ttf"), out = folder_.File("clip.avi");
    // An existing regular file, so the refusal has to come from its contents and not from its
    // path.
    std::ofstream(face, std::ios::binary) << "not a font at all";
    const CommandRun run = RunTool("qova-video", "--size 64x48 --frames 2 --font " + face + " " + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "qova-video: " + face + ": cannot be read as a font face\n");
    // A refused font must leave no video file behind.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ToolArguments, AVideoWithoutAFontOptionCarriesTheTitleInTheInstallationsFont) {
    const std::string titled = folder_.File("titled.avi"), untitled = folder_.File("untitled.avi");
    const std::string clip = "--size 64x48 --frames 40 ";
    CommandRun run = RunTool("qova-video", clip + titled);
    ASSERT_EQ(run.status, 0) << run.output;
    run = RunTool("qova-video", clip + "--title '' " + untitled);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The encoder is bit-exact: only the drawn title can tell the two apart.
    EXPECT_NE(bytes(titled), bytes(untitled));
    // The same arguments as the untitled clip, under another name: equal bytes show that runs do
    // not vary by themselves, so the difference above comes from the title.
    run = RunTool("qova-video", clip + "--title '' " + folder_.File("again.avi"));
    EXPECT_EQ(bytes(folder_.File("again.avi")), bytes(untitled));
}

}  // namespace
