#pragma once
// Switches that exist only for tests, read from the environment in one
// place (ReadTestSwitches, at the entry). They change no game behaviour:
//   QOVA_TRACE=1             every start-up and shutdown step, every tick,
//                            network update and frame writes one log line;
//   QOVA_QUIT_AFTER_TICKS=N  the main loop ends after N ticks and the
//                            program shuts down normally;
//   QOVA_SCREENSHOT=N:FILE[,N:FILE...]  the frame drawn after each tick N
//                            is saved as PNG to its FILE;
//   QOVA_SEED=N              both random generators are seeded with N at
//                            start-up instead of the clock;
//   QOVA_WORLD=PATH          the world at a game path is loaded once start-up
//                            is done and unloaded before shutdown;
//   QOVA_VIEW=x,y,z,yaw,pitch  the camera is placed there (degrees) after
//                            the world is loaded;
//   QOVA_BATTLE=FILE         the scripted battle in FILE is opened in place
//                            of the first screen as the task-force screen
//                            hands one over (deployment, the in-battle
//                            screen); when the run ends, its state hash and
//                            tick are logged, and with the trace its groups;
//   QOVA_INPUT_SCRIPT=FILE   input events by tick (shell/input_script.h) fed
//                            through the input layer's fake devices; a file
//                            that does not read is refused whole with one
//                            log line;
//   QOVA_SAVE_REPLAY=FILE    the battle's replay log is saved there (with
//                            FILE.battle naming the battle) when the run ends;
//   QOVA_NET_PORT=N          every session of the run is hosted and joined
//                            on port N (1-65535) instead of 1944, so games
//                            of tests on one machine never meet;
//   QOVA_FAST=N              the main loop runs its ticks back to back,
//                            never waiting for real time, and draws one
//                            frame in N (and every screen-shot tick); long
//                            runs through whole battles take minutes;
//   QOVA_TURN_HASHES=1       while a battle exists, each turn run writes
//                            its state hash to the log ("turn hash phase P
//                            turn T hash H draws R K"), so that two
//                            machines' logs name the first turn they part.
#include <string>
#include <utility>
#include <vector>

struct TestSwitches {
    bool trace = false;
    int quitAfterTicks = -1;   // -1: never
    int screenshotTick = -1;   // -1: none; the first of the pairs
    std::string screenshotFile;
    std::vector<std::pair<int, std::string>> screenshots;  // tick, file
    int seed = -1;             // -1: the clock
    std::string world;         // empty: none
    bool hasView = false;
    float view[5] = {0, 0, 0, 0, 0};   // x, y, z, yaw and pitch in degrees
    std::string battle;        // empty: none
    std::string inputScript;   // empty: none
    std::string saveReplay;    // empty: none
    int netPort = -1;          // -1: the game's own
    int fast = 0;              // 0: real time; N: a frame drawn every N ticks
    bool turnHashes = false;
};

// Parses the three values (null when unset); malformed values switch off.
TestSwitches ParseTestSwitches(const char* trace, const char* quitAfterTicks,
                               const char* screenshot);
// Adds the world and view switches; a malformed view is left out and
// answered with false (the caller logs it).
bool ParseWorldSwitches(const char* world, const char* view, TestSwitches* switches);
void ReadTestSwitches();
// The port switch: a port (1-65535) from text, -1 for anything else.
int ParseNetPort(const char* text);
// The fast switch: a frame every N ticks (1 and more), 0 for anything else.
int ParseFast(const char* text);
// Whether the main loop draws the frame after this tick.
bool FrameWantedAfterTick(int tick);
// The world switch's load once start-up is done, and its unload.
void LoadTestWorld();
void UnloadTestWorld();
// The battle switch: built once start-up is done (false with the reason
// logged when it cannot be), and at the end of the run its line
// "battle tick T hash H" logged and the battle torn down.
bool TestBattleWanted();
bool BuildTestBattle();
void EndTestBattle();
// Around each tick of the main loop: before it, the input script's events
// of the tick and the battle script's orders due; after it (and the net
// manager's update), the battle's replay log stamped as qova-battle stamps
// it, so that the log replays, and with the turn-hash switch the hash of a
// turn just run (once a turn: not again while the turn waits for a frame).
void BeforeTestTick(int tick);
void AfterTestTick();
// The camera back where QOVA_VIEW put it, after a battle's own move of it
// (the planning's jump to the first own unit); nothing without the switch.
void KeepTestView();
const TestSwitches& CurrentTestSwitches();
void SetTestSwitchesForTest(const TestSwitches& switches);

// One trace line "trace: <text>" to the log, when tracing is on.
void Trace(const std::string& text);
// A test sees every trace line as it is written, tracing on or off, and may
// look at what exists at that moment (null ends that).
void SetTraceObserverForTest(void (*observer)(const std::string& text));
