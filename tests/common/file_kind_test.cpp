// The one table of stored kinds: every extension the viewer writes out, what
// it is to the viewer and the type a browser gets it as.
#include "common/file_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kv {
namespace {

// One row of the table test: a file name and what the viewer must make of it. The strings are
// plain pointers, meant for literals that outlive the test run.
struct KindCase {
    const char* name;
    const char* file;
    StoredKind stored;
    const char* mimeType; // "" for a kept file
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside KindCase;
// without it a failing row is printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class FileKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(FileKindTest, ClassifiesAndTypesByTheExtension)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(ClassifyStoredFile(c.file), c.stored);
    const FileKind* kind = FindFileKind(c.file);
    // An empty type means that FindFileKind must return null, and the test ends here because there
    // is no row to look at.
    if (*c.mimeType == '\0') {
        EXPECT_EQ(kind, nullptr);
        return;
    }
    // This check is fatal because the next lines read through the pointer.
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->mimeType, c.mimeType);
    // The expected decoding follows from the type: text/html and text/css begin with "text/",
    // while image/svg+xml is expected as binary although SVG is markup.
    EXPECT_EQ(kind->decoding, std::string(c.mimeType).starts_with("text/") ? TextDecoding::AsWindowMode
                                                                            : TextDecoding::Binary);
}

// The rows old.HTM and photo.JPEG hold the lookup to ignoring case. With page.html.bak the last
// extension decides, so the .html further in does not make it a page.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileKindTest,
    testing::Values(KindCase{"Html", "Part One.html", StoredKind::Page, "text/html"},
                    KindCase{"Htm", "old.HTM", StoredKind::Page, "text/html"},
                    KindCase{"Jpg", "photo.jpg", StoredKind::Picture, "image/jpeg"},
                    KindCase{"Jpeg", "photo.JPEG", StoredKind::Picture, "image/jpeg"},
                    KindCase{"Gif", "zvzbgimage.gif", StoredKind::Picture, "image/gif"},
                    KindCase{"Png", "chart.png", StoredKind::Picture, "image/png"},
                    KindCase{"Svg", "diagram.svg", StoredKind::Picture, "image/svg+xml"},
                    KindCase{"Webp", "photo.webp", StoredKind::Picture, "image/webp"},
                    KindCase{"Mp4", "lesson.mp4", StoredKind::Asset, "video/mp4"},
                    KindCase{"Webm", "lesson.webm", StoredKind::Asset, "video/webm"},
                    KindCase{"Mp3", "talk.mp3", StoredKind::Asset, "audio/mpeg"},
                    KindCase{"Ogg", "talk.ogg", StoredKind::Asset, "audio/ogg"},
                    KindCase{"Css", "course.css", StoredKind::Asset, "text/css"},
                    KindCase{"Pdf", "notes.pdf", StoredKind::Kept, ""},
                    KindCase{"NoExtension", "README", StoredKind::Kept, ""},
                    KindCase{"DotInsideOnly", "page.html.bak", StoredKind::Kept, ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(FileKindTableTest, ListsOfKindsComeFromTheTableInItsOrder)
{
    // Comparing whole vectors checks the order as well as the contents, so a picture row moved or
    // added in the table has to be matched here.
    EXPECT_EQ(std::vector<std::string_view>(kPictureExtensions.begin(), kPictureExtensions.end()),
              (std::vector<std::string_view>{".jpg", ".jpeg", ".gif", ".png", ".svg", ".webp"}));
    EXPECT_EQ(std::vector<std::string_view>(kPageExtensions.begin(), kPageExtensions.end()),
              (std::vector<std::string_view>{".html", ".htm"}));
    EXPECT_EQ(std::vector<std::string_view>(kAssetExtensions.begin(), kAssetExtensions.end()),
              (std::vector<std::string_view>{".mp4", ".webm", ".mp3", ".ogg", ".css"}));
    for (const FileKind& row : kFileKinds) {
        SCOPED_TRACE(std::string(row.extension));
        // Addresses are compared, not contents: a lookup that answers with a copy or with another
        // row fails.
        EXPECT_EQ(FindFileKind("x" + std::string(row.extension)), &row);
        EXPECT_EQ(std::count_if(kFileKinds.begin(), kFileKinds.end(),
                                [&row](const FileKind& other) { return other.extension == row.extension; }),
                  1);
    }
}

} // namespace
} // namespace kv
