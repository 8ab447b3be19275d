// The entry walk and stored extraction, over small archives: ordinary ones from the pack writer, and
// blocks assembled by hand for what the writer never writes (other block types, odd header sizes).
#include "archive/archive.h"
#include "assets/pack.h"

#include "pack_file.h"
#include "test_shell.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// One decoder state is handed to every extraction below that takes one, so what one extraction
// leaves in it is still there when the next begins. No expected result may depend on which
// extraction ran before. The calls of extractEntry without a state work on the pack given to
// usePackArchive instead.
OwnDecoder decoder;

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The first option asks for uncompressed entries, which keeps positions easy to work out: an entry
// takes 32 bytes, its name and its data, so "A" holding "a" takes 34.
Bytes storedArchive(const std::vector<PackEntry>& entries, bool solid = false)
{
    return writeArchive(entries, {true, solid});
}

// Low byte first; bits above the sixteenth are dropped by the casts, so 0x12345 comes out as 45
// 23.
void put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Marker and main header as another writer might make them: the real signature, any flags, any size.
Bytes archiveStart(uint16_t flags = 0, uint16_t headerSize = 13)
{
    Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    put16(out, 0x1234);
    out.push_back(0x73);
    // After the 7 marker bytes, the 2 bytes 0x1234 and the type byte, the low byte of the flags
    // falls at offset 10. A later test clears a flag in place by that offset.
    put16(out, flags);
    put16(out, headerSize);
    put16(out, 0);
    put32(out, 0);
    // The fields up to here make 13 bytes, so the default adds nothing and a size of 20 adds seven
    // filler bytes. A size below 13 would be declared without shortening what is written.
    for (int i = 13; i < headerSize; ++i)
        out.push_back(0xC0);  // an archive comment, say
    return out;
}

// A block in the 32-byte file-header layout, assembled field by field.
struct RawBlock {
    std::string name{};
    Bytes data{};                // what follows the header
    // Wider than the 32-bit field it fills, so that -1 can mean "not given" while 0xFFFFFFFF
    // remains a value a test can ask for.
    int64_t unpackedSize = -1;   // -1: the data's size
    int64_t packedSize = -1;     // -1: the data's size
    uint8_t type = 0x74;
    uint16_t flags = 0x8000;
    uint8_t version = 20;
    uint8_t method = '0';
    Bytes extraFields{};         // between the name and the data, counted in headerSize
    // Only the declared size changes with this; the whole header, name and extra fields are
    // written whatever it says. That is how a test gets a header that claims 6 bytes but takes 33.
    int32_t headerSize = -1;     // -1: 32 + name + extra fields
};

// Appends the block and returns the same buffer, so blocks can be chained in archive order. The
// fixed fields add up to 32 bytes: 2+1+2+2 for the common start, then 4+4+1+4+4+1+1+2+4.
Bytes& operator<<(Bytes& out, const RawBlock& block)
{
    put16(out, 0xBEEF);
    out.push_back(block.type);
    put16(out, block.flags);
    put16(out, block.headerSize >= 0 ? block.headerSize
                                     : static_cast<uint32_t>(32 + block.name.size() + block.extraFields.size()));
    put32(out, static_cast<uint32_t>(block.packedSize >= 0 ? block.packedSize : block.data.size()));
    put32(out, static_cast<uint32_t>(block.unpackedSize >= 0 ? block.unpackedSize : block.data.size()));
    out.push_back(3);       // Unix
    put32(out, 0x12345678); // not verified
    put32(out, 0x5A8E3C21);
    out.push_back(block.version);
    out.push_back(block.method);
    put16(out, static_cast<uint32_t>(block.name.size()));
    put32(out, 0x81A4);
    out.insert(out.end(), block.name.begin(), block.name.end());
    out.insert(out.end(), block.extraFields.begin(), block.extraFields.end());
    out.insert(out.end(), block.data.begin(), block.data.end());
    return out;
}

// The fill value of destinations before an extraction. A byte past the extracted ones that no
// longer has it shows a write that went too far.
constexpr uint8_t untouched = 0xEE;

// What extract saw: the returned size as it came, and the destination split at that size into the
// bytes extracted and the bytes that had to stay as they were.
struct Extraction {
    uint32_t size = 0;
    Bytes written;       // the first size bytes of the destination
    bool restUntouched;  // every byte past them as it was
};

