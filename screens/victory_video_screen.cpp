// The result film after a battle.
#include "screens/victory_video_screen.h"

#include "ai/player_manager.h"
#include "core/bitmap.h"
#include "core/video.h"
#include "screens/debriefing_screen.h"
#include "screens/screen_trace.h"
#include "screens/video_screen.h"
#include "services/audio.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

using QAI::CPlayerManager;

namespace {

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr float kReturnSeconds = 4.0f;

const char* const kFilms[2][5] = {
    {"AMMDefeat.avi", "AMDefeat.avi", "AMDraw.avi", "AMVictory.avi", "AMMVictory.avi"},
    {"GEMDefeat.avi", "GEDefeat.avi", "GEDraw.avi", "GEVictory.avi", "GEMVictory.avi"},
};

}  // namespace

VictoryVideoScreen::VictoryVideoScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowModal); }

VictoryVideoScreen::~VictoryVideoScreen() = default;

VictoryVideoScreen& VictoryVideoScreen::Get() {
    static VictoryVideoScreen screen;
    return screen;
}

const char* VictoryVideoScreen::FilmFor(int32_t side, int32_t level) {
    if (side < 0 || side > 1 || level < 0 || level > 4) return nullptr;
    return kFilms[side][level];
}

void VictoryVideoScreen::Open() {
    if (IsOpen()) return;
    stop_music();
    GameWindowClass::Open();
    video_.reset();
    if (CurrentScreenId == DebriefingScreen::ScreenId) {
        const int32_t levels[2] = {CPlayerManager::GetBattleResult(CPlayerManager::FindPlayerBySide(0)),
                                   CPlayerManager::GetBattleResult(CPlayerManager::FindPlayerBySide(1))};
        const int32_t side = CPlayerManager::GetLocalSide();
        const char* film = side == 0 || side == 1 ? FilmFor(side, levels[side]) : nullptr;
        if (film) video_.reset(QV_Util::Video::Open(QV_Util::String(film)));
    }
    QV_UI::BitmapRef black(QV_UI::LoadBitmap(QV_Util::String("Common\\BlackFade.bmp"), 0));
    if (black) QV_UI::PlaceBitmap(*black, kScreen);
    SetBitmap(0, black.Get());
    SetOpen(true);
    playing_ = true;
    returnCountdown_ = kReturnSeconds;
    ScreenTrace("screen VictoryVideoScreen -1");
}

void VictoryVideoScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    video_.reset();
}

bool VictoryVideoScreen::HandleInput(float) { return false; }

void VictoryVideoScreen::ReturnToDebriefing() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack) return;
    stack->CloseAllWindows();
    stack->PushWindow(&DebriefingScreen::Get(), 0);
}

void VictoryVideoScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    if (!video_) {
        ReturnToDebriefing();
        return;
    }
    if (playing_ && FilmSkipHeld()) playing_ = false;
    if (!playing_) {
        returnCountdown_ -= seconds;
        if (returnCountdown_ <= 0.0f) {
            ReturnToDebriefing();
            return;
        }
    }
    video_->Advance(seconds);
}

void VictoryVideoScreen::Render() {
    GameWindowClass::Render();
    if (!video_ || !playing_) return;
    if (video_->Update()) video_->Draw();
    else playing_ = false;
}
