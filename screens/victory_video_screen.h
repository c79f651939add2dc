#pragma once
// VictoryVideoScreen: the short film of the battle's outcome for the local
// side, opened from the debriefing. The film is chosen by the local side
// and its result level; Space, Escape, Enter, the keypad's Enter or the
// left button held stops showing it; 4 s after it ends or is skipped the
// debriefing comes back. Without a film the debriefing comes back at the
// first update.
#include <cstdint>
#include <memory>

#include "ui/game_window.h"

namespace QV_Util {
class Video;
}

class VictoryVideoScreen : public GameWindowClass {
public:
    static VictoryVideoScreen& Get();
    ~VictoryVideoScreen() override;

    // The film of the side (0 Allied, 1 Axis) and its level; null outside
    // the table.
    static const char* FilmFor(int32_t side, int32_t level);

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;

    bool IsPlaying() const { return playing_; }
    bool HasVideo() const { return video_ != nullptr; }

private:
    VictoryVideoScreen();
    void ReturnToDebriefing();

    float returnCountdown_ = 4.0f;
    bool playing_ = false;
    std::unique_ptr<QV_Util::Video> video_;
};
