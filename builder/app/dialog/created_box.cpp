#include "builder/app/dialog/created_box.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kv {

void ShowCreatedBox(QWidget* parent, const std::string& text, const std::string& folder)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Coursewright"), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("createdBox"));
    QPushButton* open = box.addButton(QString::fromLatin1(kOpenFolderButton), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("openFolderButton"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

} // namespace kv
