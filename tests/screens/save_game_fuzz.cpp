// Fuzz target: one input is a whole save game, loaded as the game loads one
// when it is continued: the scenario selection takes its campaign (refusing
// one that cannot be played) and its set-up, the strategic map its players
// and their lists, the battle set-up its surviving groups. Whatever was
// taken is then saved as Next battle saves it, and that save must read
// back whole: campaign, set-up and both players.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/options.h"
#include "battle/save_game.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "screens/strategic_screen.h"
#include "support/fuzz_install.h"
#include "win/debug.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

struct Scratch {
    std::unique_ptr<FuzzInstall> install;
    std::string save;
    Scratch() {
        // The demo data bases from the sources, for the group types the
        // lists name; then an empty installation for the save.
        LoadSourceDataBases();
        install = std::make_unique<FuzzInstall>();
        TheOptions = new QV_AI::AIOptionsC;
        TheOptions->AddRef();
        TheOptions->SetGameMode(1);
        TheOptions->saved_games = 1;
        TheOptions->save_name = QV_Util::String("fuzz");
        save = TheOptions->GetSavePath().GetNarrow();
    }
};

// Next battle's save, as bytes, read back as a save is.
void CheckSavedAgain() {
    QV_Util::Archive out;
    QV_GameSystem::AddToArchive(out, QV_GameSystem::TheCampaign);
    if (!TheOptions->WriteScenarioOptions(out) || !QAI::CPlayerManager::WritePlayers(out)) std::abort();
    auto* none = new scenario();
    none->group_count = 0;
    out.Add(none);
    std::vector<uint8_t> bytes;
    if (!out.ToBytes(bytes)) std::abort();
    QV_Util::Archive in;
    if (!in.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, SaveGameKinds())) std::abort();
    if (in.GetCount() != out.GetCount()) std::abort();
    if ((QV_GameSystem::FindCampaignInArchive(in) != nullptr) != (QV_GameSystem::TheCampaign != nullptr))
        std::abort();
    QV_AI::AIOptionsC options;
    if (!options.ReadScenarioOptions(in) || QAI::CPlayerManager::ReadPlayers(in) != 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size > (1u << 20)) return 0;
    win::DebugOutputCapture quiet;
    scratch.install->Put(scratch.save, data, size);
    QAI::CPlayerManager::CreatePlayers();
    QAI::CPlayerManager::SetupSinglePlayer();

    // The scenario selection.
    QV_Util::Archive save;
    if (save.ReadFile(QV_Util::String(scratch.save.c_str()), nullptr, SaveGameKinds())) {
        QV_GameSystem::Campaign* campaign = QV_GameSystem::FindCampaignInArchive(save);
        if (campaign && !QV_GameSystem::SavedCampaignFault(*campaign).empty()) campaign = nullptr;
        QV_GameSystem::SetCurrentCampaign(campaign);
        if (campaign && !TheOptions->ReadScenarioOptions(save)) QV_GameSystem::SetCurrentCampaign(nullptr);
    }
    if (QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign) {
        // What the selection and the strategic map ask of it.
        campaign->GetChecksum();
        campaign->GetWorldName();
        campaign->GetBriefingText(0);
        StrategicScreen::PreparePlayers();
    }
    // The battle set-up's survivors.
    release_saved_groups(read_survivors_file(QV_Util::String(scratch.save.c_str())));

    CheckSavedAgain();
    QV_GameSystem::SetCurrentCampaign(nullptr);
    TheOptions->SetDefaults();
    TheOptions->SetGameMode(1);
    TheOptions->saved_games = 1;
    TheOptions->save_name = QV_Util::String("fuzz");
    return 0;
}
