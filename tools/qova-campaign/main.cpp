// qova-campaign dump FILE [--roundtrip] [--install DIR]: loads a battle file
// (".btl") with the game's reader and prints what every query of the battle
// answers: the world, both sides' group and reserve lists by group id and
// count, purchase points, control and victory locations, briefings and the
// ten victory texts by side and outcome; "invalid: " with the reason (the
// file unreadable, no world, a side without forces or control) and exit
// status 1 when the game would not take the file. With --roundtrip the battle is then
// written into an archive, read back through the class factory and printed
// again after a line "read back", and a last line gives "bytes N stream
// size M": the bytes written and what the battle said it would write.
// Operation (".op") and campaign (".cpn") files are loaded as the game
// loads them under game modes 1 and 2, and a save game (".sav") gives its
// first campaign; one the game would not play prints "invalid: " and the
// reason (a lost entry, links that never end, a file named in a save that
// is a device or a folder). Else dump prints the campaign: mode, validity, file list,
// checksum, each operation's entries with their links and the current
// battle. With --apply 0,4,2 the outcomes are applied in turn, and after
// each the current operation and entry, the finished and at-start flags
// and the world results are printed.
// qova-campaign check FILE... [--installed] [--install DIR]: one line "FILE
// valid" or "FILE invalid" per file, of any kind, the latter followed by
// ": " and the reason, except when only --installed finds it missing
// something; with --installed a file
// is invalid too when one of its files, worlds or group ids is missing from
// the installation (the build checks its demo files so). Exit status 1 when
// one is not valid.
// Group ids are found in the data bases of the installation DIR (default:
// the build's demo installation). The reader's "GS Warning" lines go to
// standard error.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_file.h"
#include "battle/campaign.h"
#include "battlefield/data_base.h"
#include "environment/parser.h"
#include "platform/win/paths.h"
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
    std::printf(
        "usage: qova-campaign dump FILE [--roundtrip] [--apply O,O...] [--install DIR] | check FILE... [--installed] "
        "[--install DIR]\n");
    return tool::kBadUsage;
}

// The battle, or null with the reason in fault; the reader's "GS Warning"
// lines go to standard error, the parser's notes on each missing key do
// not.
QV_Util::Ref<Battle> Load(const std::string& path, std::string& fault) {
    win::DebugOutputCapture notes;
    QV_Util::Ref<Battle> battle(Battle::ReadFile(QV_Util::String(path.c_str()), 0, &fault));
    const std::string& text = notes.Text();
    for (size_t at = text.find("GS Warning"); at != std::string::npos; at = text.find("GS Warning", at + 1))
        std::fprintf(stderr, "%s", text.substr(at, text.find('\n', at) + 1 - at).c_str());
    return battle;
}

void Print(const Battle& battle) {
    std::printf("Battle \"%s\"\n", battle.QV_Util::Object::GetName().GetNarrow());
    tool::PrintBattle(1, battle);
}

using QV_GameSystem::Campaign;
using QV_GameSystem::Operation;

