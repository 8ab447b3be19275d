// The archive writer: byte layout, checksums and scrambling.
#include "crc32.h"
#include "writer.h"

#include "assets/pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Crc32, MatchesTheCheckValuesAndContinuesAcrossPieces)
{
    const Bytes check = bytesOf("123456789");
    EXPECT_EQ(crc32Update(0, check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(crc32Update(0, nullptr, 0), 0u);
    uint32_t pieces = crc32Update(crc32Update(0, check.data(), 4), check.data() + 4, 5);
    EXPECT_EQ(pieces, 0xCBF43926u);
}

// Eight bytes at a time, then the rest one by one: every length around the step, from every alignment,
// against the CRC worked bit by bit.
TEST(Crc32, EightAtATimeMatchesBitByBitAtEveryLengthAndAlignment)
{
    auto bitByBit = [](const uint8_t* data, size_t size) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    Bytes bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 151 + 7);
    for (size_t start = 0; start < 8; ++start)
        for (size_t size = 0; start + size <= bytes.size(); ++size)
            ASSERT_EQ(crc32Update(0, bytes.data() + start, size), bitByBit(bytes.data() + start, size))
                << "from " << start << ", " << size << " bytes";
}

TEST(WriteArchive, LaysOutMarkerMainHeaderAndFileHeaderByteForByte)
{
    // Worked by hand: header CRCs are the low 16 bits of the CRC-32 from each header's third byte.
    const Bytes expected = {
        0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00,                          // marker block
        0xCF, 0x90, 0x73, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // main header
        0x6B, 0xC5, 0x74, 0x00, 0x80, 0x25, 0x00,                          // CRC, type, flags 0x8000, size 37
        0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,                    // packed and unpacked size
        0x02, 0x86, 0xA6, 0x10, 0x36, 0x00, 0x00, 0x21, 0x28,              // host OS, CRC-32, file time
        0x14, 0x30, 0x05, 0x00, 0x20, 0x00, 0x00, 0x00,                    // version 20, stored, name size, attributes
        0x41, 0x2E, 0x54, 0x58, 0x54,                                      // A.TXT
        0x68, 0x65, 0x6C, 0x6C, 0x6F,                                      // hello
    };
    EXPECT_EQ(writeArchive({{"A.TXT", bytesOf("hello")}}, {}), expected);
}

TEST(WriteArchive, MarksASolidArchiveInTheMainHeader)
{
    Bytes plain = writeArchive({{"A", bytesOf("a")}}, {});
    Bytes solid = writeArchive({{"A", bytesOf("a")}}, {false, true});
    EXPECT_EQ(plain[10] | plain[11] << 8, 0);
    EXPECT_EQ(solid[10] | solid[11] << 8, 0x0008);
    EXPECT_EQ(headerCrc(solid.data() + 7, 13), solid[7] | solid[8] << 8);
    EXPECT_EQ(Bytes(plain.begin() + 20, plain.end()), Bytes(solid.begin() + 20, solid.end()));
}

TEST(WriteArchive, RefusesANameNoHeaderCanHold)
{
    EXPECT_TRUE(writeArchive({{std::string(0xFFFF - 32 + 1, 'n'), {}}}, {}).empty());
    EXPECT_EQ(writeArchive({{std::string(0xFFFF - 32, 'n'), {}}}, {}).size(), 20u + 0xFFFF);
}

TEST(ScrambleArchive, PutsTheSeedFirstAndDescramblingRestoresTheArchive)
{
    const Bytes archive = writeArchive({{"TEXT", Bytes(1000, 'x')}}, {});
    Bytes pack = archive;
    scrambleArchive(pack, 0x11223344);
    EXPECT_EQ(Bytes(pack.begin(), pack.begin() + 7), (Bytes{0x44, 0x33, 0x22, 0x11, 0x1A, 0x07, 0x00}));
    EXPECT_NE(Bytes(pack.begin() + 7, pack.end()), Bytes(archive.begin() + 7, archive.end()));
    descramblePack(pack.data(), static_cast<uint32_t>(pack.size()));
    EXPECT_EQ(Bytes(pack.begin() + 4, pack.end()), Bytes(archive.begin() + 4, archive.end()));
}

TEST(ScrambleArchive, RefusesSeedsThatReadAsAMarker)
{
    struct Case {
        uint32_t seed;
        bool allowed;
    };
    const Case cases[] = {
        {0x5E7E4552, false},  // "RE~^"
        {0x21726152, false},  // "Rar!"
        {0x52617221, true},   // "!raR"
        {defaultPackSeed, true},
        {0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seedAllowed(c.seed), c.allowed) << std::hex << c.seed;
}

}  // namespace
