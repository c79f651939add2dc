// World names and world files.
#include "battle/world.h"

#include "core/archive.h"

// A world is recognised by its file name, which gives its row in a fixed table and so its display
// name. The constructor keeps the path without extension as the object's name, and the file
// getters append their extensions to that name, not to the table's text. A world not in the table
// has index -1 and still yields its file names. Read and Write add only the index to the base
// object's data.
QV_DEFINE_FACTORY_CLASS(QV_GameSystem::World, "World", QV_Util::Object)

namespace QV_GameSystem {

namespace {

// The two texts can differ: "Fox Green Beach" is shown, but "Fox Green" is searched for. Archives
// store the row number, so moving or inserting rows would change which world an existing archive
// means.
struct WorldNames {
    const char* display;   // code page 1252
    const char* spelling;  // what a world file's name contains
};

// Index 0's display name has the code page's right single quotation mark.
constexpr WorldNames kWorlds[World::kWorldCount] = {
    {"l\x92 Abbaye Blanche", "l' Abbaye Blanche"},
    {"Amfreville", "Amfreville"},
    {"Aquaville", "Aquaville"},
    {"Aurvers", "Aurvers"},
    {"Cabourg", "Cabourg"},
    {"Carentan", "Carentan"},
    {"Chevelier", "Chevelier"},
    {"Colleville", "Colleville"},
    {"Fox Green Beach", "Fox Green"},
    {"Hill 108", "Hill 108"},
    {"Hill 115", "Hill 115"},
    {"Hill 285", "Hill 285"},
    {"Hill 314", "Hill 314"},
    {"le Luzerne", "le Luzerne"},
    {"le Madeleine", "le Madeleine"},
    {"Mortain", "Mortain"},
    {"Montebourg", "Montebourg"},
    {"Tare Green Beach", "Tare Green"},
    {"St. Mere Eglise", "St Mere Eglise"},
    {"St. Marie du Mont", "St Marie du Mont"},
    {"St. Come du Mont", "St Come du Mont"},
    {"St. Clair", "St Clair"},
    {"Villers Fossard", "Villers Fossard"},
    {"Vire River", "Vire River"},
    {"Baron", "Baron"},
    {"Cruelly", "Cruelly"},
    {"Pegasus Bridge", "Pegasus Bridge"},
    {"Horsa Bridge", "Horsa Bridge"},
    {"Merville", "Merville"},
    {"King Beach", "King Beach"},
    {"Tourville", "Tourville"},
    {"Odon River", "Odon River"},
    {"Tilly-sur-Seulles", "Tilly sur Seulles"},
    {"Lingevres", "Lingevres"},
    {"Villers-Bocage", "Villers Bocage"},
    {"Authie", "Authie"},
    {"Buron", "Buron"},
    {"Bretteville", "Bretteville"},
    {"Courseulles", "Courseulles"},
    {"Putot", "Putot"},
    {"Merderet", "Merderet"},
};

bool InTable(int32_t index) { return index >= 0 && index < World::kWorldCount; }

}  // namespace

World::World(const QV_Util::String& path) : index_(FindIndex(path)) { SetName(path.RemoveExtension()); }

// Only the file name is searched, so a folder's name cannot match. The first matching row wins:
// "Hill 285.wld" gives 11.
int32_t World::FindIndex(const QV_Util::String& path) {
    const QV_Util::String fileName = path.GetFileName();
    for (int32_t i = 0; i < kWorldCount; ++i) {
        int32_t at = 0;
        if (fileName.Find(at, QV_Util::String(kWorlds[i].spelling), false)) return i;
    }
    return -1;
}

void World::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    const int32_t index = archive.ReadInt32();
    if (archive.Failed()) return;
    // -1 is accepted as a world outside the table; any other index without a row fails the
    // archive. index_ is assigned only after both checks, so a failed read keeps its old value.
    if (index != -1 && !InTable(index)) {
        archive.Fail();
        return;
    }
    index_ = index;
}

void World::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(index_);
}

// The 4 bytes here and in GetStreamSize are the int32 index that Write adds.
int32_t World::GetMemorySize() const { return Object::GetMemorySize() + 4; }

int32_t World::GetStreamSize() const { return Object::GetStreamSize() + 4; }

QV_Util::String World::GetName() const {
    if (InTable(index_)) return QV_Util::String(kWorlds[index_].display);
    return Object::GetName().GetFileName();
}

// For a path "maps/Carentan.wld" this gives "Carentan.wld", while GetWorldFile keeps the folder.
QV_Util::String World::GetWorldFileName() const { return Object::GetName().GetFileName() + ".wld"; }

QV_Util::String World::GetWorldFile() const { return Object::GetName() + ".wld"; }

QV_Util::String World::GetCoverFileName() const { return Object::GetName().GetFileName() + ".cov"; }

QV_Util::String World::GetCoverFile() const { return Object::GetName() + ".cov"; }

const QV_Util::String& GSDebugLogName() {
    static const QV_Util::String name("GSDebug.txt");
    return name;
}

}  // namespace QV_GameSystem
