// The shell's platform calls as unit tests see them.
#pragma once

#include <string>
#include <vector>

struct TestShell {
    int presentedFrames = 0;
    int quitRequests = 0;
    std::vector<std::string> messages;  // "title: text", in order
    void (*onMessage)() = nullptr;      // called as each message comes, for a test to note the moment
};

extern TestShell testShell;

void resetTestShell();
