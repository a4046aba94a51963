// Coursewright: the course author's dialog. Ends with exit code 1 when its own
// tables are damaged or the viewer stub cannot be taken out of its file.

#include "common/own_executable.h"
#include "builder/app/core/builder_tables.h"
#include "builder/app/core/stub_image.h"
#include "builder/app/dialog/builder_dialog.h"
#include "builder/app/dialog/created_box.h"
#include "builder/app/dialog/qt_file_dialogs.h"
#include "common/qt/qt_messenger.h"
#include "common/qt/qt_profile_store.h"
#include "common/clock.h"

#include <QApplication>
#include <QIcon>

namespace kv {



int ProgramMain(int argc, char* argv[])
{
    // The builder reads no command-line option: Qt does not see the
    // arguments it was started with (-reverse, -style, -platform, ...).
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(kBuilderOrganisation));
    QApplication::setApplicationName(QString::fromLatin1(kBuilderTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/coursewright/coursewright.png")));

    QtMessenger messenger(kBuilderTitle);
    QtProfileStore profile(kBuilderOrganisation, kBuilderTitle);
    QtOpenFileDialog openDialog;
    QtSaveFileDialog saveDialog;
    QtBusyCursor busy;
    SystemClock clock;

    CBuilderDlg* shown = nullptr;
    CBuilderDlg dialog(DialogServices{messenger, profile, openDialog, saveDialog, busy, clock,
                                      [&shown](const std::string& text, const std::string& folder) {
                                          ShowCreatedBox(shown, text, folder);
                                      }},
                       BuilderOrigin{CheckOwnBrandTable, ReadOwnCompilerTable, OwnExecutablePath(),
                                     ReadOwnWindowsStubTable});
    shown = &dialog;
    messenger.SetParent(&dialog);
    openDialog.SetParent(&dialog);
    saveDialog.SetParent(&dialog);

    if (!dialog.InitDialog())
        return 1;
    dialog.exec();
    return 0;
}

} // namespace kv

int main(int argc, char* argv[])
{
    return kv::ProgramMain(argc, argv);
}