// Runs extractEntry on a buffer 64 bytes longer than the capacity it is told, so that a write
// slightly past the capacity lands in memory the test owns and is noticed instead of corrupting
// the heap.
Extraction extract(Bytes& image, const char* name, uint32_t capacity = 4096)
{
    Bytes destination(capacity + 64, untouched);
    Extraction result;
    result.size = extractEntry(asArchive(image), *decoder.state, name, destination.data(), capacity);
    // A returned size larger than the buffer is clamped, so that the iterators below stay inside
    // it; result.size keeps the raw value for the caller to compare.
    size_t kept = std::min<size_t>(result.size, destination.size());
    result.written.assign(destination.begin(), destination.begin() + kept);
    result.restUntouched = std::all_of(destination.begin() + kept, destination.end(),
                                       [](uint8_t b) { return b == untouched; });
    return result;
}

// One lookup: the archive, the name asked for, and the text that must come out. The image is kept
// by value, so each case owns its bytes.
struct Case {
    const char* what;
    Bytes image;
    std::string request;
    const char* expected;  // null: nothing extracted
};

// The images behind the table, shared by the extraction test and by the comparison of the one-walk
// extraction with the lookup by name. A case added here is therefore checked by both.
std::vector<Case> lookupCases()
{
    // 259 bytes is the longest name that can be found. The pair differs only in its last byte,
    // which shows whether a 260-byte name is wrongly matched after being cut to its first 259.
    const std::string name259(259, 'N');
    const std::string name260 = name259 + "X";
    Bytes subblock = archiveStart();
    subblock << RawBlock{.name = "A", .data = bytesOf("a")} << RawBlock{.data = Bytes(10), .type = 0x77}
             << RawBlock{.name = "B", .data = bytesOf("b")};
    // The middle block declares 6 bytes, less than the 7 that the type, flags and size fields end
    // at. B lies intact behind it, yet the walk must stop before reaching it.
    Bytes shortHeader = archiveStart();
    shortHeader << RawBlock{.name = "A", .data = bytesOf("a")} << RawBlock{.name = "X", .headerSize = 6}
                << RawBlock{.name = "B", .data = bytesOf("b")};
    // X starts at 20+34 = 54 and its header is 33 bytes. Added in 32 bits, 54+33+0xFFFFFF00 is
    // -169 when read as signed, which lies before X itself. Following it would leave the image or
    // go round in circles, so the walk has to end here.
    Bytes wrapping = archiveStart();
    wrapping << RawBlock{.name = "A", .data = bytesOf("a")} << RawBlock{.name = "X", .packedSize = 0xFFFFFF00}
             << RawBlock{.name = "B", .data = bytesOf("b")};
    // The header promises 10 bytes but only 3 are packed. The extraction must give those 3 and not
    // read on into the header of NEXT.
    Bytes shortData = archiveStart();
    shortData << RawBlock{.name = "SHORT", .data = bytesOf("abc"), .unpackedSize = 10}
              << RawBlock{.name = "NEXT", .data = bytesOf("n")};
    Bytes longMain = archiveStart(0, 20);
    longMain << RawBlock{.name = "A", .data = bytesOf("after the comment")};
    // With an empty name the 0x75 header is 32 bytes, so A is found only if the walk also steps
    // over the 100 bytes of data, from 20 to 152.
    Bytes otherBlock = archiveStart();
    otherBlock << RawBlock{.data = Bytes(100, 'x'), .type = 0x75}
               << RawBlock{.name = "A", .data = bytesOf("after the 0x75 block")};
    // The declared header size is 32+9+7 = 48. The data is found only by going to the end of the
    // declared header; counting 32 plus the name would give the seven 0x55 bytes first.
    Bytes extended = archiveStart();
    extended << RawBlock{.name = "TIMES.TXT", .data = bytesOf("the data"), .flags = 0x9000,
                         .extraFields = Bytes(7, 0x55)}
             << RawBlock{.name = "NEXT", .data = bytesOf("n")};
    // The header still says 10 bytes after the last 4 are cut off, so "012345" is what is left to
    // extract.
    Bytes pastTheEnd = archiveStart();
    pastTheEnd << RawBlock{.name = "CUT", .data = bytesOf("0123456789")};
    pastTheEnd.resize(pastTheEnd.size() - 4);
    Bytes oldLayout = storedArchive({{"A", bytesOf("a")}});
    std::copy_n("RE~^", 4, oldLayout.begin());
    // In an archive that is not solid, a refused version concerns its own entry alone: V12 comes
    // first, and V13 and V20 are still found behind it.
    Bytes versions = archiveStart();
    versions << RawBlock{.name = "V12", .data = bytesOf("12"), .version = 12}
             << RawBlock{.name = "V13", .data = bytesOf("13"), .version = 13}
             << RawBlock{.name = "V20", .data = bytesOf("20")}
             << RawBlock{.name = "V21", .data = bytesOf("21"), .version = 21};
    // The flag 0x0008 marks the archive as solid. There the unsupported V29 also bars the way to
    // V20, although V20 by itself has an accepted version.
    Bytes solidVersions = archiveStart(0x0008);
    solidVersions << RawBlock{.name = "V29", .data = bytesOf("29"), .version = 29}
                  << RawBlock{.name = "V20", .data = bytesOf("20")};
    Bytes empty;
    const Bytes noEntries = storedArchive({});
    // One byte less than the marker, and below it 19 bytes, one less than the marker with its
    // 13-byte main header. Both stop just short of what the walk needs to begin.
    Bytes six(noEntries.begin(), noEntries.begin() + 6);
    Bytes cutMain(noEntries.begin(), noEntries.begin() + 19);

    return {
        {"request folded to the stored case", storedArchive({{"SCREEN.JPG", bytesOf("s")}}), "screen.JPG", "s"},
        {"a and z fold", storedArchive({{"AZ.BIN", bytesOf("az")}}), "az.bin", "az"},
        {"the stored name folds as well", storedArchive({{"ship.jpg", bytesOf("ship")}}), "SHIP.JPG", "ship"},
        {"only a..z fold", storedArchive({{"[@]", bytesOf("x")}}), "{`}", nullptr},
        {"bytes above 0x7F are not folded", storedArchive({{"\xC9", bytesOf("x")}}), "\xE9", nullptr},
        {"no prefix match of the request", storedArchive({{"SHIP.JPG", bytesOf("x")}}), "SHIP", nullptr},
        {"no prefix match of the stored name", storedArchive({{"SHIP.JPG1", bytesOf("x")}}), "SHIP.JPG", nullptr},
        {"the first of two folded-equal names",
         storedArchive({{"data.bin", bytesOf("first")}, {"DATA.BIN", bytesOf("second")}}), "Data.Bin", "first"},
        {"a later entry", storedArchive({{"A", bytesOf("a")}, {"B", bytesOf("b")}, {"C", bytesOf("c")}}), "c", "c"},
        {"missing, the walk ends at the image end", storedArchive({{"A", bytesOf("a")}}), "B", nullptr},
        {"an entry before a subblock", subblock, "A", "a"},
        {"missing, the walk ends at a subblock", subblock, "B", nullptr},
        {"missing, the walk ends at a header size below 7", shortHeader, "B", nullptr},
        {"missing, the next block is not past the block start", wrapping, "B", nullptr},
        {"stored with packedSize below unpackedSize", shortData, "SHORT", "abc"},
        {"a main header of size 20", longMain, "A", "after the comment"},
        {"a 0x75 block with an added size of 100", otherBlock, "A", "after the 0x75 block"},
        {"a name of 259 bytes", storedArchive({{name259, bytesOf("long")}}), name259, "long"},
        {"a name of 260 bytes is not found by its first 259",
         storedArchive({{name260, bytesOf("x")}, {name259, bytesOf("the next")}}), name259, "the next"},
        {"a name of 260 bytes is not found whole", storedArchive({{name260, bytesOf("x")}}), name260, nullptr},
        {"header fields between the name and the data", extended, "times.txt", "the data"},
        {"the entry after a longer header", extended, "NEXT", "n"},
        {"stored data cut off by the image end", pastTheEnd, "CUT", "012345"},
        {"an empty entry", storedArchive({{"EMPTY", {}}, {"FULL", bytesOf("full")}}), "EMPTY", ""},
        {"unpack version 12", versions, "V12", nullptr},
        {"unpack version 13", versions, "V13", "13"},
        {"unpack version 20", versions, "V20", "20"},
        {"unpack version 21", versions, "V21", nullptr},
        {"solid: an earlier entry of version 29 ends the search", solidVersions, "V20", nullptr},
        {"solid: stored entries extract", storedArchive({{"A", bytesOf("a")}, {"B", bytesOf("b")}}, true), "B", "b"},
        {"the older layout's marker", oldLayout, "A", nullptr},
        {"an empty image", empty, "A", nullptr},
        {"a 6-byte image", six, "A", nullptr},
        {"a main header cut short", cutMain, "A", nullptr},
    };
}

