// Static scenery models.
#include "environment/static_models.h"

bool ModelManager::Add(const char*, float, float, float, float) {
    // stand-in: no static model is loaded or kept.
    return true;
}

void ModelManager::Clear() {
    // stand-in: no static models are read from world files yet.
}

ModelManager& TheModelManager() {
    static ModelManager manager;
    return manager;
}
