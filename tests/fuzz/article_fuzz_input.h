#pragma once
// What the article page targets read from a fuzzer's input: the entry name's
// stem up to the first zero byte (none: "article"), then the article's text;
// and the course they are built for, with every field that reaches a page.

#include "builder/convert/builder_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct ArticleFuzzInput {
    std::string stem;
    std::string_view text;
};

inline ArticleFuzzInput SplitArticleFuzzInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    if (zero == std::string_view::npos)
        return {"article", input};
    return {std::string(input.substr(0, zero)), input.substr(zero + 1)};
}

inline BuilderState ArticleFuzzCourse()
{
    BuilderState state;
    state.ProductName = "Pond Life";
    state.WebName = "Pond Site";
    state.WebLink = "www.example.org/pond";
    state.AdvertTitle2 = "Nets";
    state.AdvertText2 = "Good nets\r\nfor ponds";
    state.AdvertLinkText2 = "Show Me The Details";
    state.AdvertLink2 = "https://example.org/nets";
    return state;
}

} // namespace kv