TEST(ExtractEntry, FindsTheRightEntryOrNothing)
{
    for (Case& c : lookupCases()) {
        Extraction got = extract(c.image, c.request.c_str());
        // A null expectation and an empty one both become "" with size 0. An absent entry and an
        // empty entry give the caller the same result, so the table tells them apart only in its
        // wording.
        std::string expected = c.expected ? c.expected : "";
        EXPECT_EQ(std::string(got.written.begin(), got.written.end()), expected) << c.what;
        EXPECT_EQ(got.size, expected.size()) << c.what;
        EXPECT_TRUE(got.restUntouched) << c.what << ": bytes past the extracted ones were written";
    }
}

TEST(ExtractEntry, ReadsADataPackAfterDescrambling)
{
    Bytes pack = storedArchive({{"ONE", Bytes(3000, 1)}, {"TWO.TXT", bytesOf("two")}});
    scrambleArchive(pack, 0xCAFEF00D);
    // The scrambled pack begins with the low byte of the key, so this shows that the scrambling
    // took place. descramblePack gets only the bytes and their count, and works in place.
    EXPECT_EQ(pack[0], 0x0D);
    descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
    EXPECT_EQ(extract(pack, "two.txt").written, bytesOf("two"));
    EXPECT_EQ(extract(pack, "one").written, Bytes(3000, 1));
}

