// Markdown article pages on arbitrary text: the page is always whole, the
// entry name becomes the title plus ".html", and every web link in the page
// carries the marker that sends it to the reader's browser (raw HTML is left
// out, so no link can slip past the marking). Slow inputs show up as
// libFuzzer timeouts.
//
// Input: the entry name's stem up to the first zero byte (none: "article"),
// then the Markdown text.
#include "tests/fuzz/article_fuzz_input.h"
#include "builder/convert/markdown_article.h"
#include "common/messenger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

namespace {

struct SilentFuzzMessenger final : IMessenger {
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    bool AskYesNo(const std::string&, bool) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ArticleFuzzInput input = SplitArticleFuzzInput(data, size);
    const std::string_view text = input.text;
    const BuilderState state = ArticleFuzzCourse();
    std::string entryName = input.stem + ".md";
    SilentFuzzMessenger messenger;
    const std::optional<std::string> refusedOrPage = MakeMarkdownArticlePage(messenger, state, text, entryName);
    if (!refusedOrPage)
        return 0; // past a limit: refused with a message, in bounded time
    const std::string& page = *refusedOrPage;
    constexpr std::string_view kPageEnd = "</BODY></HTML>\r\n";
    constexpr std::string_view kHtml = ".html";
    if (!page.ends_with(kPageEnd) || !entryName.ends_with(kHtml))
        __builtin_trap();
    for (std::size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
        // Only an attribute is a link: the same letters in the page's text
        // (a title taken from a file name, say) are words.
        const std::size_t open = page.rfind('<', at);
        const std::size_t close = page.rfind('>', at);
        if (open == std::string::npos || (close != std::string::npos && close > open))
            continue;
        // The browser reads a scheme in any case.
        std::string target = page.substr(at + 6, 21);
        for (char& c : target)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if ((target.starts_with("http://") && !target.starts_with("http://linkzxfrwpkf.")) ||
            (target.starts_with("https://") && !target.starts_with("https://linkzxfrwpkf.")))
            __builtin_trap();
    }
    return 0;
}

} // namespace kv
