/*
 * Checks how a course kept in one text file is cut into articles. PrepareSingleTextCourse turns
 * the raw file text into the form that is split, and SplitNextPart then cuts one article per call,
 * moving the caller's position forward; its status tells an article from the end or a failure. The
 * calls share the prepared text and one position variable, and part numbers rise from 1 because
 * they appear in error messages. IsSplitCourseText is tested apart: it decides whether a lone text
 * file reads like such a course at all.
 */
#include "builder/convert/single_text_splitter.h"
#include "recording_messenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {

namespace {

// 47 dashes are the shortest run that counts as a separator; cases with 46 and 60 test both sides.
// The parentheses matter: braces would make a string of the two characters with codes 47 and 45.
const std::string kSep(47, '-');
// The quoted phrase is the start marker that an article needs. Text before it in the same part,
// such as a subject line, is dropped along with it.
const std::string kHello = "Hello \"autoresponder code here\",\r\n";

// The messages are compared word for word, so a change of wording in the splitter must be made
// here too.
const std::string kBlank = "The ecourse single text file is blank";
const std::string kNoSeparator =
    "The ecourse is in a single text file, but the file does not use the required separator (a line of "
    "dashes) between the articles\n\nPlease manually convert the single ecourse text file into a set of "
    "individual article text files";
const std::string kNoArticles =
    "The ecourse is in a single text file, but the tool was unable to find any articles\n\nPlease manually "
    "convert the single ecourse text file into a set of individual article text files";

// part is 1-based: a course whose second article lacks the marker is reported as part 2.
std::string MissingStart(int part)
{
    return "The ecourse is in a single text file, but the file does not contain the required text at the "
           "start of all the articles:\n\nHello \"autoresponder code here\",\n\nThis text is missing from "
           "part " +
           std::to_string(part) +
           " of the course\n\nPlease correct the problem with the text file\n\nAlternatively, you can "
           "manually convert the single ecourse text file into a set of individual article text files";
}

// Expected when nothing is left of a part once the marker, the footer and the vanishing
// placeholders have been taken away.
std::string EmptyArticle(int part)
{
    return "The ecourse is in a single text file, but part " + std::to_string(part) +
           " of the course has no text after the required text at its start\n\nPlease correct the problem "
           "with the text file";
}

struct SplitAllResult {
    // Articles cut before a failure stay here, so a failing case can expect both some parts and an
    // error.
    std::vector<std::string> parts;
    std::vector<std::string> errors;
};

// Splits as the build does: prepare once, then ask for parts until the end
// or a failure.
SplitAllResult SplitAll(const std::string& fileText, const std::string& yourName)
{
    RecordingMessenger messenger;
    SplitAllResult result;
    const std::string text = PrepareSingleTextCourse(fileText);
    // Passed to SplitNextPart by reference and moved forward by it, so it must live outside the
    // loop.
    std::size_t position = 0;
    // The limit keeps a splitter that never answers End from hanging the test; it allows at most
    // 99 parts.
    for (int part = 1; part < 100; ++part) {
        SplitPart piece = SplitNextPart(messenger, text, position, part, yourName);
        // The end and a failure both stop the loop; the collected errors tell them apart.
        if (piece.status != SplitStatus::Text)
            break;
        result.parts.push_back(piece.text);
    }
    result.errors = messenger.Errors();
    return result;
}

struct SplitCase {
    const char* name;
    std::string text;
    std::string yourName;
    std::vector<std::string> parts;
    std::string error; // "" when the split succeeds
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Splitter : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitter, CutsTheCourseIntoItsArticles)
{
    const SplitAllResult result = SplitAll(GetParam().text, GetParam().yourName);
    EXPECT_EQ(result.parts, GetParam().parts);
    if (GetParam().error.empty())
        EXPECT_TRUE(result.errors.empty());
    else
        EXPECT_EQ(result.errors, std::vector<std::string>{GetParam().error});
}

// An introduction before the first separator is skipped when it holds a known phrase, the misspelt
// Conformation included; the same kind of phrase in a later article stays. Blank pieces between
// separators are passed over. A separator with only one article is refused. 31 equals signs start
// a footer that is cut, while 30 are ordinary text. The name fills three placeholders, the first
// with a line break before it, so the article starts with Bye, a space, CR LF and Ann; the e-mail
// and URL placeholders vanish.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitter,
    ::testing::Values(
        SplitCase{"Empty", "", "", {}, kBlank},
        SplitCase{"OnlyWhiteSpace", " \r\n\t \r\n", "", {}, kBlank},
        SplitCase{"NoSeparator", kHello + "One.\r\n" + kHello + "Two.", "", {}, kNoSeparator},
        SplitCase{"FortySixDashesAreNoSeparator", kHello + "One.\r\n" + std::string(46, '-') + "\r\n" + kHello + "Two.",
                  "", {}, kNoSeparator},
        SplitCase{"IntroductionSkipped",
                  "Below you will find your customizable ecourse\r\n" + kSep + "\r\n" + kHello + "One.\r\n" + kSep +
                      "\r\n" + kHello + "Two.\r\n" + kSep + "\r\n" + kHello + "Three.",
                  "", {"One.", "Two.", "Three."}, ""},
        SplitCase{"MisspeltIntroductionMarker",
                  "Conformation message: welcome\r\n" + kSep + "\r\n" + kHello + "One.\r\n" + kSep + "\r\n" + kHello + "Two.",
                  "", {"One.", "Two."}, ""},
        SplitCase{"ConfirmationMarker",
                  "Confirmation message: welcome\r\n" + kSep + "\r\n" + kHello + "One.\r\n" + kSep + "\r\n" + kHello + "Two.",
                  "", {"One.", "Two."}, ""},
        SplitCase{"MarkerInLaterArticleKeepsIt",
                  kHello + "One.\r\n" + kSep + "\r\n" + kHello + "Confirmation message: two.", "",
                  {"One.", "Confirmation message: two."}, ""},
        SplitCase{"LeadingAndDoubleSeparatorsSkipped",
                  kSep + "\r\n" + kHello + "One.\r\n" + kSep + "\r\n  \r\n" + kSep + kSep + "\r\n" + kHello + "Two.", "",
                  {"One.", "Two."}, ""},
        SplitCase{"LongerRunOfDashesIsOneSeparator",
                  kHello + "One.\r\n" + std::string(60, '-') + "\r\n" + kHello + "Two.", "", {"One.", "Two."}, ""},
        SplitCase{"OnlySeparatorBeforeSingleArticle", kSep + "\r\n" + kHello + "One.", "", {}, kNoArticles},
        SplitCase{"IntroductionThenSingleArticle",
                  "Below you will find your customizable ecourse\r\n" + kSep + "\r\n" + kHello + "One.", "", {},
                  kNoArticles},
        SplitCase{"SeparatorAtEnd", kHello + "One.\r\n" + kSep + "\r\n" + kHello + "Two.\r\n" + kSep + "\r\n", "",
                  {"One.", "Two."}, ""},
        SplitCase{"MissingStartMarkerNamesThePart",
                  kHello + "One.\r\n" + kSep + "\r\nHello there,\r\nTwo.\r\n" + kSep + "\r\n" + kHello + "Three.", "",
                  {"One."}, MissingStart(2)},
        SplitCase{"GreetingBeforeMarkerDropped",
                  "Subject line\r\nHello \"autoresponder code here\",\r\n\r\nBody.\r\n" + kSep + "\r\n" + kHello + "Two.",
                  "", {"Body.", "Two."}, ""},
        SplitCase{"FooterAfterThirtyOneEqualsCut",
                  kHello + "Body.\r\n" + std::string(31, '=') + "\r\nUnsubscribe here\r\n" + kSep + "\r\n" + kHello +
                      "Two.",
                  "", {"Body.", "Two."}, ""},
        SplitCase{"ThirtyEqualsStay",
                  kHello + "Body.\r\n" + std::string(30, '=') + "\r\nMore\r\n" + kSep + "\r\n" + kHello + "Two.", "",
                  {"Body.\r\n" + std::string(30, '=') + "\r\nMore", "Two."}, ""},
        SplitCase{"PlaceholdersWithEmptyName",
                  kHello + "Bye \"your name here\" a \"add your name here\" b \"your first name here\" c "
                           "\"your email address\" d \"your URL here\" e\r\n" + kSep + "\r\n" + kHello + "Two.",
                  "", {"Bye \r\n a  b  c  d  e", "Two."}, ""},
        SplitCase{"PlaceholdersWithName",
                  kHello + "Bye \"your name here\" a \"add your name here\" b \"your first name here\" c "
                           "\"your email address\" d \"your URL here\" e\r\n" + kSep + "\r\n" + kHello + "Two.",
                  "Ann", {"Bye \r\nAnn a Ann b Ann c  d  e", "Two."}, ""},
        // An article of nothing but its greeting (and placeholders that
        // vanish) must not end the build without a word.
        SplitCase{"EmptyArticleIsReported",
                  kHello + "One.\r\n" + kSep + "\r\n" + kHello + " \"your email address\" \r\n" + kSep + "\r\n" +
                      kHello + "Three.",
                  "", {"One."}, EmptyArticle(2)},
        SplitCase{"FooterOnlyArticleIsReported",
                  kHello + std::string(31, '=') + "\r\nUnsubscribe here\r\n" + kSep + "\r\n" + kHello + "Two.", "",
                  {}, EmptyArticle(1)},
        // The end of the course is not a text: an article that says END is one.
        SplitCase{"ArticleThatSaysEnd",
                  kHello + "One.\r\n" + kSep + "\r\n" + kHello + "END\r\n" + kSep + "\r\n" + kHello + "Three.", "",
                  {"One.", "END", "Three."}, ""},
        SplitCase{"SeparatorInsideALine", kHello + "One " + kSep + " two\r\n" + kHello + "Two.", "",
                  {"One", "Two."}, ""},
        SplitCase{"Windows1252TextBecomesUtf8",
                  kHello + "Caf\xE9 \x93quoted\x94\r\n" + kSep + "\r\n" + kHello + "Two.", "Zo\xC3\xAB",
                  {"Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D", "Two."}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitNextPart, EndIsAnsweredOnceTheTextIsUsedUp)
{
    RecordingMessenger messenger;
    // The text ends with a separator, so the test also shows that this leaves no empty third
    // article behind.
    const std::string text = PrepareSingleTextCourse(kHello + "One.\r\n" + kSep + "\r\n" + kHello + "Two.\r\n" + kSep);
    std::size_t position = 0;
    EXPECT_EQ(SplitNextPart(messenger, text, position, 1, "").text, "One.");
    EXPECT_EQ(SplitNextPart(messenger, text, position, 2, "").text, "Two.");
    // The end is already reached after the second article, before the call that answers End.
    EXPECT_EQ(position, text.size());
    const SplitPart end = SplitNextPart(messenger, text, position, 3, "");
    EXPECT_EQ(end.status, SplitStatus::End);
    EXPECT_EQ(end.text, "");
    // Running out of text after valid articles is not an error, so the messenger must stay empty.
    EXPECT_TRUE(messenger.shown.empty());
}

struct LoneFileCase {
    const char* name;
    std::string text;
    // True means the text should go to the splitter, which may still refuse it.
    bool split;
};

void PrintTo(const LoneFileCase& c, std::ostream* os) { *os << c.name; }

class LoneTextFile : public ::testing::TestWithParam<LoneFileCase> {};

// The split refuses what it cannot use, so a file that reads like an
// autoresponder course must reach it; any other text is one article.
TEST_P(LoneTextFile, IsSplitWhenItReadsLikeACourse)
{
    EXPECT_EQ(IsSplitCourseText(GetParam().text), GetParam().split);
}

// Blank files count as courses, so the splitter gets to report them. 46 dashes are no valid
// separator, yet the start marker alone is enough here, and the splitter then reports the missing
// separator. A line of 47 dashes without any marker stays one article, because a plain article may
// use dashes as a rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoneTextFile,
    ::testing::Values(LoneFileCase{"Blank", " \r\n\t", true}, LoneFileCase{"Empty", "", true},
                      LoneFileCase{"StartMarker", kHello + "One.", true},
                      LoneFileCase{"FortySixDashSeparators",
                                   kHello + "One.\r\n" + std::string(46, '-') + "\r\n" + kHello + "Two.", true},
                      LoneFileCase{"IntroductionMarker", "Confirmation message: hi\r\nOne.", true},
                      LoneFileCase{"PlainArticle", "Pruning roses\r\n\r\nCut above a bud.", false},
                      LoneFileCase{"PlainArticleWithARuleOfDashes",
                                   "Roses\r\n" + kSep + "\r\nCut above a bud.", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
