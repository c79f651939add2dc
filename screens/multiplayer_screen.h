#pragma once
// The multiplayer choice: the door to two-player play. The player types a
// name and chooses to host or to join; joining takes the host's address,
// hosting shows this machine's own. Next starts the session (the wait box
// is drawn for one update, the blocking call made in the next) and, when
// it works, opens the host or the join lobby; Back returns to the main
// menu. Every opening ends any session and makes a fresh pair of players,
// so lost and abandoned sessions come back here.
#include <cstdint>
#include <string>

#include "core/string.h"
#include "screens/menu_screen.h"

class MultiplayerScreen : public MenuScreen {
public:
    enum Gadgets { HostJoinGadget = 0, NextGadget = 1, BackGadget = 2, NameGadget = 3, AddressGadget = 4 };
    enum Choices { SessionStarted = 1, BackToMainMenu = 2 };

    static MultiplayerScreen& Get();

    // Dotted text of exactly four groups of decimal digits; the values are
    // not checked against 255.
    static bool IsValidAddress(const std::string& text);
    // The first IPv4 address of an interface that is up and not loopback,
    // in the system's order; "127.0.0.1" when there is none.
    static QV_Util::String GetLocalAddressText();

    void Update(float seconds) override;

    bool IsHostMode() const { return hostMode_; }
    static bool IsStartRequested();
    static bool IsStartPending();

protected:
    void Build() override;
    bool OnInput() override;

private:
    MultiplayerScreen();
    void StartSession();
    void Leave(GameWindowClass* next);

    bool hostMode_ = true;
    std::string address_;
};

// "Error! Unable to open or locate file: " and the data file the checksums
// could not read; the multiplayer screen's and the lobbies' data check.
QV_Util::String MakeFileErrorText();
