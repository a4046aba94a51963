/*
 * Decodes the background picture with a small GIF reader and checks its size, colours and pixels.
 * DecodeGif walks the blocks through a Reader, whose position moves forward with each byte read,
 * joins the image data and hands it to DecodeLzw, which turns it into colour indices. A layout the
 * decoder does not handle, such as interlaced rows or an image smaller than the screen, gives
 * nullopt. The test then looks up each index in the local colour table.
 */
#include "builder/convert/page_templates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace {

struct Colour {
    int r, g, b;
    bool operator==(const Colour&) const = default;
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<Colour> globalTable;
    std::vector<Colour> localTable;
    bool sawControlExtension = false;
    // Stays -1 if no control extension is read; -1 & 1 is 1, so the transparency check in the test
    // would then fail too.
    int controlFlags = -1;
    int delay = -1;
    std::vector<int> indices; // one per pixel, row by row
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    bool Has(std::size_t n) const { return m_pos + n <= m_bytes.size(); }
    // Throws std::out_of_range past the last byte, so a truncated file ends in an exception, not
    // in nullopt.
    int Byte() { return m_bytes.at(m_pos++); }
    int Word()
    {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order; hex bytes 14 00 give 20.
        const int lo = Byte();
        return lo | (Byte() << 8);
    }
    std::vector<Colour> Table(int entries)
    {
        std::vector<Colour> table;
        for (int i = 0; i < entries; ++i) {
            const int r = Byte(), g = Byte(), b = Byte();
            table.push_back({r, g, b});
        }
        return table;
    }
    std::size_t pos() const { return m_pos; }

private:
    // Held by reference, so the vector must outlive the Reader.
    const std::vector<unsigned char>& m_bytes;
    std::size_t m_pos = 0;
};

// Variable-width LZW as GIF defines it: codes read least significant bit
// first, the width growing when the table fills its current width.
std::optional<std::vector<int>> DecodeLzw(const std::vector<unsigned char>& data, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::vector<std::vector<int>> table;
    auto reset = [&] {
        table.clear();
        // The clear and end codes get empty entries so that a code is also its table index. With a
        // minimum size of 2 the single colours are 0 to 3, clear is 4, end is 5 and the first
        // added entry is 6.
        for (int i = 0; i < clear + 2; ++i)
            table.push_back(i < clear ? std::vector<int>{i} : std::vector<int>{});
    };
    reset();
    int width = minCodeSize + 1;
    std::size_t bitPos = 0;
    auto read = [&]() -> int {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos) {
            if (bitPos / 8 >= data.size())
                return -1;
            code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << i;
        }
        return code;
    };
    std::vector<int> out;
    int previous = -1;
    for (;;) {
        const int code = read();
        if (code < 0)
            return std::nullopt;
        if (code == clear) {
            reset();
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            return out;
        std::vector<int> entry;
        if (code < static_cast<int>(table.size()) && code != clear && code != end) {
            entry = table[code];
        } else if (code == static_cast<int>(table.size()) && previous >= 0) {
            // A code may name the entry that is only now being defined: its string is the previous
            // one plus that string's own first index. After code 0, code 6 in a six-entry table
            // means 0 0.
            entry = table[previous];
            entry.push_back(table[previous][0]);
        } else {
            return std::nullopt;
        }
        // The first code after a clear has no predecessor, so it adds no entry.
        if (previous >= 0) {
            std::vector<int> added = table[previous];
            added.push_back(entry[0]);
            table.push_back(added);
            // From 6 entries and width 3, the second added entry makes 8 and the next code is read
            // with 4 bits. The width stops at 12.
            if (static_cast<int>(table.size()) == (1 << width) && width < 12)
                ++width;
        }
        out.insert(out.end(), entry.begin(), entry.end());
        previous = code;
    }
}

std::optional<DecodedGif> DecodeGif(const std::vector<unsigned char>& bytes)
{
    Reader in(bytes);
    DecodedGif gif;
    if (std::string(bytes.begin(), bytes.begin() + 6) != "GIF89a")
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        in.Byte();
    gif.width = in.Word();
    gif.height = in.Word();
    const int screenFlags = in.Byte();
    in.Byte(); // background
    in.Byte(); // aspect
    // The low three bits hold the size: 0 gives 2 << 0 = 2 entries, 7 gives 256.
    if (screenFlags & 0x80)
        gif.globalTable = in.Table(2 << (screenFlags & 7));
    for (;;) {
        const int block = in.Byte();
        if (block == 0x21) {
            const int label = in.Byte();
            if (label == 0xF9) {
                if (in.Byte() != 4)
                    return std::nullopt;
                gif.sawControlExtension = true;
                gif.controlFlags = in.Byte();
                gif.delay = in.Word();
                in.Byte(); // transparent index
                if (in.Byte() != 0)
                    return std::nullopt;
            } else {
                for (int n = in.Byte(); n != 0; n = in.Byte())
                    for (int i = 0; i < n; ++i)
                        in.Byte();
            }
        } else if (block == 0x2C) {
            // Left, top, width and height: || runs left to right, which keeps the four reads in
            // file order.
            if (in.Word() != 0 || in.Word() != 0 || in.Word() != gif.width || in.Word() != gif.height)
                return std::nullopt;
            const int imageFlags = in.Byte();
            if (imageFlags & 0x40)
                return std::nullopt; // interlaced rows would need reordering
            if (imageFlags & 0x80)
                gif.localTable = in.Table(2 << (imageFlags & 7));
            const int minCodeSize = in.Byte();
            std::vector<unsigned char> data;
            // Sub-blocks are joined first because a code may straddle the boundary between two of
            // them.
            for (int n = in.Byte(); n != 0; n = in.Byte())
                for (int i = 0; i < n; ++i)
                    data.push_back(static_cast<unsigned char>(in.Byte()));
            auto indices = DecodeLzw(data, minCodeSize);
            if (!indices)
                return std::nullopt;
            gif.indices = *indices;
        } else if (block == 0x3B) {
            if (in.pos() != bytes.size())
                return std::nullopt;
            return gif;
        } else {
            return std::nullopt;
        }
    }
}

TEST(kBackgroundImage, IsA20By20GifOfOnePixelStripes)
{
    const std::vector<unsigned char> bytes(kBackgroundImage.begin(), kBackgroundImage.end());
    ASSERT_EQ(bytes.size(), 82u);
    const std::optional<DecodedGif> gif = DecodeGif(bytes);
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->width, 20);
    EXPECT_EQ(gif->height, 20);
    const std::vector<Colour> colours = {{0xDE, 0xDE, 0xDE}, {0xEF, 0xEF, 0xEF}};
    EXPECT_EQ(gif->globalTable, colours);
    EXPECT_EQ(gif->localTable, colours);
    EXPECT_TRUE(gif->sawControlExtension);
    EXPECT_EQ(gif->controlFlags & 1, 0) << "no transparency";
    EXPECT_EQ(gif->delay, 0);
    // Asserted rather than expected, since the loop below indexes all 400 pixels.
    ASSERT_EQ(gif->indices.size(), 400u);
    const Colour light{0xEF, 0xEF, 0xEF};
    const Colour dark{0xDE, 0xDE, 0xDE};
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            EXPECT_EQ(gif->localTable[gif->indices[row * 20 + column]], row % 2 == 0 ? light : dark)
                << "row " << row << " column " << column;
}

} // namespace

} // namespace kv