TEST(ExtractEntry, RefusesAnEntryLargerThanItsDestinationWithAMessage)
{
    Bytes image = storedArchive({{"MUSIC2.MP3", Bytes(1000, 9)}});
    // Messages collect in the test shell across calls, so it is emptied before each part whose
    // messages are counted.
    resetTestShell();
    Extraction refused = extract(image, "music2.mp3", 999);
    EXPECT_EQ(refused.size, 0u);
    EXPECT_TRUE(refused.restUntouched);
    ASSERT_EQ(testShell.messages.size(), 1u);
    // The message gives the name as the archive stores it, in capitals, not as it was asked for.
    EXPECT_EQ(testShell.messages[0], "afterglow: the entry 'MUSIC2.MP3' is 1000 bytes, more than the 999 bytes it is "
                                     "extracted into; it is not extracted");

    resetTestShell();
    // The limit is inclusive: 1000 bytes fit a capacity of 1000, and 999 was refused above.
    EXPECT_EQ(extract(image, "MUSIC2.MP3", 1000).size, 1000u);
    EXPECT_TRUE(testShell.messages.empty());
}

TEST(ExtractEntry, RefusesBeforeTheDataEvenWhenTheDataIsShort)
{
    // A hostile header that claims more than the destination holds, over data that would fit.
    Bytes image = archiveStart();
    image << RawBlock{.name = "BIG", .data = bytesOf("tiny"), .unpackedSize = 0xFFFFFFFF};
    resetTestShell();
    // Four bytes are really there and would fit into 100. The refusal goes by the unpacked size in
    // the header, before any data is copied, and it comes with a message.
    EXPECT_EQ(extract(image, "BIG", 100).size, 0u);
    EXPECT_EQ(testShell.messages.size(), 1u);
}

TEST(ExtractEntry, NothingWithoutADestinationOrALoadedPack)
{
    Bytes image = storedArchive({{"A", bytesOf("a")}});
    // A capacity of 100 does not help when the destination is null: the result is 0.
    EXPECT_EQ(extractEntry(asArchive(image), *decoder.state, "A", nullptr, 100), 0u);

    uint8_t destination[4] = {untouched, untouched, untouched, untouched};
    // An empty archive with no window stands for "nothing loaded". It is set explicitly, so the
    // test does not rely on what was loaded before it.
    usePackArchive({}, nullptr);
    EXPECT_EQ(extractEntry("A", destination, 4), 0u) << "no pack is loaded";
    EXPECT_EQ(destination[0], untouched);
    // usePackArchive is given pointers to the window and the image, so both are kept alive until
    // the extraction below is done.
    std::vector<uint8_t> window(unpackWindowSize);
    usePackArchive(asArchive(image), window.data());
    EXPECT_EQ(extractEntry("A", destination, 4), 1u);
}

