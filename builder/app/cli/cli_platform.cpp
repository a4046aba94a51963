#include "builder/app/cli/cli_platform.h"

namespace kv {

std::optional<SaveFileAnswer> FixedSaveFileDialog::AskSaveFile(const SaveFileRequest&)
{
    if (m_asked++ > 0)
        return std::nullopt;
    // The command line offers one kind, so the first filter is that one.
    return SaveFileAnswer{m_path, 0};
}

} // namespace kv
