// The window-procedure table: which events change the input state and what the loop is asked to post, how
// presses wait for their shots; and file names as Windows opens them.
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows are brace-filled in member order, so a new member belongs at the end; anywhere else it
// would shift the values of each row.
struct EventCase {
    const char* what;
    ShellEvent event;
    ShellAction action;
    int32_t position;  // mousePosition afterwards
    uint8_t pressed;   // mousePressed afterwards
};

class ShellEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        appActive = 0;
        mousePosition = packMousePosition(5, 6);
        mousePressed = 1;
        pressPositions[0] = packMousePosition(5, 6);
    }
};

TEST_F(ShellEvents, TableOfEvents)
{
    const int32_t before = packMousePosition(5, 6);
    const EventCase cases[] = {
        {"move", {ShellEventKind::mouseMove, 10, 20}, ShellAction::none, (20 << 16) | 10, 1},
        {"left press", {ShellEventKind::leftDown, 639, 479}, ShellAction::none, (479 << 16) | 639, 2},
        {"left release", {ShellEventKind::leftUp, 0, 0}, ShellAction::none, 0, 1},
        {"escape", {ShellEventKind::keyDown, 0, 0, true}, ShellAction::requestClose, before, 1},
        {"other key", {ShellEventKind::keyDown, 0, 0, false}, ShellAction::none, before, 1},
        {"close request", {ShellEventKind::closeRequest}, ShellAction::quit, before, 1},
        {"expose", {ShellEventKind::expose}, ShellAction::redraw, before, 1},
    };
    for (const EventCase& c : cases) {
        SetUp();
        EXPECT_EQ(handleShellEvent(c.event), c.action) << c.what;
        EXPECT_EQ(mousePosition, c.position) << c.what;
        EXPECT_EQ(mousePressed, c.pressed) << c.what;
        EXPECT_EQ(appActive, 0) << c.what;
    }
}

TEST_F(ShellEvents, ActivationSetsAppActiveBothWays)
{
    handleShellEvent({ShellEventKind::activate, 0, 0, false, 1});
    EXPECT_EQ(appActive, 1);
    handleShellEvent({ShellEventKind::activate, 0, 0, false, 0});
    EXPECT_EQ(appActive, 0);
}

// A tap or a click on the move delivers its press and what follows it in one batch before the next frame;
// the press waits there for the frame, at the place it was pressed.
TEST_F(ShellEvents, APressWaitsForItsShotWhateverFollowsIt)
{
    struct Case {
        const char* what;
        std::vector<ShellEvent> events;
        std::vector<int32_t> presses;  // what takePress hands out, in order
        int32_t position;              // mousePosition afterwards
    };
    using K = ShellEventKind;
    const Case cases[] = {
        {"press and release", {{K::leftDown, 100, 50}, {K::leftUp, 100, 50}}, {packMousePosition(100, 50)},
         packMousePosition(100, 50)},
        {"press, move, release", {{K::leftDown, 100, 50}, {K::mouseMove, 101, 50}, {K::leftUp, 101, 50}},
         {packMousePosition(100, 50)}, packMousePosition(101, 50)},
        {"a move before the press", {{K::mouseMove, 7, 8}, {K::leftDown, 9, 10}}, {packMousePosition(9, 10)},
         packMousePosition(9, 10)},
        {"two clicks", {{K::leftDown, 1, 2}, {K::leftUp, 1, 2}, {K::leftDown, 3, 4}, {K::leftUp, 3, 4}},
         {packMousePosition(1, 2), packMousePosition(3, 4)}, packMousePosition(3, 4)},
        {"more presses than slots: the first ones are kept",
         {{K::leftDown, 1, 0}, {K::leftDown, 2, 0}, {K::leftDown, 3, 0}, {K::leftDown, 4, 0}, {K::leftDown, 5, 0}},
         {packMousePosition(1, 0), packMousePosition(2, 0), packMousePosition(3, 0), packMousePosition(4, 0)},
         packMousePosition(5, 0)},
        {"a release alone", {{K::leftUp, 1, 1}}, {}, packMousePosition(1, 1)},
    };
    for (const Case& c : cases) {
        mousePressed = 0;
        for (const ShellEvent& event : c.events)
            handleShellEvent(event);
        std::vector<int32_t> taken;
        int32_t press = 0;
        while (takePress(press))
            taken.push_back(press);
        EXPECT_EQ(taken, c.presses) << c.what;
        EXPECT_EQ(mousePosition, c.position) << c.what;
        EXPECT_EQ(mousePressed, 0) << c.what;
    }
}

TEST_F(ShellEvents, NegativeCoordinatesReadBackAsSignedHalves)
{
    // Dragging outside the window can report negative positions; each half reads back as signed 16 bits.
    handleShellEvent({ShellEventKind::mouseMove, -3, -7});
    // The low half holds -3 as 0xFFFD, which is 65533 until the cast to int16_t restores the sign.
    EXPECT_EQ(static_cast<int16_t>(mousePosition & 0xFFFF), -3);
    EXPECT_EQ(static_cast<int16_t>(mousePosition >> 16), -7);
}

TEST(WindowsFileName, DropsTrailingDotsOnly)
{
    // The inner dot of "a.b" and the leading one of "./data." must survive, while a name of dots
    // alone becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"data.", "data"}, {"data", "data"}, {"data...", "data"}, {"a.b", "a.b"}, {"./data.", "./data"}, {".", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(windowsFileName(name), expected) << name;
}

}  // namespace
