// MakeArticlePage on article texts of 10 KB and 1 MB. run.sh runs it beside
// cmark on the same text: "kv_convert_bench --emit-article BYTES" prints the
// text the benchmark converts. markdown.sh runs "kv_convert_bench
// --convert-markdown FILE", one Markdown article made into its page, beside
// the cmark and cmark-gfm programs.

#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/markdown_article.h"
#include "common/messenger.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace kv {

namespace {

// Hard-wrapped paragraphs of prose with a link now and then, as authors
// write them: CR LF line ends, a blank line between paragraphs.
std::string MakeArticleText(std::size_t size)
{
    static const char* const kWords[] = {"bees", "keep", "the", "hive", "calm,", "when", "smoke", "helps", "and",
                                         "a", "veil", "protects", "your", "face.", "Honey", "flows", "in", "summer"};
    std::string text = "Keeping Bees\r\n\r\n";
    // The fixed seed makes the text depend on size alone, so the text printed by --emit-article is
    // the same one the benchmark converts for that size.
    unsigned state = 12345;
    std::size_t lineLength = 0;
    int linesInParagraph = 0;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // cycles. Of the 40 values, 0 gives a link and the others wrap around the 18 words: 1, 19
        // and 37 all give "keep".
        const unsigned pick = (state >> 16) % 40;
        const std::string word = pick == 0 ? "http://bees.example/page" + std::to_string(state % 100)
                                           : std::string(kWords[pick % (sizeof kWords / sizeof kWords[0])]);
        // The joining space is not counted in this test: at length 67 a three-letter word still
        // fits, and the line ends at 71.
        if (lineLength + word.size() > 70) {
            // The sixth line end in a row becomes a blank line, so a full paragraph has six lines.
            text += ++linesInParagraph == 6 ? "\r\n\r\n" : "\r\n";
            if (linesInParagraph == 6)
                linesInParagraph = 0;
            lineLength = 0;
        } else if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += word;
        lineLength += word.size();
    }
    // The loop may run past size by part of its last addition, so the text is cut to the exact
    // byte count, even inside a word. A size below the 16-byte heading cuts the heading.
    text.resize(size);
    return text;
}

BuilderState MakeState()
{
    BuilderState state;
    state.ProductName = "Bee Keeping";
    state.WebName = "Hive Works";
    state.WebLink = "http://hive.example";
    state.AdvertTitle2 = "Honey Sale";
    state.AdvertText2 = "Fresh honey<br>\r\nevery week";
    state.AdvertLinkText2 = "Order now";
    state.AdvertLink2 = "https://shop.example/honey";
    return state;
}

void BM_MakeArticlePage(benchmark::State& bench)
{
    // Text and state are prepared before the loop, so their cost is not timed.
    const std::string text = MakeArticleText(static_cast<std::size_t>(bench.range(0)));
    const BuilderState state = MakeState();
    for (auto _ : bench) {
        // A fresh name for each pass keeps one call from affecting the next through this non-const
        // argument.
        std::string entryName = "keeping_bees.txt";
        std::string page = MakeArticlePage(state, text, entryName);
        benchmark::DoNotOptimize(page.data());
    }
    // Throughput counts article bytes read, not page bytes produced.
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MakeArticlePage)->Arg(10 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

// The refusal, if any, goes to standard error.
class PrintingMessenger : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::cerr << text << "\n"; }
    void ShowInformation(const std::string& text) override { std::cerr << text << "\n"; }
    bool AskYesNo(const std::string& text, bool defaultYes) override
    {
        std::cerr << text << "\n";
        return defaultYes;
    }
};

// 0 and the page's size on standard output, 2 when the article is refused.
int ConvertMarkdownFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string markdown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail())
        return 1;
    PrintingMessenger messenger;
    std::string entryName = "article.md";
    const std::optional<std::string> page = MakeMarkdownArticlePage(messenger, MakeState(), markdown, entryName);
    if (!page)
        return 2;
    std::cout << page->size() << "\n";
    return 0;
}

} // namespace


int ProgramMain(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--emit-article") == 0) {
        const std::string text = MakeArticleText(std::strtoull(argv[2], nullptr, 10));
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--convert-markdown") == 0)
        return ConvertMarkdownFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
