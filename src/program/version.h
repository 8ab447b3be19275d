// The version of every afterglow program, one number for the whole project.
#pragma once

extern const char afterglowVersion[];   // "1.0.0"

void printVersion(const char* program); // "<program> <version>" on standard output
