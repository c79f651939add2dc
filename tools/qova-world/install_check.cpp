// qova-world check --install: the models and textures a world names that
// the installation lacks, looked for where the game looks for them.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "environment/sky.h"
#include "environment/texture_cache.h"
#include "environment/world_layout.h"
#include "modelfiles/modelfiles.h"
#include "tool.h"
#include "win/paths.h"

// Gathers every name first, then looks each one up under the given installation. Returns 1 if
// anything is missing, else 0. QOVA_INSTALL_PATH stays changed for the rest of the process.
int CheckInstallation(const std::string& worldPath, const std::vector<uint8_t>& bytes, const std::string& install) {
    world::Contents world;
    world::MemorySource in(bytes.data(), bytes.size());
    if (!world::ReadContents(in, world)) return 0;  // the reader's own check has spoken
    std::vector<std::string> skyTextures, dividerTextures, models;
    if (world.hasSettings)
        for (const char* name : {world.settings.cloud, world.settings.background, world.settings.horizon})
            if (*name) skyTextures.push_back(name);
    for (const world::Divider& d : world.dividers)
        if (*d.texture) dividerTextures.push_back(d.texture);
    // Where the world file's reader takes them from.
    for (const world::Object& o : world.buildings)
        if (const char* file = o.FileName()) models.push_back(std::string("models\\Buildings\\") + file);
    // Static objects come from another folder than buildings; in both lists an object without a
    // usable file name is skipped.
    for (const world::Object& o : world.objects)
        if (const char* file = o.FileName()) models.push_back(std::string("models\\pellams_objects\\") + file);

    // Game paths resolve from the installation, as in the game.
    setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    // Comes after setenv, so that no path resolved under the earlier setting is used below.
    win::ClearPathCache();
    // A set reports a name used many times once, and sorts the rows: "model ..." before "texture
    // ...".
    std::set<std::string> missing;
    for (const std::string& name : skyTextures)
        if (!KitImageInSearchPaths(SkyTextureReadName(name.c_str()))) missing.insert("texture " + name);
    // Only the call's result matters here; the path it finds is not used.
    std::string found;
    for (const std::string& name : dividerTextures)
        if (!FindInSearchPaths(name.c_str(), found)) missing.insert("texture " + name);
    modelfiles::RegisterAtomicNamePlugin();
    for (const std::string& model : models) {
        modelfiles::ClumpRecord clump;
        // A model that is there but cannot be read counts as missing too, and its textures stay
        // unchecked.
        if (!modelfiles::ReadClumpFile(model, clump)) {
            missing.insert("model " + model);
            continue;
        }
        // The model's name is part of the text, so one texture lacking for two models gives two
        // rows, while repeats within a model give one.
        for (const modelfiles::GeometryRecord& g : clump.geometries)
            for (const modelfiles::MaterialRecord& m : g.materials)
                if (m.texture && !KitImageInSearchPaths(m.texture->name))
                    missing.insert("texture " + m.texture->name + " (of " + model + ")");
    }
    for (const std::string& what : missing)
        std::printf("%s: names %s, which %s lacks\n", worldPath.c_str(), what.c_str(), install.c_str());
    return missing.empty() ? 0 : 1;
}
