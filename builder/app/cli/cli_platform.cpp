#include "builder/app/cli/cli_platform.h"

std::optional<std::string> FixedSaveFileDialog::AskSaveFile(const SaveFileRequest&)
{
    if (m_nAsked++ > 0)
        return std::nullopt;
    return m_path;
}
