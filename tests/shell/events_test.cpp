// The window-procedure table: which events change the input state and what the loop is asked to post; and
// file names as Windows opens them.
#include "shell/shell.h"

#include <gtest/gtest.h>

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
    // Starts the mouse from non-zero values, so that an event which must leave it alone is told
    // apart from one that clears it.
    void SetUp() override
    {
        appActive = 0;
        mousePosition = packMousePosition(5, 6);
        mousePressed = 1;
    }
};

TEST_F(ShellEvents, TableOfEvents)
{
    const int32_t before = packMousePosition(5, 6);
    // Expected positions hold y in the upper 16 bits and x in the lower: (639, 479) is 479 * 65536
    // + 639 = 31392383.
    const EventCase cases[] = {
        {"move", {ShellEventKind::mouseMove, 10, 20}, ShellAction::none, (20 << 16) | 10, 0},
        {"left press", {ShellEventKind::leftDown, 639, 479}, ShellAction::none, (479 << 16) | 639, 1},
        {"left release", {ShellEventKind::leftUp, 0, 0}, ShellAction::none, 0, 0},
        {"escape", {ShellEventKind::keyDown, 0, 0, true}, ShellAction::requestClose, before, 1},
        {"other key", {ShellEventKind::keyDown, 0, 0, false}, ShellAction::none, before, 1},
        {"close request", {ShellEventKind::closeRequest}, ShellAction::quit, before, 1},
    };
    for (const EventCase& c : cases) {
        // gtest calls SetUp once per test, not per row; without this call one row's state would
        // leak into the next.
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

TEST_F(ShellEvents, PressClearedByMoveOrReleaseBeforeTheFrame)
{
    for (ShellEventKind after : {ShellEventKind::mouseMove, ShellEventKind::leftUp}) {
        // In the second round mousePressed is 0, left by the move, so there the assert shows that
        // the press itself sets it.
        handleShellEvent({ShellEventKind::leftDown, 100, 100});
        ASSERT_EQ(mousePressed, 1);
        handleShellEvent({after, 101, 100});
        EXPECT_EQ(mousePressed, 0);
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
