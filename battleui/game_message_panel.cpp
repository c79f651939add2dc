// The battle message panel.
#include "battleui/game_message_panel.h"

#include <algorithm>
#include <vector>

#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

namespace {

constexpr QV_UI::Rect kWindow = {710, 502, 1024, 620};
constexpr float kScale = 0.35f;
constexpr int32_t kMargin = 10, kRowStep = 16, kRowsPerLine = 2;
constexpr int32_t kWrapWidth = kWindow.right - kWindow.left - 2 * kMargin;
constexpr int32_t kLinear = 8;

}  // namespace

GameMessagePanel::GameMessagePanel() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

GameMessagePanel& GameMessagePanel::Get() {
    static GameMessagePanel panel;
    return panel;
}

void GameMessagePanel::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    QV_Util::Bitmap* background = QV_UI::LoadBitmap("InGame\\Message_Window.bmp", 0);
    if (background) QV_UI::PlaceBitmap(*background, kWindow);
    SetBitmap(0, background);
    lines_.clear();
    SetOpen(true);
}

void GameMessagePanel::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    lines_.clear();
}

void GameMessagePanel::Drain() {
    if (!TheScenario) return;
    QV_Util::String text;
    int32_t subject = -1, priority = 0;
    while (TheScenario->messages.pop_message(text, subject, priority)) {
        // The playable-battle runs read the lines the panel showed.
        BattleSeam().Trace("message " + text.ToUtf8());
        lines_.push_back(text);
    }
    while (lines_.size() > MaxLines) lines_.pop_front();
}

void GameMessagePanel::Update(float seconds) {
    GameWindowClass::Update(seconds);
    // A close request has just taken it off the stack: the log keeps its lines.
    if (IsOnStack()) Drain();
}

void GameMessagePanel::Render() {
    GameWindowClass::Render();
    QV_Util::Font2* font = DefaultFont20;
    if (!font) return;
    QV_UI::SetFontColor(*font, 0, 0, 0, 255);
    // A wrapped message keeps its rows together, the next one below them:
    // a second row drawn further down lay over the next message's row. The
    // newest messages whose rows fit the six rows are drawn, oldest on top.
    std::vector<std::vector<QV_Util::String>> shown;
    size_t rows = 0;
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
        std::vector<QV_Util::String> wrapped = QV_UI::WrapFontText(*font, *line, kScale, kWrapWidth, kRowsPerLine);
        // An empty message keeps its row, as it did unwrapped.
        const size_t taken = std::max<size_t>(wrapped.size(), 1);
        if (rows + taken > MaxLines) break;
        rows += taken;
        shown.push_back(std::move(wrapped));
    }
    float y = float(kWindow.top + kMargin);
    for (auto message = shown.rbegin(); message != shown.rend(); ++message) {
        for (const QV_Util::String& row : *message) {
            QV_UI::DrawFontText(*font, row, float(kWindow.left + kMargin), y, kScale, kLinear);
            y += float(kRowStep);
        }
        if (message->empty()) y += float(kRowStep);
    }
}

void GameMessagePanel::Toggle() {
    if (!TheOptions) return;
    TheOptions->message_panel = TheOptions->message_panel ? 0 : 1;
    GameMessagePanel& panel = Get();
    if (TheOptions->message_panel) {
        if (!panel.IsOnStack() && TheInterfaceController) TheInterfaceController->PushWindow(&panel, 0);
    } else if (panel.IsOnStack()) {
        panel.RequestClose();
    }
}
