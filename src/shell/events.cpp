#include "shell/shell.h"

int32_t appActive = 0;
int32_t mousePosition = 0;
uint8_t mousePressed = 0;
int32_t pressPositions[pendingPressSlots] = {};
int64_t frameClock = 0;

int32_t packMousePosition(int32_t x, int32_t y)
{
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu));
}

bool takePress(int32_t& position)
{
    if (mousePressed == 0)
        return false;
    position = pressPositions[0];
    --mousePressed;
    for (int i = 0; i < mousePressed; ++i)
        pressPositions[i] = pressPositions[i + 1];
    return true;
}

ShellAction handleShellEvent(const ShellEvent& event)
{
    switch (event.kind) {
    case ShellEventKind::mouseMove:
    case ShellEventKind::leftUp:
        mousePosition = packMousePosition(event.x, event.y);
        return ShellAction::none;
    case ShellEventKind::leftDown:
        mousePosition = packMousePosition(event.x, event.y);
        if (mousePressed < pendingPressSlots)
            pressPositions[mousePressed++] = mousePosition;
        return ShellAction::none;
    case ShellEventKind::keyDown:
        // Escape asks for the window to close, like any other close request; every other key is ignored.
        return event.escape ? ShellAction::requestClose : ShellAction::none;
    case ShellEventKind::activate:
        appActive = event.active;
        return ShellAction::none;
    case ShellEventKind::closeRequest:
        // Closing destroys the window, and a destroyed window ends the loop.
        return ShellAction::quit;
    case ShellEventKind::toggleFullscreen:
        return ShellAction::toggleFullscreen;
    case ShellEventKind::expose:
        return ShellAction::redraw;
    case ShellEventKind::quit:
        return ShellAction::none;  // the loop ends on it before any handling
    }
    return ShellAction::none;
}
