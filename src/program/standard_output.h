// Every program's check that what it wrote to standard output arrived.
#pragma once

// From the call on, the program's normal exit (a return from main, exit()) flushes and closes standard
// output, and where a write failed (a full disk, /dev/full) says so on standard error, naming the program,
// and ends with status 1 instead of the status it was ending with.
void checkStandardOutputAtExit(const char* program);
