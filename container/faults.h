// Fault injection for tests: the file operations of the seam (os.h) ask fileoperationfails
// first, so a test can make any one of them fail the way a refusing system would. The counter
// lives in faults.cpp, which only the tests link; the product links nofaults.cpp, where no
// operation ever fails.
#pragma once

// failfileoperation(n) makes the n-th following file-system operation of the container fail
// (1 = the next one), once; 0 turns it off. Operations: each file open, read, write, seek, tell,
// size, truncate and flush, and each copywritable, replacefile and removefile. fileoperations()
// counts the operations since the last failfileoperation call. Tests only.
void failfileoperation(int n);
int fileoperations();

// Called first by each operation: counts it and says whether it is the one to fail.
bool fileoperationfails();
