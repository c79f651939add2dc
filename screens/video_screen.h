#pragma once
// IntroVideoScreen: the start-up sequence, the first window on the stack.
//
// It shows items N = 0, 1, 2 ...: the video "Video<N>.avi" of the video
// folder when it opens, else the picture "Logos\Splash<N>.bmp" for 4 s
// (fading out over its last second) when it loads, else the sequence is
// done; 0.2 s after that it closes all windows and pushes FirstScreen.
// Holding the left button, Space, Escape, Enter or the keypad's Enter skips
// an item (a picture after a short fade). It never takes the input, so the
// windows pushed after it see every click once.
#include <cstdint>
#include <memory>

#include "ui/game_window.h"

namespace QV_Util { class Video; }

// The screen that follows the start-up sequence, chosen by the command
// line: the main menu, or a lobby for an automatic host or join. Null
// gives the main menu.
extern GameWindowClass* FirstScreen;

// The left button, Space, Escape, Enter or the keypad's Enter held on the
// input device: what skips a film.
bool FilmSkipHeld();

class IntroVideoScreen : public GameWindowClass {
public:
    static IntroVideoScreen& Get();
    ~IntroVideoScreen() override;

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;

    enum ItemKind { NoItem = -1, VideoItem = 0, PictureItem = 1 };
    int32_t GetItemKind() const { return itemKind_; }
    // The number of the next item to try.
    int32_t GetItemCounter() const { return itemCounter_; }
    bool IsDone() const { return done_; }
    float GetPictureCountdown() const { return pictureCountdown_; }

private:
    IntroVideoScreen();
    void NextItem();
    void UpdateSplash(float seconds);
    // Full-screen background: the black fade picture or a splash picture.
    void SetBackground(const char* fileName);
    bool SkipHeld() const;

    float finishCountdown_ = 0.2f;
    bool done_ = false;
    int32_t itemKind_ = NoItem;
    int32_t itemCounter_ = 0;
    float pictureCountdown_ = 0.0f;
    std::unique_ptr<QV_Util::Video> video_;
};
