// The product's answer to fileoperationfails (faults.h): no file operation is ever made to fail.
// A test program links faults.cpp, whose definition then takes the place of this one.
#include "faults.h"

bool fileoperationfails() {
    return false;
}
