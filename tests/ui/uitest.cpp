// Helpers shared by the user-interface tests.
#include "uitest.h"
