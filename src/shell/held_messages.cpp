/*
 * Collects the messages a thread raises in a HeldMessages list, which showHeldMessages later
 * replays in order. holdMessages picks the list for the calling thread alone, and a null pointer
 * ends the holding. With no list set, reportLine prints at once, while holdMessage and
 * holdFatalError return without storing anything.
 */
#include "shell/shell.h"

#include <cstdio>
#include <unistd.h>

static thread_local HeldMessages* heldHere = nullptr;

void holdMessages(HeldMessages* into)
{
    heldHere = into;
}

bool holdMessage(const char* title, const char* text)
{
    if (!heldHere)
        return false;
    heldHere->messages.push_back({HeldMessage::message, title, text});
    return true;
}

void holdFatalError(const char* text)
{
    if (!heldHere)
        return;
    // Stored before onFatal runs, so the entry is already in the list when the callback looks.
    heldHere->messages.push_back({HeldMessage::fatal, "", text});
    if (heldHere->onFatal)
        heldHere->onFatal();
    // The work stops here, as the program would have; the main thread ends the process when it gets here.
    for (;;)
        pause();
}

void showHeldMessages(const HeldMessages& held)
{
    for (const HeldMessage& message : held.messages)
        switch (message.kind) {
        case HeldMessage::message:
            showMessage(message.title.c_str(), message.text.c_str());
            break;
        case HeldMessage::line:
            std::fprintf(stderr, "%s\n", message.text.c_str());
            break;
        case HeldMessage::fatal:
            fatalError(message.text.c_str());
        }
}

void reportLine(const char* text)
{
    if (heldHere)
        heldHere->messages.push_back({HeldMessage::line, "", text});
    else
        std::fprintf(stderr, "%s\n", text);
}
