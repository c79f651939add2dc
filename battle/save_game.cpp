// The classes a save game is read with.
#include "battle/save_game.h"

#include "battle/battle_file.h"
#include "battle/campaign.h"
#include "battle/operation.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/world.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

const QV_Util::ClassKinds& SaveGameKinds() {
    using namespace QV_GameSystem;
    // The players' class belongs to the computer player above the battle;
    // it is found by the name it registered. Built on the first read, after
    // every class has registered.
    static const QV_Util::ClassKinds kinds{&Campaign::StaticClassInfo(),
                                           &Operation::StaticClassInfo(),
                                           &Battle::StaticClassInfo(),
                                           &World::StaticClassInfo(),
                                           &_ScenarioOptionsStreamer::StaticClassInfo(),
                                           QV_Util::ClassFactory::FindInfo(QV_Util::String("CPlayer")),
                                           &scenario::StaticClassInfo(),
                                           &full_group::StaticClassInfo(),
                                           &soldier::StaticClassInfo()};
    return kinds;
}
