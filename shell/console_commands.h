#pragma once
// The debug console's command table, which its lines are run against.
//
// Lines come from the console lines of the custom battle set-up, which may
// come with a battle made by someone else, so ConsoleExecute is told where a
// line came from: from a data file only the commands that change display
// settings run.
//
// Adding a command: write a handler taking the rest of the line (null when
// nothing follows the name) and either add a row to the table in
// console_commands.cpp (its place there is the order "help" lists), or, from
// code of its own,
//     ConsoleRegisterCommand({"mycommand", MyHandler, ConsoleRuns::KeyboardOnly});
// which appends it, or replaces the handler of a command of that name. A
// command that writes files, touches the network or changes the simulation
// runs from the keyboard only; one that only changes what is drawn may run
// from a data file. Handlers print with ConsolePrintf.
#include <vector>

// Gives the game's console the command names for tab completion; nothing
// without a console.
void BuildCommandCompletionList();

// Where a command line came from.
enum class ConsoleOrigin { Keyboard, DataFile };
enum class ConsoleRuns { FromDataFile, KeyboardOnly };

struct ConsoleCommand {
    const char* name;
    void (*handler)(const char* argument);
    ConsoleRuns runs;
};

// The commands in the order "help" lists them and the lookup follows.
const std::vector<ConsoleCommand>& ConsoleCommandTable();
void ConsoleRegisterCommand(const ConsoleCommand& command);

// Runs one command line: its first word is matched (case-sensitive) against
// the table; an unknown word prints "Unknown: <word>".
void ConsoleExecute(const char* line, ConsoleOrigin origin);
// Runs the console lines of the last battle build ("default.ext"), in
// order, as lines from a data file: the set-up screens call it.
void RunBattleConsoleLines();

// Values only the console's commands set and read.
extern float GrassClipDistanceSquared;  // 3600 at start: 60 metres
extern int PathDisplayMode;             // 0-2
