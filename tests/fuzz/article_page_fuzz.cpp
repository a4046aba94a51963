// Article page generation on arbitrary text: the page is always whole (the
// template's last line closes it) and the entry name becomes the title plus
// ".html". Slow inputs show up as libFuzzer timeouts.
//
// Input: the entry name's stem up to the first zero byte (none: "article"),
// then the article's text.
#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    std::string stem = zero == std::string_view::npos ? std::string("article") : std::string(input.substr(0, zero));
    const std::string_view text = zero == std::string_view::npos ? input : input.substr(zero + 1);

    BuilderState state;
    state.ProductName = "Pond Life";
    state.WebName = "Pond Site";
    state.WebLink = "www.example.org/pond";
    state.AdvertTitle2 = "Nets";
    state.AdvertText2 = "Good nets\r\nfor ponds";
    state.AdvertLinkText2 = "Show Me The Details";
    state.AdvertLink2 = "https://example.org/nets";

    std::string entryName = stem + ".txt";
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
