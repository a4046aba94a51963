#pragma once
// A messenger that shows nothing, for a caller that reports a failure in its
// own words, or wants only a result.

#include "common/messenger.h"

#include <string>

namespace kv {

class SilentMessenger final : public IMessenger {
public:
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
    bool AskYesNo(const std::string&, bool) override { return false; }
};

} // namespace kv
