// The editor's battle files.
#include "editor/editor_battle_file.h"

#include "editor/editor_screen.h"

namespace {
std::vector<QV_Util::String> g_savedNames;
}  // namespace

void EditorScreen::LoadBattleFile(const QV_Util::String&) {
    // stand-in: the editor's battle-file reader is not built; nothing is read.
}

void EditorScreen::SaveBattleFile(const QV_Util::String& name) {
    // stand-in: the editor's battle-file writer is not built; calls are only recorded.
    g_savedNames.push_back(name);
}

void LoadDefaultVictoryTexts() {
    // stand-in: the default victory texts are not built; the texts stay as they are.
}

const std::vector<QV_Util::String>& SavedBattleNamesForTest() { return g_savedNames; }
