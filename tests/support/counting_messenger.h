#pragma once
// A messenger that only counts what would have been shown, for the fuzz
// targets: no text is kept, so a long run does not grow. Questions are
// answered No.

#include "common/messenger.h"

#include <string>

namespace kv {

class CountingMessenger : public IMessenger {
public:
    void ShowError(const std::string&) override { ++errors; }
    void ShowInformation(const std::string&) override { ++others; }
    bool AskYesNo(const std::string&, bool) override
    {
        ++others;
        return false;
    }
    int errors = 0;
    int others = 0; // information and questions
};

} // namespace kv