TEST(ExtractEntry, ARequestOfAnyLengthIsCompared)
{
    Bytes image = storedArchive({{"A", bytesOf("a")}});
    // A request far longer than any name that can be found must neither overrun a buffer nor match
    // "A" by its first letter.
    EXPECT_EQ(extract(image, std::string(5000, 'A').c_str()).size, 0u);
}

// Damaged images, made by flipping bytes of a valid one: whatever the headers claim, nothing is written
// past the extracted bytes or past the capacity.
TEST(ExtractEntry, DamagedImagesNeverWritePastTheDestination)
{
    const Bytes original = storedArchive({{"A.TXT", Bytes(300, 'a')}, {"B.BIN", Bytes(50, 'b')}, {"C", Bytes(7, 'c')}});
    uint32_t state = 12345;
    // A fixed seed and arithmetic that wraps at 32 bits give the same sequence on each run, so a
    // failing round number can be reproduced.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        Bytes image = original;
        int flips = 1 + next() % 4;
        for (int i = 0; i < flips; ++i)
            image[next() % image.size()] = static_cast<uint8_t>(next() >> 24);
        // Cuts off 0 to 7 bytes, which is at most the whole data of C, the last entry.
        image.resize(image.size() - next() % 8);
        for (const char* name : {"A.TXT", "B.BIN", "C"}) {
            // With a capacity of 64, the undamaged A.TXT (300 bytes) is too large while B.BIN (50)
            // and C (7) fit. Both the refusal and the copy are thus exercised with damaged
            // headers.
            Extraction got = extract(image, name, 64);
            ASSERT_LE(got.size, 64u) << "round " << round;
            ASSERT_TRUE(got.restUntouched) << "round " << round << ", " << name;
        }
    }
}

TEST(ListEntries, WalksTheEntriesAsTheExtractionDoes)
{
    Bytes image = storedArchive({{"ONE.JPG", bytesOf("1")}, {"two.hjb", bytesOf("22")}});
    ArchiveEntry entries[2];
    ArchiveWalk walk = listEntries(asArchive(image), entries, 1);
    // The count can exceed the number of entries filled in. Whoever reads the array has to limit
    // the index by its capacity, not by entryCount alone.
    EXPECT_EQ(walk.entryCount, 2u) << "entries past the capacity are counted";
    walk = listEntries(asArchive(image), entries, 2);
    EXPECT_EQ(walk.end, WalkEnd::imageEnd);
    EXPECT_EQ(walk.endPosition, static_cast<int32_t>(image.size()));
    EXPECT_EQ(walk.mainHeaderSize, 13);
    EXPECT_STREQ(entries[0].name, "ONE.JPG");
    EXPECT_EQ(entries[0].headerPosition, 20);
    EXPECT_EQ(entries[0].headerSize, 32 + 7);
    EXPECT_STREQ(entries[1].name, "two.hjb");
    // The second header follows the 20 bytes of the start, the 39-byte header of ONE.JPG and its
    // single data byte: 60. From there 39+2 more bytes lead to the end at 101.
    EXPECT_EQ(entries[1].headerPosition, 20 + 39 + 1);
    EXPECT_EQ(entries[1].packedSize, 2u);
    EXPECT_EQ(entries[1].unpackedSize, 2u);
    EXPECT_EQ(entries[1].method, '0');
    EXPECT_EQ(entries[1].unpackVersion, 20);
    EXPECT_FALSE(entries[1].nameTooLong);
}

