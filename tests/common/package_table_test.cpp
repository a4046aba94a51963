/*
 * Checks the package table, a block of header words followed by a directory of fixed-size slots.
 * SampleDirectory builds a consistent table of three entries, which the tests read back or alter
 * one byte or word at a time. The initial images are checked as well, for the place of their
 * markers and for how an unmerged table is recognised.
 */
#include "common/byte_order.h"
#include "common/embedded_table.h"
#include "common/package_table.h"
#include "common/table_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace kv {

namespace {

std::vector<unsigned char> SampleDirectory()
{
    std::vector<unsigned char> data(pkg::kDataSize, 0);
    // The entries lie end to end: 5000 + 9 gives 5009, and 5009 + 1200 gives 6209.
    WritePackageEntry(data, 0, 5000, 9, "PackageIndex3.html");
    WritePackageEntry(data, 1, 5009, 1200, "PackageIndex2.html");
    WritePackageEntry(data, 2, 6209, 0, "empty.htm");
    WriteHeaderWord(data, pkg::kEntryCountWord, 3);
    WriteHeaderWord(data, pkg::kDaysBetweenPartsWord, 7);
    // The checksum comes after the entries because it covers the directory. Storing it does not
    // alter it, since the header words are left out of the sum.
    WriteHeaderWord(data, pkg::kChecksumWord, PackageChecksum(data));
    return data;
}

} // namespace

TEST(PackageTable, EntriesRoundTripAtTheirOffsets)
{
    const auto data = SampleDirectory();
    // The directory starts at byte 100 and a slot takes 100 bytes, so slot 1 starts at byte 200.
    // Within it the offset is at 0, the size at 4 and the name at 8, with both numbers in
    // little-endian order.
    const unsigned char* slot1 = data.data() + 100 + 100;
    EXPECT_EQ(ReadLe32(slot1), 5009u);
    EXPECT_EQ(ReadLe32(slot1 + 4), 1200u);
    // 19 bytes are the 18 characters of the name and its terminator.
    EXPECT_EQ(std::memcmp(slot1 + 8, "PackageIndex2.html\0", 19), 0);

    const PackageEntry e = ReadPackageEntry(data, 2);
    EXPECT_EQ(e.offset, 6209u);
    // A file without content is a valid entry and keeps its offset.
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(e.name, "empty.htm");
    EXPECT_TRUE(e.terminated);
    EXPECT_EQ(ReadHeaderWord(data, pkg::kEntryCountWord), 3u);
    EXPECT_EQ(ReadHeaderWord(data, pkg::kDaysBetweenPartsWord), 7u);
}

TEST(PackageTable, NinetyCharacterNameFitsWithItsTerminator)
{
    std::vector<unsigned char> data(pkg::kDataSize, 0);
    const std::string name(90, 'a');
    // The name starts at byte 8 of the slot, so 90 characters end at byte 97 and the terminator
    // takes byte 98, still inside the slot's 100 bytes.
    WritePackageEntry(data, 206, 1, 2, name);
    const PackageEntry e = ReadPackageEntry(data, 206);
    EXPECT_EQ(e.name, name);
    EXPECT_TRUE(e.terminated);
}

TEST(PackageTable, UnterminatedNameIsReported)
{
    std::vector<unsigned char> data(pkg::kDataSize, 0);
    // With no zero in the whole field, the reader has to stop at the field's end instead of
    // running on into the next slot. It still returns the characters, and only the terminated flag
    // tells that the name was not closed.
    std::memset(data.data() + 100 + 8, 'q', pkg::kNameFieldSize);
    const PackageEntry e = ReadPackageEntry(data, 0);
    EXPECT_FALSE(e.terminated);
    EXPECT_EQ(e.name.size(), pkg::kNameFieldSize);
}

TEST(PackageTable, ChecksumCoversEveryDirectoryByteAndNoHeaderWord)
{
    const auto original = SampleDirectory();
    const std::uint32_t sum = PackageChecksum(original);

    // Every single byte of the directory area, used slots and unused ones.
    for (std::size_t at = pkg::kDirectoryOffset; at < pkg::kDataSize; ++at) {
        // An exclusive or with a non-zero value is sure to change the byte. The three values flip
        // the lowest bit, the highest bit and all eight.
        for (unsigned char delta : {0x01, 0x80, 0xFF}) {
            auto data = original;
            data[at] = static_cast<unsigned char>(data[at] ^ delta);
            // ASSERT ends the test at the first miss, where EXPECT could print a message for each
            // byte of the directory.
            ASSERT_NE(PackageChecksum(data), sum) << "byte " << at << " delta " << int(delta);
        }
    }
    for (std::size_t word = 0; word < pkg::kHeaderWordCount; ++word) {
        auto data = original;
        WriteHeaderWord(data, word, 0xDEADBEEF);
        EXPECT_EQ(PackageChecksum(data), sum) << "header word " << word;
    }
}

TEST(PackageTable, NotMergedTestLooksAtTheDigitsNotTheCount)
{
    const unsigned char image[KV_PACKAGE_TABLE_IMAGE_SIZE] = KV_PACKAGE_TABLE_INITIALISER;
    // The table's data lies between two copies of the marker, and the header and directory offsets
    // count from the start of this span, not of the image.
    std::span<const unsigned char> data(image + pkg::kDataOffset, pkg::kDataSize);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(image), kMarkerLength), PackageTableMarker());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(image + pkg::kMarkerDistance), kMarkerLength),
              PackageTableMarker());
    EXPECT_EQ(image[pkg::kImageSize - 1], 0);
    // The count word of an unmerged image is already non-zero, so a non-zero count does not prove
    // that files were merged. Callers have to ask IsNotMerged first.
    EXPECT_NE(ReadHeaderWord(data, pkg::kEntryCountWord), 0u);
    EXPECT_TRUE(IsNotMerged(data));

    EXPECT_FALSE(IsNotMerged(SampleDirectory()));
}

TEST(PackageTable, AffiliateAndCompilerImagesHaveTheirMarkersInPlace)
{
    const unsigned char affiliate[KV_AFFILIATE_BLOCK_IMAGE_SIZE] = KV_AFFILIATE_BLOCK_INITIALISER;
    // The first 60 bytes are followed by 99 placeholder digits and one more byte, which puts this
    // marker at 60 + 99 + 1 = 160.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(affiliate + 160), kMarkerLength),
              AffiliateBlockMarker());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(affiliate + 60), 99), PlaceholderDigits());

    const unsigned char compiler[KV_COMPILER_TABLE_IMAGE_SIZE] = KV_COMPILER_TABLE_INITIALISER;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(compiler + 1060), kMarkerLength),
              CompilerTableMarker());
    // Of the three words from byte 60 on, only the first starts out non-zero.
    EXPECT_NE(ReadLe32(compiler + 60), 0u);
    EXPECT_EQ(ReadLe32(compiler + 64), 0u);
    EXPECT_EQ(ReadLe32(compiler + 68), 0u);
}

} // namespace kv
