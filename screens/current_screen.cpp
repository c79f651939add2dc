// The number of the screen now shown.
#include "screens/current_screen.h"

int CurrentScreenId = 0;
