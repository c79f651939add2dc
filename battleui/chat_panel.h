#pragma once
// The in-battle chat: a strip along the top of the screen that shows the
// chat history's lines for 16 seconds each (fading over the last), and,
// after Enter, a one-line entry whose text goes to both players as a chat
// event. While the entry is active the camera, the shell's hot keys, the
// in-battle screen and the orders menu leave the keyboard alone (IsTyping;
// the camera and the hot keys are told, TellChatTyping). The panel never
// takes the input from the windows below.
#include <cstdint>

#include "ui/game_window.h"

namespace QV_UI { class TextEdit; }

class ChatPanel : public GameWindowClass {
public:
    static constexpr int32_t MaxLength = 40;
    static constexpr uint32_t KeptLines = 5;

    static ChatPanel& Get();
    // Builds the entry once, with the keyboard focus locked on it.
    void Open() override;
    bool HandleInput(float seconds) override;
    void Render() override;
    // Ends the pass in which typing stopped.
    void Update(float seconds) override;
    // Not typing; the chat history emptied and held to five lines.
    void Reset() override;
    // True while the panel is on the window stack and the entry is active,
    // and for the rest of the input pass in which Enter or Esc ended it, so
    // the key that ended it acts nowhere else.
    static bool IsTyping();

    // Null before the build.
    QV_UI::TextEdit* GetEntry() const;

private:
    ChatPanel();
    void OnPush() override;
    void OnPop() override;
    void StartTyping();
    void StopTyping();
    // Tells the view below (camera, input) whether the entry takes the
    // keyboard, after every change of what IsTyping answers.
    void TellTyping() const;
    bool TakesKeys() const;
    void RenderLines();

    bool typing_ = false;
    bool endedThisPass_ = false;
};
