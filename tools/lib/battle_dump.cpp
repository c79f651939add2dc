// Battle descriptions and worlds as text.
#include "tools/lib/battle_dump.h"

#include <cstdio>

#include "battle/battle_file.h"
#include "battle/world.h"
#include "battlefield/data_base.h"

namespace tool {

namespace {

using QV_Util::String;

// The width argument does the padding: depth 2 gives four blanks and depth 0 none.
void Indent(int depth) { std::printf("%*s", depth * 2, ""); }

void Text(int depth, const char* name, const String& value) {
    Indent(depth);
    std::printf("%s \"%s\"\n", name, value.GetNarrow());
}

void Number(int depth, const char* name, int value) {
    Indent(depth);
    std::printf("%s %d\n", name, value);
}

// The heading gives the side and the number of entries, and each entry follows one level deeper.
// Types are looked up and printed as group ids.
void Groups(int depth, const char* name, int side, const QAI::GroupList& list) {
    Indent(depth);
    std::printf("%s[%d] %d\n", name, side, list.GetNumEntries());
    for (int i = 0; i < list.GetNumEntries(); ++i) {
        const QAI::GroupListEntry& e = list.GetEntry(i);
        Indent(depth + 1);
        std::printf("group %d count %d\n", GroupTypeTable::GetId(e.type), e.count);
    }
}

// The world's answers, from the world itself or through the battle.
template <class T>
void WorldAnswers(int depth, const T& answers, int32_t (T::*index)() const, String (T::*name)() const) {
    // These two come as member pointers because World and Battle name them differently, GetIndex
    // against GetWorldIndex. The other four getters share their names and are called directly.
    Number(depth, "index", (answers.*index)());
    Text(depth, "name", (answers.*name)());
    Text(depth, "world_file_name", answers.GetWorldFileName());
    Text(depth, "world_file", answers.GetWorldFile());
    Text(depth, "cover_file_name", answers.GetCoverFileName());
    Text(depth, "cover_file", answers.GetCoverFile());
}

}  // namespace

void PrintWorld(int depth, const QV_GameSystem::World& world) {
    WorldAnswers(depth, world, &QV_GameSystem::World::GetIndex, &QV_GameSystem::World::GetName);
}

void PrintBattle(int depth, const QV_GameSystem::Battle& b) {
    Text(depth, "file_name", b.GetFileName());
    Number(depth, "game_mode", b.GetGameMode());
    const QV_GameSystem::World* world = b.GetWorld();
    Indent(depth);
    // A battle may have no world, and then the quotes stay empty. The qualified call takes the
    // name the Object base holds, not the one World::GetName answers.
    std::printf("World \"%s\"\n", world ? world->QV_Util::Object::GetName().GetNarrow() : "");
    // Asked of the battle itself, so these lines are printed even when the world pointer is null.
    WorldAnswers(depth + 1, b, &QV_GameSystem::Battle::GetWorldIndex, &QV_GameSystem::Battle::GetWorldName);
    // Groups and reserves alternate by side: groups[0], reserves[0], groups[1], reserves[1].
    for (int side = 0; side < 2; ++side) {
        Groups(depth, "groups", side, b.GetGroupList(side));
        Groups(depth, "reserves", side, b.GetReserveList(side));
    }
    for (int side = 0; side < 2; ++side) {
        Indent(depth);
        std::printf("purchase_points[%d] %d\n", side, b.GetPurchasePoints(side));
    }
    Number(depth, "controls", b.GetControlCount());
    for (int i = 0; i < b.GetControlCount(); ++i) {
        const QV_GameSystem::ControlLocation& c = b.GetControl(i);
        Indent(depth + 1);
        std::printf("x %d y %d value %d side %d\n", c.x, c.y, c.value, c.side);
    }
    Number(depth, "victory_locations", b.GetVictoryLocationCount());
    for (int i = 0; i < b.GetVictoryLocationCount(); ++i) {
        // Position and value come from two lists matched by the same index.
        const QV_GameSystem::LocationPosition& p = b.GetVictoryLocation(i);
        const QV_GameSystem::LocationValue& v = b.GetVictoryLocationValue(i);
        Indent(depth + 1);
        std::printf("x %d y %d owner %d control %d points %d\n", p.x, p.y, v.controller, v.control, v.points);
    }
    for (int side = 0; side < 2; ++side) {
        Indent(depth);
        std::printf("briefing[%d] \"%s\"\n", side, b.GetBriefingText(side).GetNarrow());
    }
    // All outcomes of side 0 come before those of side 1.
    for (int side = 0; side < 2; ++side)
        for (int outcome = 0; outcome < QV_GameSystem::kOutcomeCount; ++outcome) {
            Indent(depth);
            std::printf("victory_text[%d][%d] \"%s\"\n", side, outcome, b.GetVictoryText(side, outcome).GetNarrow());
        }
}

}  // namespace tool