// For a subblock or a broken header the end position is the start of the block that stopped the
// walk, here 54. It is not the end of the image.
TEST(ListEntries, SaysWhereAndWhyTheWalkEnded)
{
    struct Case {
        const char* what;
        Bytes image;
        uint32_t entries;
        WalkEnd end;
        int32_t endPosition;
    };
    Bytes subblock = archiveStart();
    subblock << RawBlock{.name = "A", .data = bytesOf("a")} << RawBlock{.type = 0x77};
    Bytes broken = archiveStart();
    broken << RawBlock{.name = "A", .data = bytesOf("a")} << RawBlock{.name = "X", .headerSize = 3};
    // The image is cut to 57 bytes, but the walk reports 59: the position comes from the declared
    // sizes and can lie past the image. Such an entry still counts.
    Bytes cut = storedArchive({{"A", bytesOf("abcdef")}});
    cut.resize(cut.size() - 2);
    Case cases[] = {
        {"the image end", storedArchive({{"A", bytesOf("a")}}), 1, WalkEnd::imageEnd, 20 + 33 + 1},
        {"a subblock", subblock, 1, WalkEnd::subblock, 20 + 33 + 1},
        {"a broken header", broken, 1, WalkEnd::brokenBlock, 20 + 33 + 1},
        {"data cut short", cut, 1, WalkEnd::imageEnd, 20 + 33 + 6},
        {"no main header", Bytes(12, 0), 0, WalkEnd::noArchive, 0},
    };
    for (Case& c : cases) {
        // Without an array and with capacity 0 the walk only counts.
        ArchiveWalk walk = listEntries(asArchive(c.image), nullptr, 0);
        EXPECT_EQ(walk.entryCount, c.entries) << c.what;
        EXPECT_EQ(walk.end, c.end) << c.what;
        EXPECT_EQ(walk.endPosition, c.endPosition) << c.what;
    }
}

// What one entry gives back, and the messages that came while it was extracted.
struct Yield {
    uint32_t size = 0;
    Bytes bytes;
    std::vector<std::string> messages;
};

// Every entry that a name finds (the first of each name), extracted by its name, one walk each.
std::map<uint32_t, Yield> byName(const Bytes& image)
{
    std::vector<ArchiveEntry> entries;
    listAllEntries(asArchive(image), entries);
    std::map<uint32_t, Yield> yields;
    std::map<std::string, bool> seen;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        // The order of the conditions matters. A name is recorded as seen before its size is
        // judged, so when the first entry of a name is over 4 MiB, a later one of the same folded
        // name is skipped too; asking for that name would find the large one.
        if (entries[i].nameTooLong || !seen.emplace(foldedName(entries[i].name), true).second ||
            entries[i].unpackedSize > (1u << 22))
            continue;
        resetTestShell();
        // The extra byte keeps the pointer from being null for an entry of size 0, since a null
        // destination means no extraction.
        Bytes destination(entries[i].unpackedSize + 1);
        // The record is made even if the extraction then gives 0 bytes, so refused entries are in
        // the map too and the single walk has to report them as well.
        Yield& yield = yields[i];
        yield.size = extractEntry(asArchive(image), *decoder.state, entries[i].name, destination.data(),
                                  entries[i].unpackedSize);
        yield.bytes.assign(destination.begin(), destination.begin() + yield.size);
        yield.messages = testShell.messages;
    }
    return yields;
}

// The same entries extracted in one walk.
std::map<uint32_t, Yield> inOneWalk(const Bytes& image, const std::map<uint32_t, Yield>& wanted)
{
    std::map<uint32_t, Yield> yields;
    Bytes destination;
    size_t messagesBefore = 0;
    resetTestShell();
    // For each entry the walk asks for a destination first and reports the extracted size
    // afterwards. The two callbacks share one buffer and one message mark, so they rely on that
    // order, with no other wanted entry in between.
    EntrySink sink{
        .destination = [&](uint32_t index, uint32_t size) -> uint8_t* {
            // Null declines the entry. This leaves out what byName left out: repeated names, names
            // too long and sizes over 4 MiB.
            if (!wanted.count(index))
                return nullptr;
            destination.assign(size + 1, 0);
            // Messages are not reset during the walk. The count taken here marks where those of
            // this entry begin; with 3 before and 5 after, the last two are its own.
            messagesBefore = testShell.messages.size();
            return destination.data();
        },
        .extracted = [&](uint32_t index, uint32_t size) {
            Yield& yield = yields[index];
            yield.size = size;
            // Copied out now, because the next entry reuses the buffer.
            yield.bytes.assign(destination.begin(), destination.begin() + size);
            yield.messages.assign(testShell.messages.begin() + long(messagesBefore), testShell.messages.end());
        },
    };
    extractEveryEntry(asArchive(image), *decoder.state, sink);
    return yields;
}

