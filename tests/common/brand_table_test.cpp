/*
 * Fills the brand table's data and fallback areas in memory with FillBrandTable and reads them
 * back through CheckBrandTable. Most cases start from Filled, which returns a correctly filled
 * pair, then change bytes by hand and compare the status and title that come back. The order of
 * decisions matters: the first word is looked at before the check value, and the fallback counts
 * only when the title is empty.
 */
#include "common/brand_table.h"
#include "common/byte_order.h"
#include "common/embedded_table.h"
#include "common/table_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace kv {

namespace {

struct Table {
    std::array<unsigned char, brand::kDataSize> data{};
    std::array<unsigned char, brand::kFallbackSize> fallback{};
    BrandReading Read() const { return CheckBrandTable(data, fallback); }
};

Table Filled(std::string_view title)
{
    Table t;
    // Junk that is not zero goes in first, so a byte that FillBrandTable forgets to clear shows up
    // in the layout tests.
    t.data.fill(0xAB);
    t.fallback.fill(0xCD);
    FillBrandTable(t.data, t.fallback, title);
    return t;
}

} // namespace

TEST(BrandTable, AsShippedIsNotFilled)
{
    const unsigned char image[KV_BRAND_TABLE_IMAGE_SIZE] = KV_BRAND_TABLE_INITIALISER;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(image), kMarkerLength), BrandTableMarker());
    const BrandReading r = CheckBrandTableImage(image);
    EXPECT_EQ(r.status, BrandStatus::NotFilled);
    EXPECT_EQ(r.title, "");
}

TEST(BrandTable, FillingWritesTheLayout)
{
    const Table t = Filled("My Course");
    EXPECT_EQ(ReadLe32(t.data.data()), 0u);
    EXPECT_EQ(ReadLe32(t.data.data() + 4), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data.data() + brand::kTitleOffset)), "My Course");
    // The title has 9 characters, so its terminator and all bytes up to the check value must be
    // zero, replacing the 0xAB put there before filling.
    for (std::size_t i = brand::kTitleOffset + 9; i < brand::kCheckValueOffset; ++i)
        ASSERT_EQ(t.data[i], 0) << "byte " << i;
    EXPECT_EQ(ReadLe32(t.data.data() + brand::kCheckValueOffset), BrandCheckValue(t.data));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.fallback.data())), "My Course");
    EXPECT_EQ(t.fallback[99], 0);

    const BrandReading r = t.Read();
    EXPECT_EQ(r.status, BrandStatus::Filled);
    EXPECT_EQ(r.title, "My Course");
}

TEST(BrandTable, ShorterTitleLeavesNoTraceOfALongerOne)
{
    Table t = Filled("A much longer course name");
    FillBrandTable(t.data, t.fallback, "Demo");
    // The earlier title left "ch l" in bytes 4 to 7 of the field. Comparing 8 bytes shows that the
    // second fill cleared them and did not merely end the string.
    EXPECT_EQ(std::memcmp(t.data.data() + brand::kTitleOffset, "Demo\0\0\0\0", 8), 0);
    EXPECT_EQ(t.Read().title, "Demo");
}

TEST(BrandTable, OneChangedByteFailsTheCheckExceptInTheFallback)
{
    struct Case {
        const char* name;
        std::size_t offset; // into the data area
    } checked[] = {
        {"Title", brand::kTitleOffset + 2},
        {"BrandName", brand::kBrandNameOffset + 5},
        {"word 1", brand::kWord1Offset},
        {"word 2 top byte", brand::kWord2Offset + 3},
        {"reserved tail", 995},
    };
    for (const auto& c : checked) {
        Table t = Filled("Course");
        // Flipping a bit, unlike storing a fixed value, is sure to change the byte whatever it
        // held.
        t.data[c.offset] ^= 0x01;
        EXPECT_EQ(t.Read().status, BrandStatus::CheckFailed) << c.name;
    }

    Table t = Filled("Course");
    // The fallback is outside the check value, so this change goes unnoticed, and the title still
    // comes from the data area because that one is not empty.
    t.fallback[0] = 'Z';
    EXPECT_EQ(t.Read().status, BrandStatus::Filled);
    EXPECT_EQ(t.Read().title, "Course");
}

TEST(BrandTable, NonZeroIsBrandedMeansNotFilledWithoutACheck)
{
    Table t = Filled("Course");
    // A non-zero first word settles the status by itself. If the check ran first, the changed
    // title byte below would give CheckFailed instead.
    WriteLe32(t.data.data(), 7);
    t.data[brand::kTitleOffset] = 'Q'; // would fail a check if one were made
    const BrandReading r = t.Read();
    EXPECT_EQ(r.status, BrandStatus::NotFilled);
    EXPECT_EQ(r.title, "");
}

TEST(BrandTable, EmptyTitleFallsBackUnlessTheFallbackIsPlaceholder)
{
    struct Case {
        const char* name;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"fallback used", "Second Copy", "Second Copy"},
        {"placeholder digits", "12345678901234", ""},
        {"exactly 12345", "12345", ""},
        {"1234 is a title", "1234", "1234"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // Replacing the fallback after filling needs no new check value. A fallback starting with
        // 12345 counts as a placeholder and gives an empty title, while "1234" is one digit short
        // and is used.
        Table t = Filled("");
        std::memset(t.fallback.data(), 0, t.fallback.size());
        std::memcpy(t.fallback.data(), c.fallback, std::strlen(c.fallback));
        const BrandReading r = t.Read();
        EXPECT_EQ(r.status, BrandStatus::Filled) << c.name;
        EXPECT_EQ(r.title, c.expected) << c.name;
    }
}

TEST(BrandTable, OverlongTitleKeepsItsTerminator)
{
    const std::string name(120, 'n');
    const Table t = Filled(name);
    // 120 characters overflow both fields. The title is cut to 59 characters with its zero at
    // index 59, and the fallback has its own zero at index 99.
    EXPECT_EQ(t.data[brand::kTitleOffset + 59], 0);
    EXPECT_EQ(t.fallback[99], 0);
    EXPECT_EQ(t.Read().title, std::string(59, 'n'));
}

} // namespace kv
