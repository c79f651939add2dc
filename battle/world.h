#pragma once
// The battlefield a battle description names: the world's index in the
// table of the 41 known worlds, its display name for the screens, and the
// names of its world file (".wld") and cover-map cache (".cov").
//
// The object's name is the world path without its extension, as the battle
// file's WORLDFILE gives it ("models\\world\\Carentan"). A world whose file
// name contains none of the table's spellings has index -1 and shows its
// file name.
//
// Stream form after the object part: int32 world index. It travels inside
// stored battles (save games); Read fails the archive on an index outside
// -1 to 40, which would index the display table.
#include <cstdint>

#include "core/object.h"
#include "core/string.h"

namespace QV_GameSystem {

class World : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(World)

public:
    static constexpr int32_t kWorldCount = 41;

    // Index -1, empty name.
    World() = default;
    // Index from the path's file-name part; name = path without extension.
    explicit World(const QV_Util::String& path);

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;

    int32_t GetIndex() const { return index_; }
    // The table's display name; for index -1 the name's file-name part.
    // It hides Object::GetName, which gives the world path.
    QV_Util::String GetName() const;
    // File-name part + ".wld" / the whole name + ".wld"; the same for ".cov".
    QV_Util::String GetWorldFileName() const;
    QV_Util::String GetWorldFile() const;
    QV_Util::String GetCoverFileName() const;
    QV_Util::String GetCoverFile() const;

    // The first entry, in table order, whose file-name spelling occurs
    // anywhere in the path's file-name part, case ignored; -1 when none.
    // A substring test: "Hill 108 east" is world 9.
    static int32_t FindIndex(const QV_Util::String& path);

private:
    int32_t index_ = -1;
};
QV_REGISTER_CLASS(World)

// The name of the game-system debug log. Nothing opens a file of that name:
// the game-system readers' warnings go to the debugger output.
const QV_Util::String& GSDebugLogName();

}  // namespace QV_GameSystem
