#pragma once
// Messages of a program without a window: every box the dialog would show
// becomes text on a stream (standard error in the program).

#include "common/messenger.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kCliMessagePrefix = "coursewright-cli: ";

// The dialog's message text on one terminal line: paragraphs (a blank line
// between) joined with " - ", lines with a space, no line end left over.
std::string OneLine(std::string_view text);

// Every message is one line. Errors are prefixed "coursewright-cli: ",
// information is printed as it is. Nobody is there to answer a question: it
// is printed and answered No.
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

// Passes errors and questions on and drops information: --quiet.
class QuietMessenger final : public IMessenger {
public:
    explicit QuietMessenger(IMessenger& inner) : m_inner(inner) {}
    void ShowError(const std::string& text) override { m_inner.ShowError(text); }
    void ShowInformation(const std::string&) override {}
    bool AskYesNo(const std::string& text, bool defaultYes) override { return m_inner.AskYesNo(text, defaultYes); }

private:
    IMessenger& m_inner;
};

} // namespace kv
