#pragma once
// The win layer: what the game needs of the operating system, in the terms
// the game was written against (installation folder, Windows-style paths,
// message boxes, debugger output, millisecond clocks, string-table resources,
// file search, code page 1252) and the one safe way to write a file. It
// knows nothing of the game.
//
// Seams for tests: SetTimeSourceForTest (clock), MessageBoxCapture and
// DebugOutputCapture (what would be shown or written), QOVA_INSTALL_PATH
// (the installation folder).
#include "win/clock.h"
#include "win/cp1252.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/message_box.h"
#include "win/paths.h"
#include "win/resources.h"
