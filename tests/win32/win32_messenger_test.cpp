// The Windows message boxes, with a stand-in for MessageBoxW that records
// what the real one would have been given and answers from the test: no
// window is shown.
#include "common/win32/win32_messenger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kv {
namespace {

// Every test builds a Win32Messenger on FakeMessageBox, makes it show a box and then checks what
// reached the fake. The two sides meet only in the global g_box, because the fake is a free
// function with no state of its own. The record is therefore cleared before each use, and an
// answer other than OK has to be set after the clearing and before the call.
struct BoxCall {
    int count = 0;
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT flags = 0;
    int answer = IDOK;
};

BoxCall g_box;

int WINAPI FakeMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags)
{
    ++g_box.count;
    g_box.owner = owner;
    // Text and caption are copied here because the pointers need not outlive the call.
    g_box.text = text;
    g_box.caption = caption;
    g_box.flags = flags;
    return g_box.answer;
}

class Win32MessengerTest : public ::testing::Test {
protected:
    // A count starting at 0 lets a later check for 1 prove that exactly one box was asked for.
    void SetUp() override { g_box = BoxCall(); }
};

// Icon values overlap in their bits: MB_ICONWARNING (0x30) contains MB_ICONSTOP (0x10), so testing
// a bit would accept the wrong icon. The tests cut out the whole group with a mask and compare it
// for equality.
constexpr UINT kIcons = MB_ICONMASK;
constexpr UINT kButtons = MB_TYPEMASK;
constexpr UINT kDefault = MB_DEFMASK;

TEST_F(Win32MessengerTest, ErrorHasStopIconAndOkWithTitleAsCaption)
{
    // UTF-8 in, UTF-16 out: "Kurs für Leser" and an em dash.
    Win32Messenger messenger("Kurs f\xC3\xBCr Leser", &FakeMessageBox);
    messenger.ShowError("The package is damaged \xE2\x80\x94 fetch it again.");
    ASSERT_EQ(g_box.count, 1);
    EXPECT_EQ(g_box.owner, nullptr);
    EXPECT_EQ(g_box.caption, L"Kurs f\u00FCr Leser");
    EXPECT_EQ(g_box.text, L"The package is damaged \u2014 fetch it again.");
    EXPECT_EQ(g_box.flags & kIcons, static_cast<UINT>(MB_ICONSTOP));
    // MB_OK is 0, so only comparing the masked group can show it.
    EXPECT_EQ(g_box.flags & kButtons, static_cast<UINT>(MB_OK));
    EXPECT_NE(g_box.flags & MB_SETFOREGROUND, 0u);
}

TEST_F(Win32MessengerTest, InformationHasInformationIconAndOk)
{
    Win32Messenger messenger("Course", &FakeMessageBox);
    messenger.ShowInformation("Saved.");
    ASSERT_EQ(g_box.count, 1);
    EXPECT_EQ(g_box.text, L"Saved.");
    EXPECT_EQ(g_box.flags & kIcons, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(g_box.flags & kButtons, static_cast<UINT>(MB_OK));
}

TEST_F(Win32MessengerTest, QuestionHasYesNoAndTheAskedDefaultButton)
{
    struct Row {
        const char* name;
        bool defaultYes;
        int answer;
        UINT expectedDefault;
        bool expectedResult;
    };
    // The last row returns 0, as MessageBoxW does on failure: even with Yes as the default button,
    // a box nobody saw must not count as a Yes.
    const Row rows[] = {
        {"default Yes, answered Yes", true, IDYES, MB_DEFBUTTON1, true},
        {"default Yes, answered No", true, IDNO, MB_DEFBUTTON1, false},
        {"default No, answered Yes", false, IDYES, MB_DEFBUTTON2, true},
        {"default No, answered No", false, IDNO, MB_DEFBUTTON2, false},
        {"box could not be shown", true, 0, MB_DEFBUTTON1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this reset the second row would find a count of 2.
        g_box = BoxCall();
        g_box.answer = row.answer;
        Win32Messenger messenger("Course", &FakeMessageBox);
        EXPECT_EQ(messenger.AskYesNo("Do you accept?", row.defaultYes), row.expectedResult);
        ASSERT_EQ(g_box.count, 1);
        EXPECT_EQ(g_box.caption, L"Course");
        EXPECT_EQ(g_box.text, L"Do you accept?");
        EXPECT_EQ(g_box.flags & kIcons, static_cast<UINT>(MB_ICONQUESTION));
        EXPECT_EQ(g_box.flags & kButtons, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(g_box.flags & kDefault, row.expectedDefault);
    }
}

TEST_F(Win32MessengerTest, TextThatIsNotUtf8IsStillShown)
{
    // Bytes from a hostile package: a stray Latin-1 byte and a NUL must not
    // empty or cut the text.
    Win32Messenger messenger("T\xFFitle", &FakeMessageBox);
    // The length is given because a plain C string would end at the NUL: 4 + 1 + 5 + 1 + 4 = 15
    // bytes.
    messenger.ShowError(std::string("bad \xE9 name\0tail", 15));
    ASSERT_EQ(g_box.count, 1);
    EXPECT_EQ(g_box.caption, L"T\uFFFDitle");
    EXPECT_EQ(g_box.text, std::wstring(L"bad \uFFFD name\uFFFDtail"));
}

TEST_F(Win32MessengerTest, CaptionCanBeChangedAndOwnerIsPassed)
{
    // The fake only records this handle, so no window has to exist behind it.
    const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    Win32Messenger messenger("Coursewright", &FakeMessageBox, owner);
    messenger.SetCaption("My course");
    messenger.ShowInformation("x");
    EXPECT_EQ(g_box.caption, L"My course");
    EXPECT_EQ(g_box.owner, owner);
}

} // namespace
} // namespace kv
