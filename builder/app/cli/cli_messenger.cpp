#include "builder/app/cli/cli_messenger.h"

#include <ostream>

namespace kv {

namespace {
constexpr const char* kErrorPrefix = "coursewright-cli: ";
}

void StreamMessenger::ShowError(const std::string& text)
{
    m_out << kErrorPrefix << text << '\n' << std::flush;
}

void StreamMessenger::ShowInformation(const std::string& text)
{
    m_out << text << '\n' << std::flush;
}

bool StreamMessenger::AskYesNo(const std::string& text, bool)
{
    m_out << text << "\n(answered No)\n" << std::flush;
    return false;
}

} // namespace kv
