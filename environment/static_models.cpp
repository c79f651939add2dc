// Static scenery models.
#include "environment/static_models.h"

void ModelManager::Clear() {
    // stand-in: no static models are read from world files yet.
}

ModelManager& TheModelManager() {
    static ModelManager manager;
    return manager;
}
