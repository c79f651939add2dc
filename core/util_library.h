#pragma once
// Start-up and shutdown of the utility library: the random service (and,
// later, the default fonts).
#include "core/object.h"

namespace QV_Util {

// Seeds both counted generators from the millisecond clock when it is made;
// one instance lives between Initialize and Shutdown.
class Random : public Object {
    QV_DECLARE_CLASS(Random)

public:
    Random();
};

// Creates TheRandom; always true.
bool Initialize();
// Deletes TheRandom; the generators keep their state. Always true.
bool Shutdown();

}  // namespace QV_Util

extern QV_Util::Random* TheRandom;
