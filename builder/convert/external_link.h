#pragma once
// Links the builder writes into pages carry a marker behind their scheme; the
// viewer cancels navigation to such an address and hands it, marker removed,
// to the reader's own browser.

#include "common/package_contract.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// "https://x" -> "https://linkzxfrwpkf.x", "http://x" -> "http://linkzxfrwpkf.x",
// anything else (capitalised schemes included) -> "http://linkzxfrwpkf." + text.
std::string MarkExternalLink(std::string_view link);
// The same appended to out, for a page written address by address.
void AppendExternalLink(std::string& out, std::string_view link);

// A link written into an article by its author may carry the marker
// already; it is not marked twice. Anything else as MarkExternalLink.
std::string MarkWrittenAddress(std::string_view address);
void AppendWrittenAddress(std::string& out, std::string_view address);

// A web address written out in an article's text: from "http://" or
// "https://" (lower case) up to, not including, a space or control character,
// a byte of 128 or more, a "<" or a ",", or the end of the text. Sentence
// punctuation at its end (. ! ? : ; " ' * _ ~) and closing brackets without
// their opening partner in the address are left out of it. A scheme with
// nothing after it is no address, and neither is one whose site name is cut
// by a byte of 128 or more: either would lead somewhere else.
struct WebAddress {
    std::size_t start = std::string_view::npos; // npos: there is none
    std::size_t end = std::string_view::npos;
};
// The first address that starts at or after from.
WebAddress FindWebAddress(std::string_view text, std::size_t from);
// Where an address that starts at start ends; right after its scheme when
// it is none.
std::size_t EndOfWebAddress(std::string_view text, std::size_t start);

} // namespace kv
