// The settings file reader on arbitrary bytes: it must never read past the
// end, whatever the length prefixes claim, and what it reads must survive a
// write and a second read unchanged.
#include "builder/app/core/settings_file.h"
#include "builder/convert/builder_state.h"

#include <cstdint>
#include <span>
#include <string>

namespace kv {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BuilderState first;
    if (!DecodeSettingsFile(std::span<const unsigned char>(data, size), first))
        return 0;
    const std::string written = EncodeSettingsFile(first);
    BuilderState second;
    if (!DecodeSettingsFile(std::span<const unsigned char>(
                                reinterpret_cast<const unsigned char*>(written.data()), written.size()),
                            second))
        __builtin_trap();
    if (EncodeSettingsFile(second) != written)
        __builtin_trap();
    return 0;
}

} // namespace kv
