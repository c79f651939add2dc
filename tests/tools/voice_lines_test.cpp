// qova-sound voices from outside: every folder gets every line, a line
// sounds the same whatever was said before it, and as espeak-ng alone says it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "core/command_run.h"
#include "core/temp_folder.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the file so that sound can be compared by rate and samples, leaving header differences
// out. A file that fails to parse is reported with the reader's message, and the test goes on.
audio::Wave Read(const fs::path& path) {
    const std::vector<uint8_t> bytes = Bytes(path);
    audio::Wave wave;
    std::string error;
    EXPECT_TRUE(audio::ReadWave(bytes.data(), bytes.size(), &wave, &error)) << path << ": " << error;
    return wave;
}

// The name gives both the line file and the output folder, so calls with different names keep
// their results apart. The caller checks the status.
CommandRun Speak(const TempFolder& folder, const std::string& name, const std::string& lines) {
    const std::string file = folder.File(name + ".txt");
    std::ofstream(file) << lines;
    return RunCommand(BuiltTool("qova-sound").string() + " voices '" + file + "' '" + folder.File(name) + "'");
}

const char* const kFolders[] = {"Amr", "Brit", "Can", "Fr", "FrEng", "Ger", "GerEng"};

}  // namespace

TEST(VoiceLines, ALineSoundsTheSameAfterOthersAndAsEspeakSaysItAlone) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string second = "2 | Take cover! | À couvert ! | In Deckung!\n";
    const CommandRun both = Speak(folder, "both", "# two lines\n1 | Fire! | Feu ! | Feuer!\n" + second);
    ASSERT_EQ(both.status, 0) << both.output;
    // Two lines in seven folders make 14; the line starting with # is not counted.
    EXPECT_NE(both.output.find(": 14 voice lines spoken, 0 silent"), std::string::npos) << both.output;
    const CommandRun alone = Speak(folder, "alone", second);
    ASSERT_EQ(alone.status, 0) << alone.output;

    for (const char* f : kFolders) {
        const fs::path after = fs::path(folder.File("both")) / f / "2.wav";
        ASSERT_TRUE(fs::exists(fs::path(folder.File("both")) / f / "1.wav")) << f;
        // Compared inside EXPECT_TRUE, so a mismatch prints the message and not two whole files of
        // bytes.
        EXPECT_TRUE(Bytes(after) == Bytes(fs::path(folder.File("alone")) / f / "2.wav"))
            << f << ": the line sounds otherwise after another";
    }

    // The German line, and the British English whose name is a language, as
    // espeak-ng's own command line says them.
    struct Case {
        const char* folder;
        const char* voice;
        const char* text;
    };
    for (const Case& c : {Case{"Ger", "de", "In Deckung!"}, Case{"Brit", "en-gb", "Take cover!"}}) {
        const std::string own = folder.File(std::string("espeak_") + c.folder + ".wav");
        // The speed has to be the one the tool speaks at, or the samples could not match. The --
        // ends the options, so the text is never taken for one.
        const CommandRun run =
            RunCommand(std::string("espeak-ng -v ") + c.voice + " -s 165 -w '" + own + "' -- '" + c.text + "'");
        // The skip leaves the test at once, but the comparisons between the two runs have been
        // made by then.
        if (run.status != 0) GTEST_SKIP() << "espeak-ng's command line is not here";
        const audio::Wave expected = Read(own), got = Read(fs::path(folder.File("both")) / c.folder / "2.wav");
        EXPECT_EQ(got.sampleRate, expected.sampleRate) << c.folder;
        // The lengths are checked apart from the samples, so a failure shows the two counts.
        EXPECT_EQ(got.samples.size(), expected.samples.size()) << c.folder;
        EXPECT_TRUE(got.samples == expected.samples) << c.folder << ": not as espeak-ng says it";
    }
}
