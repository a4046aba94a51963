// The version resource's slots filled and read back, in a block laid out as
// the resource compiler lays out the stub's (nodes of length, value length,
// type, key, padding, value, children).
#include "common/version_resource.h"
#include "common/version_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<unsigned char>;

// Fills up to a multiple of four counted from the start of this vector. The count still holds once
// a node sits inside another, because Node also pads before it inserts a child.
void Pad(Bytes& b)
{
    while (b.size() % 4 != 0)
        b.push_back(0);
}

// Writes UTF-16, low byte first, by giving each char a zero high byte. That is right for ASCII
// only. Two zero bytes end the text.
void PutText(Bytes& b, std::string_view text)
{
    for (const char c : text) {
        b.push_back(static_cast<unsigned char>(c));
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

// A node: its head, key, value and children; wLength set at the end.
Bytes Node(std::string_view key, const Bytes& value, std::uint16_t valueLength, std::uint16_t type,
           const std::vector<Bytes>& children)
{
    // Six bytes of head: length, value length and type, two bytes each and low byte first. The
    // length is not known until the children are in.
    Bytes b(6, 0);
    b[2] = static_cast<unsigned char>(valueLength);
    b[3] = static_cast<unsigned char>(valueLength >> 8);
    b[4] = static_cast<unsigned char>(type);
    PutText(b, key);
    Pad(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes in front of a child and so counts in the parent's length, not in that of
        // the child before it. Nothing is padded after the last child.
        Pad(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    b[0] = static_cast<unsigned char>(b.size());
    b[1] = static_cast<unsigned char>(b.size() >> 8);
    return b;
}

Bytes StringNode(std::string_view key, std::string_view value)
{
    Bytes text;
    PutText(text, value);
    // A text value has its length in characters with the closing zero, so "ab" gives 3, while the
    // binary value in StubBlock gives its length in bytes.
    return Node(key, text, static_cast<std::uint16_t>(value.size() + 1), 1, {});
}

Bytes StubBlock()
{
    // The fixed part is 52 bytes long and starts with the signature 0xFEEF04BD, low byte first;
    // the rest stays zero.
    Bytes fixed(52, 0);
    fixed[0] = 0xBD;
    fixed[1] = 0x04;
    fixed[2] = 0xEF;
    fixed[3] = 0xFE;
    // Built from the inside out, since a node can only be measured when its children are complete.
    const Bytes table = Node("040904b0", {}, 0, 1,
                             {StringNode("CompanyName", KV_VERSION_COMPANY_SLOT),
                              StringNode("FileDescription", KV_VERSION_DESCRIPTION_SLOT),
                              StringNode("FileVersion", KV_VERSION_FILE_VERSION_SLOT),
                              StringNode("ProductName", KV_VERSION_PRODUCT_SLOT),
                              StringNode("ProductVersion", KV_VERSION_PRODUCT_VERSION_SLOT)});
    return Node("VS_VERSION_INFO", fixed, 52, 0, {Node("StringFileInfo", {}, 0, 1, {table})});
}

TEST(VersionResource, FilledSlotsReadBackAndTheBlockKeepsItsSize)
{
    // Filler on both sides shows that the block is found by its content and that its size stops
    // before the bytes that follow.
    Bytes stub(100, 'x');
    const Bytes block = StubBlock();
    stub.insert(stub.end(), block.begin(), block.end());
    stub.insert(stub.end(), 50, 'y');
    const auto place = FindVersionBlock(stub);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->offset, 100u);
    EXPECT_EQ(place->size, block.size());

    Bytes filled(stub.begin() + 100, stub.begin() + 100 + static_cast<std::ptrdiff_t>(place->size));
    VersionFields fields;
    // One character of two UTF-8 bytes and one of four; the second needs a surrogate pair in
    // UTF-16, so reading back tests both ways of the conversion.
    fields.productName = "Caf\xC3\xA9 \xF0\x9F\x8C\xB9";
    fields.companyName = "Ann Author";
    fields.fileDescription = std::string(300, 'd');
    fields.version = {2027, 1, 2, 1350};
    ASSERT_TRUE(FillVersionBlock(filled, fields));
    // The block is overwritten where it stands, so a changed size would shift what follows it in
    // the stub.
    EXPECT_EQ(filled.size(), block.size());
    const auto reading = ReadVersionBlock(filled);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->String("ProductName"), fields.productName);
    EXPECT_EQ(reading->String("CompanyName"), "Ann Author");
    EXPECT_EQ(reading->String("FileDescription"), std::string(127, 'd')); // cut to its slot
    EXPECT_EQ(reading->String("FileVersion"), "2027.1.2.1350");
    EXPECT_EQ(reading->String("ProductVersion"), "2027.1.2.1350");
    EXPECT_EQ(reading->fileVersion, (std::array<std::uint16_t, 4>{2027, 1, 2, 1350}));
    EXPECT_EQ(reading->productVersion, reading->fileVersion);
    // Once filled, the slots are gone: a build fills the stub's own copy.
    EXPECT_FALSE(FillVersionBlock(filled, fields));
}

TEST(VersionResource, ABlockWithoutSlotsIsLeftAlone)
{
    Bytes fixed(52, 0);
    fixed[0] = 0xBD;
    fixed[1] = 0x04;
    fixed[2] = 0xEF;
    fixed[3] = 0xFE;
    Bytes block = Node("VS_VERSION_INFO", fixed, 52, 0, {});
    const Bytes before = block;
    // A refused fill must write nothing at all, the version numbers in the fixed part included.
    EXPECT_FALSE(FillVersionBlock(block, VersionFields{"T", "", "", {1, 2, 3, 4}}));
    EXPECT_EQ(block, before);
    EXPECT_FALSE(FindVersionBlock(Bytes(200, 'x')));
}

TEST(VersionResource, TheVersionIsTheBuildTimeInUtc)
{
    // The time is 28 May 2026, 20:26:40 UTC. The last number is the hour times 100 plus the
    // minute, 20 * 100 + 26 = 2026, which only happens to equal the year; the seconds are dropped.
    EXPECT_EQ(VersionOfBuildTime(1780000000), (std::array<std::uint16_t, 4>{2026, 5, 28, 2026}));
}

} // namespace
} // namespace kv
