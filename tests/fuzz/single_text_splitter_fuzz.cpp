// The single-text splitter driven as the build drives it, part after part
// until the end or a failure: every call must move the read position on or end, so
// the loop always stops, and every refusal shows exactly one message.
//
// Input: the author's name up to the first zero byte (none: no name), then
// the course file's text.
#include "builder/convert/single_text_splitter.h"

#include "common/messenger.h"
#include "tests/support/counting_messenger.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kv {

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view yourName = zero == std::string_view::npos ? std::string_view() : input.substr(0, zero);
    const std::string_view fileText = zero == std::string_view::npos ? input : input.substr(zero + 1);

    const std::string text = PrepareSingleTextCourse(fileText);
    CountingMessenger messenger;
    std::size_t position = 0;
    for (int part = 1;; ++part) {
        const std::size_t before = position;
        const int shown = messenger.errors;
        const SplitPart result = SplitNextPart(messenger, text, position, part, yourName);
        Check(messenger.others == 0);
        // A failure shows exactly one message, never none.
        if (result.status == SplitStatus::Failed) {
            Check(messenger.errors == shown + 1 && result.text.empty());
            break;
        }
        if (result.status == SplitStatus::End) {
            Check(messenger.errors == shown && result.text.empty() && position >= text.size());
            break;
        }
        // A part always has text: an empty one is reported instead.
        Check(!result.text.empty());
        // Nothing is shown for a part that was found.
        Check(messenger.errors == shown);
        // Every part consumes text; no more parts than bytes.
        Check(position > before && position <= text.size());
        Check(static_cast<std::size_t>(part) <= text.size());
    }
    return 0;
}

} // namespace kv
