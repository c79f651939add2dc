/*
 * Records the calls a window receives as "name:call" strings, in order, in a log that several
 * windows can share. Most overrides also pass the call on to the base window, so the probe still
 * behaves as a real one. Tests steer it through the public hooks and the stored session result.
 */
#pragma once
// A window for the tests that logs its calls and runs a test's code from
// its update and input handling.
#include <functional>
#include <string>
#include <vector>

#include "ui/game_window.h"

class ProbeWindow : public GameWindowClass {
public:
    ProbeWindow(std::string name, std::vector<std::string>* log, uint32_t flags = 0, bool keep = false)
        : GameWindowClass(keep), name_(std::move(name)), log_(log) {
        flags_ = flags;
    }

    bool HandleInput(float seconds) override {
        GameWindowClass::HandleInput(seconds);
        Note("input");
        // With no hook the input counts as not taken.
        return onInput ? onInput() : false;
    }
    void Render() override {
        Note("render");
        GameWindowClass::Render();
    }
    void Update(float seconds) override {
        Note("update");
        GameWindowClass::Update(seconds);
        // Runs last, after the note and the base update.
        if (onUpdate) onUpdate();
    }
    void Open() override {
        Note("open");
        GameWindowClass::Open();
        open_ = 1;
    }
    void Close() override {
        Note("close");
        GameWindowClass::Close();
    }
    void Reset() override {
        Note("reset");
        GameWindowClass::Reset();
    }
    void OnPush() override {
        Note("push");
        GameWindowClass::OnPush();
    }
    void OnPop() override {
        Note("pop");
        GameWindowClass::OnPop();
    }
    // Does not call the base; the test picks the result through sessionExit.
    QV_UI::SessionExit EndSession() override {
        Note("end");
        return sessionExit;
    }

    std::function<bool()> onInput;
    std::function<void()> onUpdate;
    QV_UI::SessionExit sessionExit = QV_UI::SessionExit::Stays;

private:
    void Note(const char* what) {
        if (log_) log_->push_back(name_ + ":" + what);
    }
    std::string name_;
    // Not owned, and may be null, in which case nothing is noted.
    std::vector<std::string>* log_;
};
