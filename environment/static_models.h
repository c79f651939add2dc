#pragma once
// ModelManager: the static scenery models of the loaded world.

class ModelManager {
public:
    // Deletes every static model (per battle).
    void Clear();
};

ModelManager& TheModelManager();
