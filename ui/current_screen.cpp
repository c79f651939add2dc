// The number of the screen now shown.
#include "ui/current_screen.h"

int CurrentScreenId = 0;
