// qova-sound: makes the game's sounds and prints what a wave holds.
//
//   qova-sound make RECIPE OUTDIR     mix every sound of a recipe (see
//                                     tools/lib/sound_recipe.h) into
//                                     OUTDIR/NAME
//   qova-sound voices LINES OUTDIR    speak every voice line into
//                                     OUTDIR/FOLDER/ID.wav for each voice
//                                     folder, with espeak-ng's library when
//                                     the build has it, else as silence of
//                                     the line's length
//   qova-sound dump FILE.wav          channels, sample size, rate, length
//
// A LINES file holds "ID | English | French | German" per line; "#" starts
// a comment.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/wave.h"
#include "tools/lib/sound_recipe.h"
#include "tools/lib/tool_arguments.h"
#include "win/file_writer.h"

#ifdef QOVA_ESPEAK
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#endif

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

// espeak-ng's library, loaded once. Each line is spoken in a child forked
// from the loaded voice: speaking leaves state behind in the library, and a
// line must sound the same whatever was said before it (as when each line
// had a process of its own), so the parent never speaks.
class Speaker {
public:
    Speaker() {
#ifdef QOVA_ESPEAK
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        ready_ = espeak_ng_Initialize(&context) == ENS_OK &&
                 espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) == ENS_OK;
        if (context) espeak_ng_ClearErrorContext(&context);
        if (ready_) espeak_SetSynthCallback(&Speaker::Collect);
#endif
    }
    bool Ready() const { return ready_; }

    // In a child that has set its voice: the line's samples, false when none.
    static bool Say(const std::string& text, audio::Wave* wave) {
#ifdef QOVA_ESPEAK
        samples_.clear();
        if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_AUTO | espeakPHONEMES | espeakENDPAUSE, nullptr, nullptr) != EE_OK ||
            espeak_ng_Synchronize() != ENS_OK || samples_.empty())
            return false;
        wave->channels = 1;
        wave->bitsPerSample = 16;
        wave->sampleRate = espeak_ng_GetSampleRate();
        wave->samples.clear();
        for (short s : samples_) {
            wave->samples.push_back(uint8_t(uint16_t(s)));
            wave->samples.push_back(uint8_t(uint16_t(s) >> 8));
        }
        return true;
#else
        (void)text;
        (void)wave;
        return false;
#endif
    }
    static bool SetVoice(const char* voice) {
#ifdef QOVA_ESPEAK
        // A name that is no voice's is taken as a language, as espeak-ng's
        // command line takes it ("en-gb").
        if (espeak_ng_SetVoiceByName(voice) != ENS_OK) {
            espeak_VOICE wanted{};
            wanted.languages = voice;
            if (espeak_ng_SetVoiceByProperties(&wanted) != ENS_OK) return false;
        }
        return espeak_SetParameter(espeakRATE, 165, 0) == EE_OK;
#else
        (void)voice;
        return false;
#endif
    }

private:
#ifdef QOVA_ESPEAK
    static int Collect(short* samples, int count, espeak_EVENT*) {
        if (samples) samples_.insert(samples_.end(), samples, samples + count);
        return 0;
    }
#endif
    static inline std::vector<short> samples_;
    bool ready_ = false;
};

// As long as the line would take to say: 70 ms a character.
audio::Wave SilenceFor(const std::string& say) {
    size_t letters = 0;
    for (unsigned char c : say) letters += (c & 0xC0) != 0x80;  // UTF-8 code points
    return qova_sound::Silence(std::max(0.5, 0.07 * static_cast<double>(letters)));
}

// A folder's child: its lines one after another, each in a child of its own.
// Exit status: 0, or 1 after the line that names a file it cannot write; the
// silent lines' count goes to `report`.
int SpeakFolder(const char* voice, const std::vector<std::pair<std::string, std::filesystem::path>>& lines,
                int report) {
    int silent = 0;
    const bool voiced = voice && Speaker::SetVoice(voice);
    for (const auto& [say, out] : lines) {
        bool spoken = false;
        if (voiced) {
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                audio::Wave wave;
                if (!Speaker::Say(say, &wave)) _exit(3);
                _exit(Save(out, wave) ? 0 : 1);
            }
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
                if (WEXITSTATUS(status) == 1) return Fail(out.string(), "cannot be written");
                spoken = WEXITSTATUS(status) == 0;
            }
        }
        if (!spoken) {
            if (!Save(out, SilenceFor(say))) return Fail(out.string(), "cannot be written");
            ++silent;
        }
    }
    return write(report, &silent, sizeof silent) == sizeof silent ? 0 : 1;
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
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    const Speaker speaker;
    // The folders side by side, one child each; one after another when
    // QOVA_JOBS holds the build to its jobs, this one of them.
    const char* jobs = std::getenv("QOVA_JOBS");
    const bool oneAtATime = jobs && std::atoi(jobs) > 0;
    struct Running {
        pid_t pid;
        int report;
    };
    std::vector<Running> running;
    int status = 0, silent = 0, total = 0;
    auto reap = [&](const Running& r) {
        int count = 0, child = 0;
        const bool told = read(r.report, &count, sizeof count) == sizeof count;
        close(r.report);
        if (waitpid(r.pid, &child, 0) != r.pid || !WIFEXITED(child) || WEXITSTATUS(child) != 0 || !told) status = 1;
        silent += count;
    };
    for (const Folder& f : folders) {
        std::vector<std::pair<std::string, std::filesystem::path>> said;
        for (const Line& l : lines)
            said.emplace_back(f.language == 1 ? l.french : f.language == 2 ? l.german : l.english,
                              std::filesystem::path(outDir) / f.name / (l.id + ".wav"));
        total += int(said.size());
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return Fail(outDir, "cannot start the speakers");
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            const int done = SpeakFolder(speaker.Ready() ? f.voice : nullptr, said, pipeEnds[1]);
            std::fflush(stdout);
            _exit(done);
        }
        close(pipeEnds[1]);
        if (pid < 0) {
            close(pipeEnds[0]);
            return Fail(outDir, "cannot start the speakers");
        }
        if (oneAtATime) reap({pid, pipeEnds[0]});
        else running.push_back({pid, pipeEnds[0]});
    }
    for (const Running& r : running) reap(r);
    if (status != 0) return status;
    std::printf("%s: %d voice lines spoken, %d silent\n", outDir.c_str(), total - silent, silent);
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
