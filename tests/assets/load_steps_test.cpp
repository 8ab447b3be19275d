// The rules a start-up's table of load steps keeps, which the threads that run a table ahead rely on: each
// texture, sheet and give-back reads a picture that is there, nothing is extracted over an entry handed
// over in scratchBuffer, and a picture given back before any other block is taken can go back at once.
#include "assets/load_steps.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Builds a table in the order the steps are listed, which matters because the checks below depend
// on what comes before what.
LoadTable<8> tableOf(std::initializer_list<LoadStep> steps)
{
    LoadTable<8> table;
    for (const LoadStep& step : steps)
        table.add(step);
    return table;
}

TEST(LoadSteps, TablesThatReadWhatIsNotThereOrOverwriteWhatIsHandedOverAreRefused)
{
    // These steps use picture record 0, so a case differs from its neighbours only in the order of
    // its steps or in the one step it adds.
    const LoadStep pack = packStep(1000), picture = pictureStep("A.JPG", 0), texture = textureStep(0, 0);
    const struct {
        const char* what;
        LoadTable<8> table;
        // The two answers are separate: a table can be well formed and still not fit to run ahead,
        // as when a second entry goes into scratchBuffer after the first. An entry with a block of
        // its own leaves scratchBuffer alone, so that table may run ahead.
        bool wellFormed, runsAhead;
    } cases[] = {
        {"a picture, its texture, given back", tableOf({pack, picture, texture, giveBackStep(0)}), true, true},
        {"a texture before any picture", tableOf({pack, texture, picture}), false, false},
        {"a texture of a picture given back", tableOf({pack, picture, giveBackStep(0), texture}), false, false},
        {"a picture given back twice", tableOf({pack, picture, giveBackStep(0), giveBackStep(0)}), false, false},
        {"a picture record past the start-up's", tableOf({pack, pictureStep("A.JPG", 1)}), false, false},
        {"a sheet of a picture", tableOf({pack, picture, sheetStep("A.JPG", 0, 0, 8, 8, 2)}), true, true},
        {"entries one after another through scratchBuffer",
         tableOf({pack, scratchEntryStep("A.WAV", 0), scratchEntryStep("B.WAV", 1)}), true, false},
        {"a mesh after an entry held in scratchBuffer", tableOf({pack, scratchEntryStep("A.MP3", 0), meshStep("A.HJB", 0)}),
         true, false},
        {"an entry of its own block after one in scratchBuffer",
         tableOf({pack, scratchEntryStep("A.MP3", 0), blockEntryStep("B.MP3", 100, 1)}), true, true},
    };
    for (const auto& c : cases) {
        // The 1 is the number of picture records, so 0 is the only valid index and
        // pictureStep("A.JPG", 1) is already past the end.
        EXPECT_EQ(wellFormed(c.table, 1), c.wellFormed) << c.what;
        EXPECT_EQ(runsAhead(c.table, 1), c.runsAhead) << c.what;
    }
}

// The arena takes back only its latest block, so a block taken between a picture and its
// give-back, such as a mesh or a second picture, rules out giving it back at once. A texture step
// or an entry in scratchBuffer does not.
TEST(LoadSteps, APictureGoesBackAtOnceOnlyWhereNoBlockIsTakenBeforeItsGiveBack)
{
    const LoadStep picture = pictureStep("A.JPG", 0), other = pictureStep("B.JPG", 1);
    const struct {
        const char* what;
        LoadTable<8> table;
        bool atOnce;
    } cases[] = {
        {"its texture, then given back", tableOf({picture, textureStep(0, 0), giveBackStep(0)}), true},
        {"never given back", tableOf({picture, textureStep(0, 0)}), false},
        {"a mesh taken before", tableOf({picture, meshStep("A.HJB", 0), giveBackStep(0)}), false},
        {"another picture taken before", tableOf({picture, other, giveBackStep(0)}), false},
        {"another picture given back first", tableOf({picture, textureStep(0, 0), giveBackStep(1)}), false},
        {"an entry extracted into scratchBuffer before", tableOf({picture, scratchEntryStep("A.WAV", 0), giveBackStep(0)}),
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(givenBackAtOnce(c.table.steps, c.table.count, 0), c.atOnce) << c.what;
}

}  // namespace
