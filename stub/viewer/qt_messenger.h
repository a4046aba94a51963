#pragma once
// Message boxes captioned with the application name: stop icon and OK for
// errors, question icon with Yes and No for questions.

#include "common/messenger.h"

#include <string>

namespace kv {

class QtMessenger final : public IMessenger {
public:
    explicit QtMessenger(std::string caption) : m_strCaption(std::move(caption)) {}

    void SetCaption(std::string caption) { m_strCaption = std::move(caption); }
    const std::string& Caption() const { return m_strCaption; }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text, bool defaultYes) override;

private:
    std::string m_strCaption;
};

} // namespace kv
