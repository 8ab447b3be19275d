// Entry into the real program's platform layer.
#pragma once

[[noreturn]] void runShell();  // window, display, initDemo, message loop, shutdown; exits the process
