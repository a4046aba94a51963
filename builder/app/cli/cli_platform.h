#pragma once
// The builder core's platform services for a program without a window.

#include "builder/app/core/builder_platform.h"
#include "common/profile_store.h"

#include <optional>
#include <string>

namespace kv {

// The per-user store of the command-line builder keeps nothing: every read
// gives the default and every write is dropped. The command line states each
// value, and a script's build must not depend on, or change, what the author
// last typed into the dialog (section "LU", "SaveDir"). Writes report success
// so the core goes on as after a stored value.
class NullProfileStore final : public IProfileStore {
public:
    std::int64_t GetProfileInt(const std::string&, const std::string&, std::int64_t defaultValue) override
    {
        return defaultValue;
    }
    bool WriteProfileInt(const std::string&, const std::string&, std::int64_t) override { return true; }
    std::string GetProfileString(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    bool WriteProfileString(const std::string&, const std::string&, const std::string&) override { return true; }
};

// The save "dialog" answers with the -o path once. Asked again (after the
// refusal of the source folder) it cancels, so the build ends instead of
// asking forever. An existing file is replaced, as command-line users expect.
class FixedSaveFileDialog final : public ISaveFileDialog {
public:
    explicit FixedSaveFileDialog(std::string path) : m_path(std::move(path)) {}
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest&) override;

private:
    std::string m_path;
    int m_asked = 0;
};

class NoBusyIndicator final : public IBusyIndicator {
public:
    void BeginBusy() override {}
    void EndBusy() override {}
};

// The program ends after every build anyway.
class NoCloseRequest final : public ICloseRequest {
public:
    void RequestClose() override {}
};

} // namespace kv
