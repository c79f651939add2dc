// Task forces.
#include "ai/task_force.h"

#include <algorithm>

namespace QAI {

bool CTaskForce::HasGroup(int32_t group) const {
    return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void CTaskForce::CheckReady() {
    // stand-in: task forces have no missions yet, so there is nothing to get ready for.
}

}  // namespace QAI
