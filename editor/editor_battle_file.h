#pragma once
// The editor's battle files: the edited battle written as a custom battle,
// a battle file read back into the editor, and the victory and briefing
// texts that travel in the same file.
//
// The victory texts are the editor's module state (TheEditorState), the
// briefings the two texts of the briefing text screen. A text is written
// between double quotes with no escape; the writer turns a double quote
// or a line break that reached the texts into an apostrophe or a blank, so
// every text reads back as one.
//
// Counts read from a file drive the reader's loops: above the game
// reader's limit they read as that limit, so a file naming two thousand
// million locations is read in a moment.
#include "core/string.h"

class ParserClass;
class TextWriterClass;

// "[VICTORY_0]" and "[VICTORY_1]" with their five texts each, a blank line
// after each section.
void WriteVictoryTexts(TextWriterClass& writer);
// "[BRIEFING_TEXT]" with both sides' briefings, then a blank line.
void WriteBriefingTexts(TextWriterClass& writer);
// All ten victory texts from the parsed file, or none (false): each must
// be there and not the single digit zero.
bool ReadVictoryTexts(ParserClass& parser);
// Both briefings, each cut to 512 characters, or neither (false, both
// empty).
bool ReadBriefingTexts(ParserClass& parser);
// The ten victory texts from "Data\\Base\\VictoryText.txt"; false (texts
// as they were) when it cannot be read or is incomplete.
bool LoadDefaultVictoryTexts();
// The path the editor saves a battle of that name under: the name without
// its extension in "game\\save\\custombattles\\".
QV_Util::String CustomBattlePath(const QV_Util::String& name);
