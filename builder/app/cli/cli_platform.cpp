#include "builder/app/cli/cli_platform.h"

namespace kv {

std::optional<std::string> FixedSaveFileDialog::AskSaveFile(const SaveFileRequest&)
{
    if (m_asked++ > 0)
        return std::nullopt;
    return m_path;
}

} // namespace kv
