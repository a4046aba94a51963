/*
 * Shows texts in modal Qt message boxes and waits for the reader. The public methods differ in
 * icon, buttons and default button, while ShowBox builds the box, runs it and returns the button
 * that ended it.
 */
#include "stub/viewer/qt_messenger.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace kv {

namespace {

// Texts carry titles, paths and addresses from the package: never rich text.
int ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons,
                    QApplication::activeWindow());
    // Left at its default, Qt guesses the format from the content, and a title holding <b> would
    // turn bold.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

void QtMessenger::ShowError(const std::string& text)
{
    ShowBox(QMessageBox::Critical, m_strCaption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessenger::ShowInformation(const std::string& text)
{
    ShowBox(QMessageBox::Information, m_strCaption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessenger::AskYesNo(const std::string& text, bool defaultYes)
{
    // Every result other than Yes counts as no.
    return ShowBox(QMessageBox::Question, m_strCaption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

} // namespace kv