// Returns nothing because the ASSERT macros need a void function. A failed one leaves only this
// helper, and the calling test goes on with its next image.
void expectOneWalkAsByName(const Bytes& image, const std::string& what)
{
    std::map<uint32_t, Yield> expected = byName(image);
    std::map<uint32_t, Yield> got = inOneWalk(image, expected);
    // Comparing the counts catches entries that the walk reported in excess, which the loop over
    // the expected ones would not visit.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (const auto& [index, yield] : expected) {
        const Yield& one = got[index];
        ASSERT_EQ(one.size, yield.size) << what << ", entry " << index;
        ASSERT_TRUE(one.bytes == yield.bytes) << what << ", entry " << index;
        ASSERT_EQ(one.messages, yield.messages) << what << ", entry " << index;
    }
}

// The tools check every entry in one walk; each must come out as the demo, asking for it by name, gets it:
// the same bytes, the same size and the same messages, in solid archives, damaged ones and odd ones alike.
TEST(ExtractEveryEntry, GivesEachEntryAsItsNameDoes)
{
    for (const Case& c : lookupCases())
        expectOneWalkAsByName(c.image, c.what);

    std::vector<PackEntry> content;
    uint32_t state = 99;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < 6; ++i) {
        Bytes bytes(2000 + next() % 30000);
        // In each 97 bytes, 40 are pseudo-random values from 0 to 15 and the rest repeat in runs
        // of up to seven, so the data has both irregular and compressible stretches.
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<uint8_t>(j % 97 < 40 ? next() >> 28 : j / 7);
        // With i % 5 the sixth entry is a second ENTRY0.BIN. Its name finds the first one, so the
        // walk has to pass over a declined entry and still get STORED.TXT behind it right.
        content.push_back({"ENTRY" + std::to_string(i % 5) + ".BIN", bytes});
    }
    content.push_back({"STORED.TXT", bytesOf("stored among compressed ones")});
    for (EncodeOptions options : {EncodeOptions{}, EncodeOptions{.solid = true}}) {
        const Bytes original = writeArchive(content, options);
        expectOneWalkAsByName(original, options.solid ? "solid" : "compressed");
        if (options.solid) {
            // Entries that continue the one before, in an archive that does not say it is solid: asked for
            // by name, each is refused, since no walk to it decodes the one before.
            Bytes unsolid = original;
            // Offset 10 is the low byte of the main header's flags: 7 marker bytes, then 2 and 1
            // before it. Only the solid flag is cleared; the entries stay encoded as
            // continuations.
            unsolid[10] &= ~0x08;
            expectOneWalkAsByName(unsolid, "solid entries in an archive not marked solid");
        }
        for (int round = 0; round < 300; ++round) {
            Bytes image = original;
            // The value combined by XOR is between 1 and 128, never 0, so each step really changes
            // the byte it hits.
            for (int flips = 1 + next() % 3; flips > 0; --flips)
                image[next() % image.size()] ^= static_cast<uint8_t>(1 + (next() >> 25));
            if (round % 4 == 0)
                image.resize(image.size() - next() % 2000);
            expectOneWalkAsByName(image, (options.solid ? "solid, round " : "compressed, round ") +
                                             std::to_string(round));
        }
    }

    // The fuzzers' inputs: archives every reader path was driven through.
    for (const char* target : {"entries_fuzz", "pack_tool_fuzz"}) {
        std::filesystem::path folder = std::filesystem::path(CORPUS_DIR) / target;
        // With an error code, a missing folder gives an empty loop instead of an exception. The
        // count below then turns it into a failure, so absent inputs cannot pass unnoticed.
        std::error_code error;
        int count = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
            std::ifstream in(file.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep this from being read as a
            // function declaration.
            Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Inputs that are not plain archives go through the descrambling first, as a data pack
            // would. Both ways of extracting then see the same bytes.
            if (!isPlainArchive(image))
                descramblePack(image.data(), static_cast<uint32_t>(image.size()));
            expectOneWalkAsByName(image, file.path().string());
            ++count;
        }
        EXPECT_GT(count, 0) << "no inputs in " << folder;
    }
}

}  // namespace
