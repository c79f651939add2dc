#pragma once
// The debug console's three replay commands. Each acts only while the
// in-battle screen is current and gives the text the console prints, or
// null when it did nothing. The console checks the file names before.
// "loadreplay" (file name): the net manager's replay log is read.
const char* LoadReplayCommand(const char* fileName);
// "savereplay" (file name): the log is written.
const char* SaveReplayCommand(const char* fileName);
// "runreplay": the log's orders run in the next frame, with their stamps.
const char* RunReplayCommand();
