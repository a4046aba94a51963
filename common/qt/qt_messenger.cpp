/*
 * Shows modal message boxes and waits for the answer. ShowError, ShowInformation and AskYesNo
 * differ in icon, buttons and default button, and hand the rest to ShowBox, which also puts an
 * arrow in place of a wait cursor while the box is up. Since these are Qt widgets, calls must come
 * from the GUI thread once the QApplication exists.
 */
#include "common/qt/qt_messenger.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace kv {

namespace {

// A box shown during a build would otherwise carry the wait cursor.
class ArrowCursorWhileShown {
public:
    ArrowCursorWhileShown() : m_active(QApplication::overrideCursor() != nullptr)
    {
        // Qt stacks override cursors, so the arrow covers the earlier one and the restore uncovers
        // it. m_active keeps the destructor from popping a cursor that was never pushed.
        if (m_active)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileShown()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    ArrowCursorWhileShown(const ArrowCursorWhileShown&) = delete;
    ArrowCursorWhileShown& operator=(const ArrowCursorWhileShown&) = delete;

private:
    bool m_active;
};

// Texts carry titles, paths and addresses from outside: never rich text.
int ShowBox(QWidget* parent, QMessageBox::Icon icon, const std::string& caption, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    ArrowCursorWhileShown cursor;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons,
                    parent != nullptr ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void QtMessenger::ShowError(const std::string& text)
{
    ShowBox(m_parent, QMessageBox::Critical, m_caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessenger::ShowInformation(const std::string& text)
{
    ShowBox(m_parent, QMessageBox::Information, m_caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessenger::AskYesNo(const std::string& text, bool defaultYes)
{
    // Escape or closing the box gives No, even when defaultYes makes Enter mean Yes.
    return ShowBox(m_parent, QMessageBox::Question, m_caption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kv
