// The extraction folder on Windows as the server holds it: files by name,
// the folder held so it cannot be swapped.
#include "stub/browser/win32/win32_package_folder.h"

#include "common/win32/windows_api.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kv {
namespace {

// The tests put real files into a temporary directory and reach them through the folder object
// that OpenWin32PackageFolder returns, where a null pointer means refusal at both levels, folder
// and file. ReadAll drains an opened file so that its content can be compared. The last test uses
// the folder object's lifetime itself, since the directory is held for as long as that object
// exists.
std::string ReadAll(IOpenedFile& file)
{
    std::string bytes;
    char buffer[4096];
    // An optional holding 0 still counts as true, so the end of the file needs its own break. A
    // failed read also ends the loop and shows up as missing bytes in the caller's comparison.
    while (const std::optional<std::size_t> n = file.Read(buffer)) {
        if (*n == 0)
            break;
        bytes.append(buffer, *n);
    }
    return bytes;
}

TEST(Win32PackageFolder, OpensTheFilesOfTheFolderByName)
{
    TempDir temp;
    temp.Write("Part One.html", "<html>one</html>");
    // Larger than ReadAll's buffer: 73 full reads of 4096 give 299,008 bytes, so at least one more
    // is needed for the last 992.
    temp.Write("big.jpg", std::string(300'000, 'j'));
    // This file exists, so the refusal of its path below is not just a missing file.
    temp.Write("sub/inner.html", "inner");
    const std::unique_ptr<IPackageFolder> folder = OpenWin32PackageFolder(temp.path().string());
    ASSERT_NE(folder, nullptr);

    std::unique_ptr<IOpenedFile> page = folder->Open("Part One.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Size(), 16u);
    EXPECT_EQ(ReadAll(*page), "<html>one</html>");
    std::unique_ptr<IOpenedFile> picture = folder->Open("big.jpg");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Size(), 300'000u);
    EXPECT_EQ(ReadAll(*picture), std::string(300'000, 'j'));

    EXPECT_EQ(folder->Open("missing.html"), nullptr);
    EXPECT_EQ(folder->Open("sub"), nullptr); // a folder is no file
    EXPECT_EQ(folder->Open("sub\\inner.html"), nullptr);
    EXPECT_EQ(folder->Open("Part One.html."), nullptr); // Windows would drop the dot
}

TEST(Win32PackageFolder, AFolderWithATrailingSeparatorIsTheSame)
{
    TempDir temp;
    temp.Write("a.html", "a");
    const std::unique_ptr<IPackageFolder> folder = OpenWin32PackageFolder(temp.folder());
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(folder->Open("a.html"), nullptr);
}

TEST(Win32PackageFolder, OnlyAFolderThatIsThere)
{
    TempDir temp;
    const std::string file = temp.Write("a.html", "a");
    EXPECT_EQ(OpenWin32PackageFolder(file), nullptr);
    EXPECT_EQ(OpenWin32PackageFolder(temp.file("missing")), nullptr);
    EXPECT_EQ(OpenWin32PackageFolder(""), nullptr);
    // 0xC3 opens a two-byte UTF-8 sequence that "(" cannot continue.
    EXPECT_EQ(OpenWin32PackageFolder("\xC3("), nullptr);
}

TEST(Win32PackageFolder, TheHeldFolderCannotBeSwapped)
{
    TempDir temp;
    const std::filesystem::path inner = temp.path() / "Package1";
    std::filesystem::create_directory(inner);
    const std::filesystem::path moved = temp.path() / "Package2";
    {
        // The inner block destroys the folder object before the final move, which repeats the
        // refused one and so shows that the hold was the cause.
        const std::unique_ptr<IPackageFolder> folder = OpenWin32PackageFolder(inner.string());
        ASSERT_NE(folder, nullptr);
        EXPECT_FALSE(::MoveFileW(inner.wstring().c_str(), moved.wstring().c_str()));
        // The directory is empty, so its content cannot be the reason for this failure.
        EXPECT_FALSE(::RemoveDirectoryW(inner.wstring().c_str()));
    }
    // Once let go, it can.
    EXPECT_TRUE(::MoveFileW(inner.wstring().c_str(), moved.wstring().c_str()));
}

} // namespace
} // namespace kv
