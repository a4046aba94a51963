#include "common/random_bytes.h"

#include "common/win32/windows_api.h"

#include <bcrypt.h>
#include <limits>

namespace kv {

bool FillRandomBytes(std::span<unsigned char> out)
{
    // Nothing to fill: the call refuses an empty buffer.
    if (out.empty())
        return true;
    if (out.size() > std::numeric_limits<ULONG>::max())
        return false;
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

} // namespace kv
