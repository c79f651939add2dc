// qova-campaign dump FILE [--roundtrip] [--install DIR]: loads a battle file
// (".btl") with the game's reader and prints what every query of the battle
// answers: the world, both sides' group and reserve lists by group id and
// count, purchase points, control and victory locations, briefings and the
// ten victory texts by side and outcome; "invalid" and exit status 1 when
// the game would not take the file. With --roundtrip the battle is then
// written into an archive, read back through the class factory and printed
// again after a line "read back", and a last line gives "bytes N stream
// size M": the bytes written and what the battle said it would write.
// qova-campaign check FILE... [--install DIR]: one line "FILE valid" or
// "FILE invalid" per file; exit status 1 when one is not valid.
// Group ids are found in the data bases of the installation DIR (default:
// the build's demo installation). The reader's "GS Warning" lines go to
// standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_file.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "platform/win/debug.h"
#include "tools/lib/battle_dump.h"
#include "tools/lib/install_data_bases.h"
#include "tools/lib/tool_arguments.h"

namespace {

using QV_GameSystem::Battle;

constexpr char kTool[] = "qova-campaign";

int Usage() {
    std::printf("usage: qova-campaign dump FILE [--roundtrip] [--install DIR] | check FILE... [--install DIR]\n");
    return tool::kBadUsage;
}

// The battle, or null; the reader's "GS Warning" lines go to standard
// error, the parser's notes on each missing key do not.
QV_Util::Ref<Battle> Load(const std::string& path) {
    win::DebugOutputCapture notes;
    QV_Util::Ref<Battle> battle(Battle::ReadFile(QV_Util::String(path.c_str()), 0));
    const std::string& text = notes.Text();
    for (size_t at = text.find("GS Warning"); at != std::string::npos; at = text.find("GS Warning", at + 1))
        std::fprintf(stderr, "%s", text.substr(at, text.find('\n', at) + 1 - at).c_str());
    return battle;
}

void Print(const Battle& battle) {
    std::printf("Battle \"%s\"\n", battle.QV_Util::Object::GetName().GetNarrow());
    tool::PrintBattle(1, battle);
}

int Dump(const std::string& path, bool roundTrip) {
    if (!tool::CheckInputFile(kTool, path)) return tool::kBadInput;
    QV_Util::Ref<Battle> battle = Load(path);
    if (!battle) {
        std::printf("invalid\n");
        return tool::kBadInput;
    }
    Print(*battle);
    if (!roundTrip) return 0;
    QV_Util::Archive out;
    out.Add(battle.Get());
    std::vector<uint8_t> bytes;
    if (!out.ToBytes(bytes)) return tool::Fail(kTool, path, "the battle does not write its stream size");
    QV_Util::Archive in;
    const QV_Util::ClassKinds battles{&Battle::StaticClassInfo()};
    if (!in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, battles) || in.GetCount() != 1)
        return tool::Fail(kTool, path, "the stored battle does not read back");
    std::printf("read back\n");
    Print(static_cast<const Battle&>(*in.GetObject(0)));
    std::printf("bytes %zu stream size %d\n", bytes.size(), battle->GetStreamSize());
    return 0;
}

int Check(const std::vector<std::string>& paths) {
    int status = 0;
    for (const std::string& path : paths) {
        if (!tool::CheckInputFile(kTool, path)) {
            status = tool::kBadInput;
            continue;
        }
        const bool valid = static_cast<bool>(Load(path));
        std::printf("%s %s\n", path.c_str(), valid ? "valid" : "invalid");
        if (!valid) status = tool::kBadInput;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    std::vector<std::string> files;
    std::string install = QOVA_GAME_DIR;
    bool roundTrip = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--roundtrip" && command == "dump") {
            roundTrip = true;
        } else if (arg == "--install" && i + 1 < argc) {
            install = tool::Absolute(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            files.push_back(tool::Absolute(arg));
        }
    }
    if ((command != "dump" && command != "check") || files.empty() || (command == "dump" && files.size() != 1))
        return Usage();
    if (!tool::CheckInputFolder(kTool, install)) return tool::kBadInput;
    std::string error;
    if (!tool::LoadDataBases(install, error)) return tool::Fail(kTool, install, error);
    return command == "dump" ? Dump(files.front(), roundTrip) : Check(files);
}
