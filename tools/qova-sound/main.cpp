// qova-sound: makes the game's sounds and prints what a wave holds.
//
//   qova-sound make RECIPE OUTDIR     mix every sound of a recipe (see
//                                     tools/lib/sound_recipe.h) into
//                                     OUTDIR/NAME
//   qova-sound voices LINES OUTDIR    speak every voice line into
//                                     OUTDIR/FOLDER/ID.wav for each voice
//                                     folder, with espeak-ng when the machine
//                                     has it, else as silence of the line's
//                                     length
//   qova-sound dump FILE.wav          channels, sample size, rate, length
//
// A LINES file holds "ID | English | French | German" per line; "#" starts
// a comment.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "tools/lib/sound_recipe.h"
#include "tools/lib/tool_arguments.h"
#include "win/file_writer.h"

extern char** environ;

namespace {

constexpr char kTool[] = "qova-sound";

int Fail(const std::string& path, const std::string& why) { return tool::Fail(kTool, path, why); }

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::stringstream s;
    s << file.rdbuf();
    *text = s.str();
    return true;
}

bool Save(const std::filesystem::path& path, const audio::Wave& wave) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::vector<uint8_t> bytes = audio::EncodeWave(wave);
    return win::WriteFileSafely(path.string(), bytes.data(), bytes.size());
}

int Make(const std::string& recipePath, const std::string& outDir) {
    std::string text, error;
    if (!ReadText(recipePath, &text)) return Fail(recipePath, "cannot be read");
    std::vector<qova_sound::Sound> sounds;
    if (!qova_sound::MakeSounds(text, &sounds, &error)) return Fail(recipePath, error);
    for (const auto& s : sounds) {
        const std::filesystem::path out = std::filesystem::path(outDir) / s.name;
        if (!Save(out, s.wave)) return Fail(out.string(), "cannot be written");
    }
    std::printf("%s: %zu sounds\n", outDir.c_str(), sounds.size());
    return 0;
}

struct Line {
    std::string id, english, french, german;
};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool ReadLines(const std::string& text, std::vector<Line>* lines, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    for (int n = 1; std::getline(in, raw); ++n) {
        raw = Trim(raw.substr(0, raw.find('#')));
        if (raw.empty()) continue;
        std::vector<std::string> parts;
        std::stringstream s(raw);
        for (std::string part; std::getline(s, part, '|');) parts.push_back(Trim(part));
        if (parts.size() != 4 || parts[0].empty() || parts[0].find_first_not_of("0123456789") != std::string::npos) {
            *error = "line " + std::to_string(n) + ": ID | English | French | German";
            return false;
        }
        lines->push_back({parts[0], parts[1], parts[2], parts[3]});
    }
    return true;
}

// Runs espeak-ng into a wave; false when it is missing or fails.
bool Speak(const std::string& voice, const std::string& text, const std::filesystem::path& scratch,
           audio::Wave* wave) {
    std::string out = scratch.string();
    std::vector<std::string> args = {"espeak-ng", "-v", voice, "-s", "165", "-w", out, "--", text};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream file(out, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(scratch);
    return audio::ReadWave(bytes.data(), bytes.size(), wave, nullptr);
}

int Voices(const std::string& linesPath, const std::string& outDir) {
    std::string text, error;
    if (!ReadText(linesPath, &text)) return Fail(linesPath, "cannot be read");
    std::vector<Line> lines;
    if (!ReadLines(text, &lines, &error)) return Fail(linesPath, error);
    struct Folder {
        const char* name;
        const char* voice;
        int language;  // 0 English, 1 French, 2 German
    };
    // The English-speaking folders each get their own voice; the French and
    // German speakers' English keeps their accent.
    const Folder folders[] = {{"Amr", "en-us", 0},  {"Brit", "en-gb", 0},   {"Can", "en-us+m3", 0},
                              {"Fr", "fr", 1},      {"FrEng", "fr+m2", 0},  {"Ger", "de", 2},
                              {"GerEng", "de+m4", 0}};
    std::filesystem::path scratch = std::filesystem::path(outDir) / (".speak" + std::to_string(getpid()) + ".wav");
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    bool speaker = true;
    int spoken = 0, silent = 0;
    for (const Folder& f : folders) {
        for (const Line& l : lines) {
            const std::string& say = f.language == 1 ? l.french : f.language == 2 ? l.german : l.english;
            audio::Wave wave;
            if (speaker && Speak(f.voice, say, scratch, &wave)) {
                ++spoken;
            } else {
                // Once espeak-ng is found missing, stop asking.
                if (spoken == 0) speaker = false;
                // As long as the line would take to say: 70 ms a character.
                size_t letters = 0;
                for (unsigned char c : say) letters += (c & 0xC0) != 0x80;  // UTF-8 code points
                wave = qova_sound::Silence(std::max(0.5, 0.07 * static_cast<double>(letters)));
                ++silent;
            }
            const std::filesystem::path out = std::filesystem::path(outDir) / f.name / (l.id + ".wav");
            if (!Save(out, wave)) return Fail(out.string(), "cannot be written");
        }
    }
    std::filesystem::remove(scratch, ec);
    std::printf("%s: %d voice lines spoken, %d silent\n", outDir.c_str(), spoken, silent);
    return 0;
}

int Dump(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(path, "cannot be read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    audio::Wave wave;
    std::string error;
    if (!audio::ReadWave(bytes.data(), bytes.size(), &wave, &error)) return Fail(path, error);
    std::printf("%d channel(s), %d bits, %d Hz, %lld ms\n", wave.channels, wave.bitsPerSample, wave.sampleRate,
                static_cast<long long>(audio::WaveLengthMs(wave)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = ToolArguments(argc, argv, 2);
    std::string command = argc > 1 ? argv[1] : "";
    const bool intoFolder = (command == "make" || command == "voices") && args.size() == 2;
    if (intoFolder && (!tool::CheckInputFile(kTool, args[0]) || !tool::CheckOutputFolder(kTool, args[1])))
        return tool::kBadInput;
    if (command == "make" && intoFolder) return Make(args[0], args[1]);
    if (command == "voices" && intoFolder) return Voices(args[0], args[1]);
    if (command == "dump" && args.size() == 1) return tool::CheckInputFile(kTool, args[0]) ? Dump(args[0]) : tool::kBadInput;
    std::printf("usage: qova-sound make RECIPE OUTDIR | voices LINES OUTDIR | dump FILE.wav\n");
    return tool::kBadUsage;
}
