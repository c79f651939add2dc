#pragma once
// The two lobbies of a two-player game. The host waits in its lobby, with a
// session hosted, until a client has joined; the client waits in its lobby
// until the host has chosen a scenario. Both chat: Enter sends the entry's
// line to everybody (it shows on both machines when its event executes),
// Esc empties it; the last five lines are drawn in the chat area. Either
// lobby can start its session by itself, armed from the command line: the
// wait box for one update, then the blocking host or join.
#include <string>

#include "screens/menu_screen.h"

// The chat entry and history both lobbies share.
class LobbyScreen : public MenuScreen {
public:
    static constexpr int32_t kChatLength = 40;
    static constexpr uint32_t kChatLines = 5;
    // The automatic start keeps up to 49 characters of name and 15 of
    // address (a dotted address has up to 15).
    static constexpr size_t kAutoNameLength = 49;
    static constexpr size_t kAutoAddressLength = 15;

protected:
    LobbyScreen(const char* className, int32_t screenId, int systemNameTextId);

    // The background, the chat entry at its index (focused), the history
    // emptied to five lines.
    void BuildChat(const char* background, int entryIndex);
    // Enter sends a non-empty entry, Esc empties it.
    void HandleChatKeys();
    bool RenderText() override;
    // Every window closed and the screen pushed.
    static void LeaveFor(GameWindowClass* next);

    int entryIndex_ = 0;
    bool autoStep1_ = true;
    bool autoStep2_ = false;

private:
    int systemNameTextId_;
};

class MPHostScreen : public LobbyScreen {
public:
    enum Gadgets { NextGadget = 0, BackGadget = 1, ChatGadget = 2 };
    enum Choices { NextChosen = 0, BackChosen = 1 };

    static MPHostScreen& Get();

    // Stores the player name and address and arms an automatic host start.
    static void SetAutoHost(const char* playerName, const char* address);
    static bool AutoHostArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();
    // The client is back and ready (the scenario selection's Back, and the
    // client's ready-again event).
    static void SetClientReady();
    // The automatic host: the session ended, the players set up for
    // hosting under the automatic name, and the session hosted.
    static void StartAutoHost();

    void Update(float seconds) override;

protected:
    void Build() override;
    bool OnInput() override;

private:
    MPHostScreen();
    // A session is up and the other player is in it.
    static bool ClientJoined();

    bool clientReady_ = true;
};

class MPJoinScreen : public LobbyScreen {
public:
    enum Gadgets { BackGadget = 0, ChatGadget = 1 };
    enum Choices { BackChosen = 0 };

    static MPJoinScreen& Get();

    // Stores the player name and host address and arms an automatic join.
    static void SetAutoJoin(const char* playerName, const char* hostAddress);
    static bool AutoJoinArmed();
    static std::string AutoPlayerName();
    static std::string AutoAddress();
    // The host has moved on: the lobby follows once the scenario data is in.
    static void RequestNextScreen();
    // Every window closed and the join lobby opened (the host went back).
    static void Reopen();
    // The automatic join: as the automatic host, with up to 20 attempts.
    static void StartAutoJoin();

    bool IsNextScreenRequested() const { return nextScreen_; }
    bool HandleInput(float seconds) override;
    void Update(float seconds) override;

protected:
    void Build() override;
    bool OnInput() override;

private:
    MPJoinScreen();

    bool nextScreen_ = false;
    bool moveStarted_ = false;
};

// Set on the client once the host's scenario data (and any file sent with
// it) is in; cleared when a file is missing.
extern bool ScenarioDataReceived;
