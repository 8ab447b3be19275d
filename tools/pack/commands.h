// The commands of afterglow-pack.
#pragma once

#include "program/command_line.h"

// The commands share one signature, so a single function pointer type can hold any of them.
int buildCommand(const Invocation& invocation);
int listCommand(const Invocation& invocation);
int extractCommand(const Invocation& invocation);
int verifyCommand(const Invocation& invocation);
