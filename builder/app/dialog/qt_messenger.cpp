/*
 * Shows errors, notices and yes/no questions as message boxes. The public calls differ in icon and
 * buttons and all go through ShowBox, which blocks until the user answers. During that time a
 * guard object swaps an active override cursor for the arrow.
 */
#include "builder/app/dialog/qt_messenger.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace kv {

namespace {

// A box shown during the build would otherwise carry the wait cursor.
class ArrowCursorWhileShown {
public:
    // Qt keeps override cursors on a stack. The flag records whether this object pushed one, so
    // the destructor pops only its own and the earlier cursor returns.
    ArrowCursorWhileShown() : m_active(QApplication::overrideCursor() != nullptr)
    {
        if (m_active)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileShown()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    // A copy would pop the cursor a second time.
    ArrowCursorWhileShown(const ArrowCursorWhileShown&) = delete;
    ArrowCursorWhileShown& operator=(const ArrowCursorWhileShown&) = delete;

private:
    bool m_active;
};

int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    ArrowCursorWhileShown cursor;
    QMessageBox box(icon, caption, QString::fromStdString(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    // Without this Qt guesses the format, and text that looks like HTML would be rendered instead
    // of shown as written.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

QtMessenger::QtMessenger(QString caption, QWidget* parent) : m_caption(std::move(caption)), m_parent(parent) {}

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
    // Any result other than Yes counts as no.
    return ShowBox(m_parent, QMessageBox::Question, m_caption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kv
