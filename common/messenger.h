#pragma once
// What library code asks of the user interface: one modal box at a time.
// The programs implement it with message boxes captioned with their title;
// tests implement it with a recorder.

#include <string>

namespace kv {

class IMessenger {
public:
    virtual ~IMessenger() = default;

    // Stop icon, OK button; returns when the user has closed the box.
    virtual void ShowError(const std::string& text) = 0;

    // Information icon, OK button.
    virtual void ShowInformation(const std::string& text) = 0;

    // Question icon, Yes and No buttons. defaultYes picks the default button.
    // Returns true only for Yes.
    virtual bool AskYesNo(const std::string& text, bool defaultYes) = 0;
};

} // namespace kv
