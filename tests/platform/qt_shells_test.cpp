// Both Qt programs' shells in one program: the shared Qt pieces live in one
// library, so linking the viewer's and the builder's shells together must
// neither clash nor need a second copy of them.

#include "builder/app/dialog/qt_file_dialogs.h"
#include "common/qt/qt_messenger.h"
#include "common/qt/qt_profile_store.h"
#include "stub/viewer/course_scheme.h"
#include "stub/viewer/main_frame.h"
#include "stub/viewer/qt_stub_shell.h"

#include "tests/support/temp_dir.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace kv {

namespace {

TEST(QtShells, ViewerAndBuilderShellsShareOneStoreAndMessenger)
{
    TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The viewer's shell opens its window with the browser engine once it
    // has the title: the engine's conditions hold as in the program.
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    RegisterCourseScheme();
    int argc = 1;
    char name[] = "kv_qt_shells_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    QtStubShell viewerShell;
    viewerShell.SetApplicationName("Shared Course");
    EXPECT_EQ(dynamic_cast<QtMessenger&>(viewerShell.Messenger()).Caption(), "Shared Course");
    ASSERT_NE(viewerShell.Window(), nullptr);
    EXPECT_EQ(viewerShell.Window()->windowTitle().toStdString(), "Shared Course");

    QtOpenFileDialog builderOpenDialog;
    QtMessenger builderMessenger("Coursewright");

    // What the viewer stores, the builder's kind of store reads back.
    auto viewerStore = viewerShell.OpenProfileStore("Kestravale", "Shared Course");
    ASSERT_TRUE(viewerStore);
    ASSERT_TRUE(viewerStore->WriteProfileInt("LU", "Terms7", 42));
    QtProfileStore sameFile("Kestravale", "Shared Course");
    EXPECT_EQ(sameFile.GetProfileInt("LU", "Terms7", 0), 42);
}

} // namespace

} // namespace kv
