#pragma once
// Message boxes captioned with the program's title: stop icon and OK for
// errors, information icon and OK, question icon with Yes and No. Both Qt
// programs use this one.

#include "common/messenger.h"

#include <string>

class QWidget;

namespace kv {

class QtMessenger final : public IMessenger {
public:
    explicit QtMessenger(std::string caption, QWidget* parent = nullptr)
        : m_caption(std::move(caption)), m_parent(parent)
    {
    }

    void SetCaption(std::string caption) { m_caption = std::move(caption); }
    const std::string& Caption() const { return m_caption; }
    // Boxes stay modal over this window once it exists; without one they
    // go over whatever window is active.
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text, bool defaultYes) override;

private:
    std::string m_caption;
    QWidget* m_parent;
};

} // namespace kv
