#pragma once
// Message boxes captioned with the program's title, modal over the dialog.

#include "common/messenger.h"

#include <QString>

class QWidget;

namespace kv {

class QtMessenger : public IMessenger {
public:
    explicit QtMessenger(QString caption, QWidget* parent = nullptr);

    // Boxes stay modal over this window once it exists.
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowError(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    bool AskYesNo(const std::string& text, bool defaultYes) override;

private:
    QString m_caption;
    QWidget* m_parent;
};

} // namespace kv
