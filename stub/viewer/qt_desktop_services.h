#pragma once
// The desktop side of the browser hand-off on Linux.

#include "stub/desktop/browser_hand_off.h"
#include "stub/desktop/posix/private_file.h"

namespace kv {

class QtDesktopServices final : public IDesktopServices {
public:
    bool OpenAddress(const std::string& address) override;
    bool OpenFile(const std::string& path) override;
    std::optional<std::string> FindProgram(const std::string& name) override;
    bool StartProgram(const std::string& path, const std::string& argument) override;
    std::optional<std::string> GetTempDirectory() override;
    bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes) override;
    // Gives no result: a failed removal goes unreported.
    void DeleteFile(const std::string& path) override;

private:
    WrittenPrivateFiles m_files;
};

} // namespace kv
