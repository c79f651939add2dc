#pragma once
// Battle descriptions and worlds as text, one answer a line under the names
// the game's queries use; qova-campaign and qova-archive print with it.
namespace QV_GameSystem {
class Battle;
class World;
}  // namespace QV_GameSystem

namespace tool {

// The fields below an object's class line, indented by depth (two spaces
// a level). Group lists name their types by group id.
void PrintWorld(int depth, const QV_GameSystem::World& world);
void PrintBattle(int depth, const QV_GameSystem::Battle& battle);

}  // namespace tool
