// Article page generation on arbitrary text: the page is always whole (the
// template's last line closes it) and the entry name becomes the title plus
// ".html". Slow inputs show up as libFuzzer timeouts.
//
// Input: the entry name's stem up to the first zero byte (none: "article"),
// then the article's text.
#include "builder/convert/article_page.h"
#include "tests/fuzz/article_fuzz_input.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ArticleFuzzInput input = SplitArticleFuzzInput(data, size);
    const std::string_view text = input.text;
    const BuilderState state = ArticleFuzzCourse();
    std::string entryName = input.stem + ".txt";
    const std::string page = MakeArticlePage(state, text, entryName);
    constexpr std::string_view kPageEnd = "</BODY></HTML>\r\n";
    constexpr std::string_view kHtml = ".html";
    if (page.size() < kPageEnd.size() || page.compare(page.size() - kPageEnd.size(), kPageEnd.size(), kPageEnd) != 0)
        __builtin_trap();
    if (entryName.size() < kHtml.size() ||
        entryName.compare(entryName.size() - kHtml.size(), kHtml.size(), kHtml) != 0)
        __builtin_trap();
    return 0;
}

} // namespace kv
