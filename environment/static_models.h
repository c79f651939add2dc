#pragma once
// ModelManager: the static scenery models of the loaded world.

class ModelManager {
public:
    // Adds a model of the world at a place with a heading (radians); false
    // when the model cannot be loaded.
    bool Add(const char* path, float x, float y, float z, float heading);
    // Deletes every static model (per battle).
    void Clear();
};

ModelManager& TheModelManager();
