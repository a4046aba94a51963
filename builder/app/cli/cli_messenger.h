#pragma once
// Messages of a program without a window: every box the dialog would show
// becomes text on a stream (standard error in the program).

#include "common/messenger.h"

#include <iosfwd>
#include <string>

namespace kv {

// Errors are prefixed "coursewright-cli: ", information is printed as it is.
// Nobody is there to answer a question: it is printed and answered No.
class StreamMessenger final : public IMessenger {
public:
    explicit StreamMessenger(std::ostream& out) : m_out(out) {}
    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text, bool defaultYes) override;

private:
    std::ostream& m_out;
};

// Passes messages on and answers every question Yes without showing it: the
// command line has already said what to do (load the folder's settings).
class AcceptingMessenger final : public IMessenger {
public:
    explicit AcceptingMessenger(IMessenger& inner) : m_inner(inner) {}
    void ShowError(const std::string& text) override { m_inner.ShowError(text); }
    void ShowInformation(const std::string& text) override { m_inner.ShowInformation(text); }
    bool AskYesNo(const std::string&, bool) override { return true; }

private:
    IMessenger& m_inner;
};

} // namespace kv
