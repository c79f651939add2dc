// The start-up sequence of videos and splash pictures.
#include "screens/video_screen.h"

#include <string>

#include "core/bitmap.h"
#include "core/video.h"
#include "screens/main_menu_screen.h"
#include "screens/screen_trace.h"
#include "services/direct_input.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

GameWindowClass* FirstScreen = nullptr;

namespace {

constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr const char* kBlack = "Common\\BlackFade.bmp";
constexpr float kPictureSeconds = 4.0f;
constexpr float kFinishSeconds = 0.2f;
// Space, Escape, Enter and the keypad's Enter.
constexpr uint8_t kSkipKeys[] = {0x39, 0x01, 0x1C, 0x9C};

}  // namespace

IntroVideoScreen::IntroVideoScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowModal); }

IntroVideoScreen::~IntroVideoScreen() = default;

IntroVideoScreen& IntroVideoScreen::Get() {
    static IntroVideoScreen screen;
    return screen;
}

void IntroVideoScreen::SetBackground(const char* fileName) {
    QV_UI::BitmapRef picture(QV_UI::LoadBitmap(QV_Util::String(fileName), 0));
    if (picture) QV_UI::PlaceBitmap(*picture, kScreen);
    SetBitmap(0, picture.Get());
}

void IntroVideoScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    itemKind_ = NoItem;
    itemCounter_ = 0;
    pictureCountdown_ = 0.0f;
    done_ = false;
    SetBackground(kBlack);
    // With nothing to show at all the sequence is simply done: the first
    // screen follows after the finish countdown, no key needed.
    NextItem();
    finishCountdown_ = kFinishSeconds;
    SetOpen(true);
    ScreenTrace("screen IntroVideoScreen -1");
}

void IntroVideoScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    video_.reset();
}

void IntroVideoScreen::NextItem() {
    video_.reset();
    const std::string number = std::to_string(itemCounter_);
    // A video the decoder refuses counts as missing, like one not there.
    video_.reset(QV_Util::Video::Open(QV_Util::String(("Video" + number + ".avi").c_str())));
    if (video_) {
        itemKind_ = VideoItem;
        SetBackground(kBlack);
        ++itemCounter_;
        StartFade(0, 0.1f);
        return;
    }
    QV_UI::BitmapRef splash(QV_UI::LoadBitmap(QV_Util::String(("Logos\\Splash" + number + ".bmp").c_str()), 0));
    if (splash && splash->loaded) {
        QV_UI::PlaceBitmap(*splash, kScreen);
        SetBitmap(0, splash.Get());
        itemKind_ = PictureItem;
        ++itemCounter_;
        pictureCountdown_ = kPictureSeconds;
        StartFade(0, QV_UI::kScreenFadeSeconds);
        return;
    }
    SetBackground(kBlack);
    itemKind_ = NoItem;
    done_ = true;
    finishCountdown_ = kFinishSeconds;
}

void IntroVideoScreen::UpdateSplash(float seconds) {
    pictureCountdown_ -= seconds;
    if (pictureCountdown_ <= 0.0f) {
        NextItem();
        return;
    }
    const bool fadingOut = fading_ && fadeDirection_ == 1;
    if (pictureCountdown_ <= 1.0f && !fadingOut) StartFade(1, pictureCountdown_ - 0.1f);
}

void IntroVideoScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    if (itemKind_ == VideoItem && video_) video_->Advance(seconds);
    else if (itemKind_ == PictureItem) UpdateSplash(seconds);
    if (!done_) return;
    if (!first) finishCountdown_ -= seconds;
    if (finishCountdown_ > 0.0f || !TheInterfaceController) return;
    GameWindowClass* next = FirstScreen ? FirstScreen : &MainMenuScreen::Get();
    TheInterfaceController->CloseAllWindows();
    TheInterfaceController->PushWindow(next, 0);
}

void IntroVideoScreen::Render() {
    QV_UI::Begin2DDrawing();
    if (QV_Util::Bitmap* background = GetBitmap(0)) QV_UI::DrawBitmap(*background);
    if (itemKind_ == VideoItem && video_ && !done_) {
        // A video that fails while playing ends its item like one that ends.
        if (video_->Update()) video_->Draw();
        else NextItem();
    }
    if (IsFading()) RenderFade();
}

bool IntroVideoScreen::SkipHeld() const { return FilmSkipHeld(); }

bool FilmSkipHeld() {
    const DirectInputClass* in = TheDirectInput;
    if (!in) return false;
    // A quick tap, down and up again between two polls, counts as held: a
    // tick is 67 ms and a tap can be shorter.
    if (in->IsMouseButtonDown(0) || in->CountMouseClicks(0) > 0) return true;
    for (uint8_t key : kSkipKeys)
        if ((in->keyState[key] & 0x80) || in->CountKeyPresses(key) > 0) return true;
    return false;
}

bool IntroVideoScreen::HandleInput(float seconds) {
    GameWindowClass::HandleInput(seconds);
    if (done_ || !SkipHeld()) return false;
    const bool fadingOut = fading_ && fadeDirection_ == 1;
    if (itemKind_ == PictureItem && !fadingOut) {
        pictureCountdown_ = 0.2f;
        StartFade(1, 0.18f);
    } else {
        NextItem();
    }
    return false;
}