bool EndsWith(const std::string& path, const char* extension) {
    const std::string e = extension;
    if (path.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
    return true;
}

bool IsBattleFile(const std::string& path) { return !EndsWith(path, ".op") && !EndsWith(path, ".cpn") && !EndsWith(path, ".sav"); }

// The campaign of an operation, campaign or save-game file; null with the
// reason in fault when the game would not play it.
QV_Util::Ref<Campaign> LoadCampaign(const std::string& path, std::string& fault) {
    win::DebugOutputCapture notes;
    const QV_Util::String name(path.c_str());
    if (EndsWith(path, ".op")) return QV_Util::Ref<Campaign>(Campaign::LoadOperation(name, 1, &fault));
    if (EndsWith(path, ".cpn")) return QV_Util::Ref<Campaign>(Campaign::LoadCampaign(name, 2, &fault));
    QV_Util::Archive save;
    save.ReadFile(name);
    QV_Util::Ref<Campaign> campaign(QV_GameSystem::FindCampaignInArchive(save));
    fault = campaign ? QV_GameSystem::SavedCampaignFault(*campaign) : "the save holds no campaign that reads";
    return fault.empty() ? campaign : QV_Util::Ref<Campaign>();
}

void PrintProgress(const Campaign& campaign) {
    const int32_t op = campaign.GetCurrentOperation();
    std::printf("  current_operation %d current_entry %d\n", op,
                op < 0 ? -1 : campaign.GetOperation(op)->GetCurrentEntry());
    std::printf("  current_battle \"%s\"\n", campaign.GetBattleFileName().GetNarrow());
    std::printf("  finished %d at_start %d operation_at_start %d\n", campaign.IsFinished(), campaign.IsAtStart(),
                campaign.IsOperationAtStart());
    std::printf("  world_results %zu\n", campaign.GetWorldResults().size());
    for (const auto& [world, outcome] : campaign.GetWorldResults())
        std::printf("    world %d outcome %d\n", world, outcome);
}

void PrintCampaign(const Campaign& campaign) {
    std::printf("Campaign \"%s\"\n", campaign.QV_Util::Object::GetName().GetNarrow());
    std::printf("  file_name \"%s\"\n  game_mode %d\n  valid %d\n", campaign.GetFileName().GetNarrow(),
                campaign.GetGameMode(), campaign.IsValid());
    std::printf("  files %zu\n", campaign.GetFileList().size());
    for (const QV_Util::String& file : campaign.GetFileList()) std::printf("    \"%s\"\n", file.GetNarrow());
    std::printf("  checksum %d\n", campaign.GetChecksum());
    std::printf("  operations %d\n", campaign.GetOperationCount());
    for (int32_t i = 0; i < campaign.GetOperationCount(); ++i) {
        const Operation& op = *campaign.GetOperation(i);
        std::printf("    operation %d \"%s\" entries %d\n", i, op.GetFileName().GetNarrow(), op.GetBattleCount());
        for (int32_t e = 0; e < op.GetBattleCount(); ++e) {
            const Operation::BattleEntry& entry = op.GetEntry(e);
            std::printf("      entry %d \"%s\" world %d \"%s\" links", e, entry.battle->GetFileName().GetNarrow(),
                        entry.battle->GetWorldIndex(), entry.battle->GetWorldName().GetNarrow());
            for (int32_t link : entry.link) std::printf(" %d", link);
            std::printf("\n");
        }
    }
    PrintProgress(campaign);
}

// Prints the campaign, then applies the outcomes, printing after each.
int DumpCampaign(QV_Util::Ref<Campaign> campaign, const std::string& fault, const std::vector<int>& outcomes) {
    if (!campaign) {
        std::printf("invalid%s\n", fault.empty() ? "" : (": " + fault).c_str());
        return tool::kBadInput;
    }
    PrintCampaign(*campaign);
    for (int outcome : outcomes) {
        campaign->ApplyResult(outcome);
        std::printf("apply %d\n", outcome);
        PrintProgress(*campaign);
    }
    return 0;
}

// Every GROUP_ID_ and RESERVE_ID_ of the battle file names a group type of
// the installation (the reader drops unknown ones without a word).
bool GroupIdsKnown(const QV_Util::String& file) {
    win::DebugOutputCapture quiet;
    ParserClass parser;
    if (!parser.ParseFile(file)) return false;
    for (int side = 0; side < 2; ++side) {
        if (!parser.SetKey(QV_Util::String("GROUPS_") + QV_Util::String(side))) continue;
        for (const char* prefix : {"GROUP_ID_", "RESERVE_ID_"})
            for (ParserValue* v = parser.CurrentKey()->values; v; v = v->next) {
                const std::string name = v->name.GetNarrow();
                if (name.rfind(prefix, 0) == 0 && find_group_type(v->integer) < 0) {
                    std::fprintf(stderr, "%s: group id %d is not in the installation\n", file.GetNarrow(), v->integer);
                    return false;
                }
            }
    }
    return true;
}

// Every file the campaign lists, every battle's world and every group id
// is in the installation.
bool InstallationHasAll(const Campaign& campaign) {
    for (const QV_Util::String& file : campaign.GetFileList())
        if (!win::FileExists(file.GetNarrow())) {
            std::fprintf(stderr, "%s: missing from the installation\n", file.GetNarrow());
            return false;
        }
    for (int32_t i = 0; i < campaign.GetOperationCount(); ++i) {
        const Operation& op = *campaign.GetOperation(i);
        for (int32_t e = 0; e < op.GetBattleCount(); ++e) {
            const Battle& battle = *op.GetBattle(e);
            if (!win::FileExists(battle.GetWorldFile().GetNarrow())) {
                std::fprintf(stderr, "%s: world %s is not in the installation\n", battle.GetFileName().GetNarrow(),
                             battle.GetWorldFile().GetNarrow());
                return false;
            }
            if (!GroupIdsKnown(battle.GetFileName())) return false;
        }
    }
    return true;
}

int Dump(const std::string& path, bool roundTrip, const std::vector<int>& outcomes) {
    if (!tool::CheckInputFile(kTool, path)) return tool::kBadInput;
    std::string fault;
    if (!IsBattleFile(path)) {
        QV_Util::Ref<Campaign> campaign = LoadCampaign(path, fault);
        return DumpCampaign(campaign, fault, outcomes);
    }
    if (!outcomes.empty()) {
        win::DebugOutputCapture notes;
        return DumpCampaign(QV_Util::Ref<Campaign>(Campaign::LoadBattle(QV_Util::String(path.c_str()), 0)), "",
                            outcomes);
    }
    QV_Util::Ref<Battle> battle = Load(path, fault);
    if (!battle) {
        std::printf("invalid: %s\n", fault.c_str());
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

int Check(const std::vector<std::string>& paths, bool installed) {
    int status = 0;
    for (const std::string& path : paths) {
        if (!tool::CheckInputFile(kTool, path)) {
            status = tool::kBadInput;
            continue;
        }
        bool valid = false;
        std::string fault;
        if (IsBattleFile(path)) {
            valid = static_cast<bool>(Load(path, fault));
            win::DebugOutputCapture notes;
            QV_Util::Ref<Campaign> campaign(valid ? Campaign::LoadBattle(QV_Util::String(path.c_str()), 0) : nullptr);
            valid = valid && campaign && (!installed || InstallationHasAll(*campaign));
        } else {
            QV_Util::Ref<Campaign> campaign = LoadCampaign(path, fault);
            valid = campaign && (!installed || InstallationHasAll(*campaign));
        }
        std::printf("%s %s%s\n", path.c_str(), valid ? "valid" : "invalid", fault.empty() ? "" : (": " + fault).c_str());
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
    std::vector<int> outcomes;
    bool installed = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--roundtrip" && command == "dump") {
            roundTrip = true;
        } else if (arg == "--installed" && command == "check") {
            installed = true;
        } else if (arg == "--apply" && command == "dump" && i + 1 < argc) {
            const std::string list = argv[++i];
            size_t start = 0;
            while (start <= list.size()) {
                const size_t end = std::min(list.find(',', start), list.size());
                const std::string item = list.substr(start, end - start);
                if (item.size() != 1 || item[0] < '0' || item[0] > '4') return Usage();
                outcomes.push_back(item[0] - '0');
                start = end + 1;
            }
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
    return command == "dump" ? Dump(files.front(), roundTrip, outcomes) : Check(files, installed);
}
