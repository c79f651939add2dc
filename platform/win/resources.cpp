#include "win/resources.h"

namespace win {

int LoadStringResource(int /*id*/, char* buffer, int bufferSize) {
    if (buffer && bufferSize > 0) buffer[0] = '\0';
    return 0;
}

}  // namespace win
