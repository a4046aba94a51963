// The builder dialog in a real window: file dialogs, save dialog and message
// boxes scripted, the store in memory, the builder file a fixture.

#include "builder/app/core/advert_picture.h"
#include "builder/app/core/compiler_table.h"
#include "builder/app/core/package_builder.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/dialog/builder_dialog.h"
#include "builder/app/dialog/created_box.h"
#include "builder/app/dialog/image_button.h"
#include "builder/app/dialog/qt_file_dialogs.h"
#include "common/qt/qt_messenger.h"
#include "common/qt/qt_profile_store.h"
#include "common/clock.h"
#include "common/embedded_table.h"
#include "builder/app/core/package_name.h"
#include "builder/app/core/windows_stub_table.h"
#include "common/brand_table.h"
#include "common/package_check.h"
#include "common/package_table.h"
#include "common/version_resource.h"
#include "common/text_ops.h"
#include "fake_builder.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"

#include <QApplication>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include "common/version_resource.h"

#include <QtTest>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace kv {

namespace fs = std::filesystem;

namespace {

// The dialog's controls by what the author sees; the object names carry the
// resource numbers of the dialog's layout.
constexpr struct {
    // The wording tests pass to FindControl. It is compared in full, so "ad title field" and
    // "first ad title field" stay apart.
    const char* what;
    const char* objectName;
} kControls[] = {
    {"select file button", "button1009"},
    {"file name line", "static1029"},
    {"course name field", "edit1010"},
    {"site name field", "edit1012"},
    {"site link field", "edit1008"},
    {"ad title field", "edit1018"},
    {"ad image field", "edit1021"},
    {"browse button", "button1061"},
    {"ad text field", "edit1019"},
    {"ad link text field", "edit1023"},
    {"ad link field", "edit1020"},
    {"days field", "edit1025"},
    {"your name field", "edit1024"},
    {"create button", "button1028"},
    // Added after the text's controls.
    {"select folder button", "buttonSelectFolder"},
    {"parts list", "partsList"},
    {"page layout control", "pageLayout"},
    // Hidden: the first advert and the flags.
    {"first ad title field", "edit1014"},
    {"first ad image field", "edit1017"},
    {"first browse button", "button1060"},
    {"first ad text field", "edit1015"},
    {"first ad link text field", "edit1022"},
    {"first ad link field", "edit1016"},
    {"affiliate page field", "edit1013"},
    {"web advert field", "edit1011"},
    {"front page box", "check1032"},
    {"allow extract box", "check1031"},
    {"disclaimer box", "check1033"},
};

// Looks the wording up in kControls, then asks Qt for a child with that object name and of class
// T. The class is part of the check: asking for QLineEdit where the dialog has something else ends
// in qFatal just like an absent control, so callers use the result without a null check. Asking
// for QWidget accepts whatever class the control has.
template <class T> T* FindControl(const QWidget& dialog, const char* what)
{
    for (const auto& control : kControls) {
        // The string_view on the left makes this a comparison of text; two bare const char
        // pointers would be compared by address.
        if (std::string_view(control.what) != what)
            continue;
        // findChild searches the whole tree below the dialog, so controls inside the scrolled page
        // are found as well as direct children.
        if (auto* found = dialog.findChild<T*>(QString::fromLatin1(control.objectName)))
            return found;
        qFatal("the %s (%s) is missing or of another kind", what, control.objectName);
    }
    // qFatal ends the whole test program, so a misspelt name in a test stops the run here instead
    // of failing one row.
    qFatal("no control is called the %s", what);
}

// Everything one dialog needs, in a temporary folder of its own.
struct Harness {
    // Declared first because builder's initialiser writes into it. Members are destroyed in
    // reverse order, so the folder also outlives the dialog and the rest of the harness.
    TempDir dir;
    RecordingMessenger messenger;
    MemoryProfileStore profile;
    // The scripted answers are used up in order, one for each request, and nullopt stands for
    // Cancel. With no answer left a request counts as cancelled, so tests queue their answers
    // before the click that needs them.
    FakeOpenDialog openDialog;
    FakeSaveDialog saveDialog;
    FakeBusy busy;
    FixedClock clock;
    // A default member initialiser, so every Harness starts with a fake builder file on disk.
    // Tests that need another one assign to it, or call UseMergedBuilder, before Open.
    FakeBuilderFile builder = WriteFakeBuilder(dir);
    // Read through the lambda in Open when the dialog runs its brand check. Setting it to false
    // gives an error message and a failed InitDialog.
    bool brandOk = true;
    // While this is empty, the text after a successful Create arrives at messenger as an
    // Information. Once it is set, the text goes here and messenger stays empty. It is handed over
    // in Open, so assign it before Start.
    std::function<void(const std::string& text, const std::string& folder)> showCreated;
    // Declared last and so destroyed first, while the services it was built from still exist. It
    // is null until Open, and Control, Line, Click and LabelOf all dereference it.
    std::unique_ptr<CBuilderDlg> dialog;

    // Builds the dialog without initialising it, for tests that want to see InitDialog fail. The
    // lambdas capture this, so the harness must stay where it is while the dialog lives.
    CBuilderDlg& Open()
    {
        // builder.path is evaluated here, while the two tables are fetched through lambdas when
        // the dialog asks for them. A test that changes the path therefore has to do so before
        // Open. A second call replaces the earlier dialog but keeps the store, the folder and the
        // recorded messages.
        dialog = std::make_unique<CBuilderDlg>(
            DialogServices{messenger, profile, openDialog, saveDialog, busy, clock, showCreated},
            BuilderOrigin{[this](IMessenger& m) {
                              if (!brandOk)
                                  m.ShowError("Branding check failure (software corrupted)");
                              return brandOk;
                          },
                          [this] { return builder.table; }, builder.path,
                          [this] { return builder.windowsTable; }});
        return *dialog;
    }

    // Opens, initialises and shows the dialog.
    CBuilderDlg& Start()
    {
        auto& dlg = Open();
        // InitDialog must succeed here, or the program ends. Tests about failing start-up call
        // Open and InitDialog themselves.
        if (!dlg.InitDialog())
            qFatal("start-up failed");
        dlg.show();
        dlg.activateWindow();
        // Keys and focus changes behave as for the author only in the
        // active window.
        if (!QTest::qWaitForWindowActive(&dlg))
            qWarning("dialog not active");
        return dlg;
    }

    // Const although it hands out a mutable control: the constness covers the harness, not the
    // widget behind the pointer.
    template <class T> T* Control(const char* what) const { return FindControl<T>(*dialog, what); }
    QLineEdit* Line(const char* what) const { return Control<QLineEdit>(what); }
    // The click is handled before this returns, including the file dialogs and messages it leads
    // to, because those are scripted. The results can be checked on the next line of the test.
    void Click(const char* what) const { QTest::mouseClick(Control<ImageButton>(what), Qt::LeftButton); }
    // The label that names field (its buddy), or null.
    QLabel* LabelOf(const QWidget* field) const
    {
        // The link is Qt's buddy relation and not the position on the page, so a label that merely
        // stands beside the field is not found.
        for (auto* label : dialog->findChildren<QLabel*>())
            if (label->buddy() == field)
                return label;
        return nullptr;
    }

    // Points the dialog at the real merged program and its CompilerTable;
    // false when that program has not been built.
    bool UseMergedBuilder()
    {
        // The path changes first and is read by Open later, so this has to run before Start. On an
        // early return the path already points at the merged program, and callers skip the test
        // then.
        builder.path = KV_BIN_DIR "/coursewright";
        if (!fs::exists(builder.path))
            return false;
        const std::string file = ReadFileBytes(builder.path);
        // A view into file, not a copy. The tables are read out of it before file goes out of
        // scope.
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.data()),
                                                   file.size());
        // The table is located by searching the program's bytes for its marker pair, so no fixed
        // file position is needed. The data then begins kDataOffset bytes after the place found.
        const auto at = FindMarkerPair(bytes, CompilerTableMarker(), compiler::kMarkerDistance);
        if (!at)
            return false;
        builder.table = ReadCompilerTable(bytes.subspan(*at + compiler::kDataOffset, compiler::kDataSize));
        const auto windowsAt = FindMarkerPair(bytes, WindowsStubTableMarker(), winstub::kMarkerDistance);
        // A program without the Windows table does not make this function return false. An empty
        // CompilerTable takes its place, and tests that need Windows packages check
        // windowsTable.merged on their own.
        builder.windowsTable = windowsAt ? ReadWindowsStubTable(bytes.subspan(*windowsAt + winstub::kDataOffset,
                                                                              winstub::kDataSize))
                                         : CompilerTable{};
        // The table can be present in the file and still not be marked as merged, so finding it is
        // not enough.
        return builder.table.merged;
    }

    // A course folder with one article.
    std::string MakeCourse()
    {
        // The file name is chosen for its separators: the underscore and the hyphen both become
        // spaces, and the page is later found as "My First Article.html". Calling this again
        // writes the same file and returns the same path.
        return dir.Write("course/my_first-article.txt", "Welcome to the course.\r\n\r\nThis is the first part.\r\n");
    }
    bool Stored(const std::string& section, const std::string& key) const
    {
        // Asks whether the key exists at all, which StoredString can't tell apart from a stored
        // "<missing>".
        return profile.values.count({section, key}) != 0;
    }
    std::string StoredString(const std::string& section, const std::string& key)
    {
        return profile.GetProfileString(section, key, "<missing>");
    }
};

// Runs action once the next modal box is up; the box is then answered with
// button.
void AnswerNextBox(QMessageBox::StandardButton button, QMessageBox::Icon* icon, QString* title, QString* text)
{
    // A zero timer doesn't fire until an event loop runs, and that is the loop of the box the
    // caller opens next. The pointers are captured by value, so what they point to must live until
    // the box is closed. The timer fires once, so the box has to follow at once.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *icon = box->icon();
        *title = box->windowTitle();
        *text = box->text();
        // Clicked last because the click closes the box. Icon, title and text have to be read
        // while it is still up.
        box->button(button)->click();
    });
}

// Plays the author at modal windows: each step waits for a modal window of
// its kind, then acts on it. Steps left over mean a window never came.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    // Queues a step for a window of class Window. The typed action is wrapped in a closure that
    // first tests the class: another kind of window returns false, the step stays at the front and
    // is tried again on a later tick.
    template <class Window> void Then(std::function<void(Window*)> act)
    {
        m_steps.push_back([act](QWidget* modal) -> bool {
            auto* window = qobject_cast<Window*>(modal);
            if (!window)
                return false;
            act(window);
            return true;
        });
    }
    // Begins polling. It must come before the call that opens the first modal window, since that
    // call doesn't return until the window is closed. The timer goes on ticking inside the
    // window's own event loop.
    void Start()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // The last window is skipped because it can still be up at the next tick, 10 ms later.
            // Without this, a following step of the same kind would act on it a second time.
            if (m_steps.empty() || !modal || modal == m_lastActedOn)
                return;
            // The action runs inside this call, and the step is removed after it returns. An
            // action must therefore not open a modal window of its own, since the next step could
            // not take its turn.
            if (m_steps.front()(modal)) {
                m_lastActedOn = modal;
                m_steps.pop_front();
            }
        });
        m_timer.start(10);
    }
    // A window acted on may stay up (a save dialog after No to overwrite).
    void AllowSameWindowAgain() { m_lastActedOn = nullptr; }
    // Tests check this after the dialog has returned. A false result means an expected window,
    // such as the question before overwriting, did not appear.
    bool Finished() const { return m_steps.empty(); }

private:
    // Steps run strictly in the order they were added. The bool tells whether the window was of
    // the step's kind.
    std::deque<std::function<bool(QWidget*)>> m_steps;
    // The sender of the connection whose lambda captures this. It is destroyed with the script, so
    // no tick can arrive after the script is gone.
    QTimer m_timer;
    // Compared with the current window and not dereferenced, so it may go on pointing at a window
    // that has since been destroyed.
    QWidget* m_lastActedOn = nullptr;
};

// Works on Qt's own file dialog, whose name field is called fileNameEdit. A native system dialog
// has no such child and would end in the qFatal below.
void TypeFileNameAndAccept(QFileDialog* dialog, const QString& name)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit)
        qFatal("file dialog without its name field");
    edit->setText(name);
    // Queued, so that accept runs after the script's step has returned and left the queue.
    // Accepting can open the overwrite question, which waits in its own event loop. Called
    // directly, it would open that box inside the step, with the next step still out of reach.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data is not a test of its own but supplies the rows for the slot it is
// named after. A new test needs its declaration here as well as its body, and its state should
// come from a Harness of its own.
class BuilderDialogTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunShowsDefaults();
    void controlsCarryTheirLabelsAndKinds();
    void createBeforeSelectingKeepsTypedValues();
    void fullCreateWritesPackageTheViewerLoads_data();
    void fullCreateWritesPackageTheViewerLoads();
    void createWritesTheKindChosenInTheSaveDialog_data();
    void createWritesTheKindChosenInTheSaveDialog();
    void closingCommandsSaveNothing_data();
    void closingCommandsSaveNothing();
    void hiddenValuesSurviveCreate();
    void layoutIsRememberedInTheBuildersOwnStore();
    void adImageShowsFileNameStoreKeepsPath();
    void selectFolderShowsThePartsAndTheirDays();
    void createdBoxNamesThePackageAndTheDialogStaysOpen();
    void settingsThatStayTrue_data();
    void settingsThatStayTrue();
    void selectFileRemembersFolderAndOffersSettings();
    void failedWriteClosesDialog();
    void startUpFailures_data();
    void startUpFailures();
    void daysFieldTakesDigitsOnly();
    void daysFieldRefusesOtherCharactersWhateverWasLoaded_data();
    void daysFieldRefusesOtherCharactersWhateverWasLoaded();
    void tabGoesDownTheRows();
    void tabAndSpaceAfterTheDaysDoNotCreate();
    void fitsTheScreenItOpensOn();
    void imageButtonsAreNamedAndExplained();
    void adTextEnterInsertsLine();
    void messengerBoxes_data();
    void messengerBoxes();
    void enterOnFocusedButtonClicksIt();
    void saveDialogAddsExtensionAndAsksBeforeOverwriting_data();
    void saveDialogAddsExtensionAndAsksBeforeOverwriting();
    void openDialogShowsRequest();
    void nativeStoreKeepsValuesInConfigFolder();
    void dialogAndCommandLineBuildTheSamePackage_data();
    void dialogAndCommandLineBuildTheSamePackage();
    void savingOverAPackageOfTheSameCourseKeepsItsReaders();
    void screenshot();
};

// The store starts empty here, so the values seen are the dialog's own defaults. Other tests lean
// on them: the days field starts at "1", and the three boxes start as on, off, on.
void BuilderDialogTest::firstRunShowsDefaults()
{
    Harness h;
    auto& dlg = h.Start();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Coursewright"));
    QCOMPARE(h.Line("ad link text field")->text(), QStringLiteral("Show Me The Details"));
    // The first advert's controls are hidden but exist and carry values, so they can be checked in
    // the same way as the visible ones.
    QCOMPARE(h.Line("first ad link text field")->text(), QStringLiteral("Show Me The Details"));
    QCOMPARE(h.Line("days field")->text(), QStringLiteral("1"));
    QCOMPARE(h.Line("course name field")->text(), QString());
    QCOMPARE(h.Control<QCheckBox>("front page box")->isChecked(), true);
    QCOMPARE(h.Control<QCheckBox>("allow extract box")->isChecked(), false);
    QCOMPARE(h.Control<QCheckBox>("disclaimer box")->isChecked(), true);
    // An empty store is a normal first start and not something to report.
    QVERIFY(h.messenger.shown.empty());
    QVERIFY(!dlg.windowIcon().isNull());
    QVERIFY(!h.Control<ImageButton>("create button")->Face().isNull());
}

// Checks the layout by relations instead of pixel positions: each label lies left of its field,
// and the fields run downwards in the order of the table.
void BuilderDialogTest::controlsCarryTheirLabelsAndKinds()
{
    Harness h;
    auto& dlg = h.Start();
    const struct {
        const char* field;
        const char* label;
    } visible[] = {
        {"course name field", "Ecourse name"},
        {"site name field", "Site name"},
        {"site link field", "Site link"},
        {"ad title field", "Ad title"},
        {"ad image field", "Ad image"},
        {"ad text field", "Ad text"},
        {"ad link text field", "Ad link text"},
        {"ad link field", "Ad link"},
        {"days field", "Days between parts"},
        {"your name field", "Your name"},
    };
    // Starts below zero so that a first field at the very top, with top 0, still counts as lower
    // than the one before.
    int lastTop = -1;
    for (const auto& row : visible) {
        auto* field = h.Control<QWidget>(row.field);
        auto* label = h.LabelOf(field);
        // Checked on its own before label is used, since LabelOf returns null for a field without
        // a buddy label.
        QVERIFY2(label, row.field);
        QCOMPARE(label->text(), QString::fromLatin1(row.label));
        QVERIFY2(field->isVisible(), row.field);
        // geometry is given in the parent's coordinates, so the comparison means something as long
        // as label and field share a parent.
        QVERIFY2(label->geometry().right() < field->geometry().left(), row.field);
        QVERIFY2(field->geometry().top() > lastTop, row.field); // top to bottom in table order
        lastTop = field->geometry().top();
    }
    QVERIFY(h.Line("ad image field")->isReadOnly());
    // The result is dropped on purpose. The call itself is the check, since it ends the program
    // unless the field is a QPlainTextEdit.
    h.Control<QPlainTextEdit>("ad text field");
    // These controls must exist, because FindControl insists on it, but must not be seen. They
    // carry stored values through Create, as hiddenValuesSurviveCreate shows.
    for (const char* hidden : {"first ad title field", "first ad image field", "first browse button",
                               "first ad text field", "first ad link text field", "first ad link field",
                               "affiliate page field", "web advert field", "front page box", "allow extract box",
                               "disclaimer box"})
        QVERIFY2(!h.Control<QWidget>(hidden)->isVisible(), hidden);
    // Fixed size, buttons beside their fields.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(h.Control<ImageButton>("browse button")->geometry().left() > h.Line("ad image field")->geometry().right());
    QVERIFY(h.Control<ImageButton>("create button")->geometry().left() > h.Line("your name field")->geometry().right());
    QCOMPARE(dlg.palette().color(QPalette::Window), QColor(Qt::white));
}

// Create without a course is refused with one error, and the refusal must cost the author nothing:
// the dialog stays open, the typed text stays in place, and nothing is stored or built.
void BuilderDialogTest::createBeforeSelectingKeepsTypedValues()
{
    Harness h;
    auto& dlg = h.Start();
    const struct {
        const char* name;
        const char* text;
    } typed[] = {
        {"course name field", "My Course"},   {"site name field", "My Site"},   {"site link field", "example.com"},
        {"ad title field", "Buy now"},     {"ad link field", "shop.test"}, {"days field", "7"},
        {"your name field", "Ann Author"},
    };
    for (const auto& field : typed) {
        // Cleared first because keys are added to what is there. The days field starts as "1", so
        // typing 7 into it would give "17".
        h.Line(field.name)->clear();
        QTest::keyClicks(h.Line(field.name), QString::fromLatin1(field.text));
    }
    h.Click("create button");

    QCOMPARE(h.messenger.Errors(),
             std::vector<std::string>{"Please select the files to be included in the package"});
    QVERIFY(dlg.isVisible());
    for (const auto& field : typed)
        QCOMPARE(h.Line(field.name)->text(), QString::fromLatin1(field.text));
    // The refusal comes before the values are written to the store. After a picked course the
    // order differs: failedWriteClosesDialog finds them stored although the build failed.
    QVERIFY(!h.Stored("LU", "ProductName"));
    QCOMPARE(h.busy.begun, 0);
}

void BuilderDialogTest::fullCreateWritesPackageTheViewerLoads_data()
{
    QTest::addColumn<bool>("mergedBuilder");
    QTest::newRow("fake builder file") << false;
    QTest::newRow("the merged coursewright program") << true;
}

// Follows one package from the typed name to the viewer. The dialog builds it, then the loader the
// viewer uses opens the written file and extracts its page, so both ends have to agree on the
// format.
void BuilderDialogTest::fullCreateWritesPackageTheViewerLoads()
{
    QFETCH(bool, mergedBuilder);
    Harness h;
    // The real program file with the real viewer stub appended.
    if (mergedBuilder && !h.UseMergedBuilder())
        QSKIP("the merged coursewright program has not been built");
    const std::string article = h.MakeCourse();
    const std::string package = h.dir.file("out/ecourse.run");
    // The target folder has to exist beforehand. Saving does not create it, which
    // failedWriteClosesDialog relies on.
    fs::create_directories(h.dir.path() / "out");
    h.openDialog.answers = {article};
    h.saveDialog.answers = {package};
    auto& dlg = h.Start();
    // Attached before the clicks, so that a close during Select File or Create would be counted.
    QSignalSpy finished(&dlg, &QDialog::finished);

    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Demo Course"));
    h.Click("select file button");
    QCOMPARE(h.Control<QLabel>("file name line")->text(),
             QString::fromStdString(h.dir.folder() + "course/*.*"));
    h.Click("create button");

    // Exactly one message for the whole run: picking a folder without a settings file asks
    // nothing, and Create reports once.
    QCOMPARE(h.messenger.shown.size(), std::size_t{1});
    QCOMPARE(h.messenger.shown[0].kind, ShownMessage::Kind::Information);
    // The box names the file, its kind and its parts; the dialog stays open
    // for the next build.
    QCOMPARE(h.messenger.shown[0].text, CreatedText(package, "Linux package", 1));
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.isVisible());
    QVERIFY(h.busy.begun >= 1);
    // An unequal count would mean that a busy indication was begun and left on.
    QCOMPARE(h.busy.begun, h.busy.ended);
    QCOMPARE(h.saveDialog.requests.size(), std::size_t{1});
    QCOMPARE(h.saveDialog.requests[0].title, std::string("Select where to save new package"));
    QCOMPARE(h.StoredString("LU", "ProductName"), std::string("Demo Course"));
    // Create also leaves the values beside the course, where the next selection of that folder
    // will offer them.
    QVERIFY(fs::exists(h.dir.file("course/BrackenloomSettings.dat")));

    // The viewer's loader accepts the package and extracts the article page.
    const std::string bytes = ReadFileBytes(package);
    const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(bytes.data()),
                                               bytes.size());
    // Found by its marker pair in the finished package, just as UseMergedBuilder finds the tables
    // in the builder program.
    const auto table = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
    QVERIFY(table.has_value());
    std::unique_ptr<ExtractFolder> extract;
    // Created is the answer for a folder that was not there before; anything else would mean the
    // page might not come from this package.
    QVERIFY(ExtractFolder::Create(h.dir.folder() + "extract", extract) == ExtractFolder::Made::Created);
    // Separate from the dialog's messenger, so that a refusal by the loader can be read and shown
    // on its own.
    RecordingMessenger viewerMessages;
    PackageLoadSettings settings;
    settings.folder = extract.get();
    settings.affiliateId = "AAAA";
    // Acceptance and the present are the same instant, which puts the reader on day 0. That is the
    // day the parts list gives the first part, so the single article is due.
    settings.acceptance = h.clock.Now();
    settings.now = h.clock.Now();
    const auto pages = LoadPackageFiles(viewerMessages, image.subspan(*table + kMarkerLength, pkg::kDataSize),
                                        PackageFile::Open(package), settings);
    // The loader's first message becomes the failure text, so a failing run shows why the package
    // was refused. The empty case is guarded because there may be no message to index.
    QVERIFY2(pages.has_value(), viewerMessages.Texts().empty() ? "" : viewerMessages.Texts()[0].c_str());
    // The page is named after the article: "my_first-article.txt" becomes "My First Article.html".
    QVERIFY(fs::exists(h.dir.file("extract/My First Article.html")));
    QVERIFY(ReadFileBytes(extract->Path() + pages->contentsPage).find("My First Article") != std::string::npos);
}

// The dialog and coursewright-cli run the same core: from the same course and
// values their packages differ only in the build time and the checksum word.
void BuilderDialogTest::dialogAndCommandLineBuildTheSamePackage_data()
{
    QTest::addColumn<QString>("platform"); // --platform; the dialog's name ends in its extension
    QTest::newRow("linux") << "linux";
    QTest::newRow("windows") << "windows";
}

// Builds the same course twice, through the controls and through the command line, and compares
// the two files byte by byte. A value added on one side has to be added on the other as well, or
// the files will differ.
void BuilderDialogTest::dialogAndCommandLineBuildTheSamePackage()
{
    QFETCH(QString, platform);
    Harness h;
    const std::string cli = KV_BIN_DIR "/coursewright-cli";
    // UseMergedBuilder comes first since it also fills builder.windowsTable, which the Windows row
    // looks at next.
    if (!h.UseMergedBuilder() || !fs::exists(cli))
        QSKIP("the merged coursewright and coursewright-cli programs have not been built");
    if (platform == QLatin1String("windows") && !h.builder.windowsTable.merged)
        QSKIP("the merged programs carry no Windows stub");
    // Each side gets its own copy because the dialog's Create writes BrackenloomSettings.dat into
    // the course folder. In a shared folder the second build would find what the first one left.
    for (const char* copy : {"dialog", "cli"})
        fs::copy(KV_SOURCE_DIR "/examples/article-course", h.dir.path() / copy, fs::copy_options::recursive);
    // No filter is chosen for the save dialog in this test, so the extension alone tells the
    // dialog which kind to build. The command line is told through --platform.
    const std::string extension = platform == QLatin1String("windows") ? ".exe" : ".run";
    const std::string fromDialog = h.dir.file("dialog" + extension);
    const std::string fromCli = h.dir.file("cli" + extension);

    h.openDialog.answers = {h.dir.file("dialog/01_getting-started.txt")};
    h.saveDialog.answers = {fromDialog};
    h.Start();
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Parity Course"));
    QTest::keyClicks(h.Line("site name field"), QStringLiteral("Kestravale Gardens"));
    QTest::keyClicks(h.Line("site link field"), QStringLiteral("gardens.example"));
    QTest::keyClicks(h.Line("ad title field"), QStringLiteral("Free seed catalogue"));
    QTest::keyClicks(h.Line("ad link field"), QStringLiteral("https://gardens.example/seeds"));
    // The days field holds "1" at the start, so without clearing it the 3 would make "13" and no
    // longer match --days 3.
    h.Line("days field")->clear();
    QTest::keyClicks(h.Line("days field"), QStringLiteral("3"));
    QTest::keyClicks(h.Line("your name field"), QStringLiteral("Ann Author"));
    h.Click("select file button");
    h.Click("create button");
    QCOMPARE(h.messenger.Texts().size(), std::size_t{1});
    QVERIFY(h.messenger.Texts()[0].starts_with("Package created successfully\n\n" + fromDialog + "\n"));

    QProcess process;
    // The values repeat those typed above one for one. Arguments are passed as a list without a
    // shell, so the spaces in the names need no quoting.
    process.start(QString::fromStdString(cli),
                  {"build", QString::fromStdString(h.dir.file("cli")), "-o", QString::fromStdString(fromCli),
                   "--name", "Parity Course", "--site-name", "Kestravale Gardens", "--site-link",
                   "gardens.example", "--ad-title", "Free seed catalogue", "--ad-link",
                   "https://gardens.example/seeds", "--days", "3", "--your-name", "Ann Author", "--platform",
                   platform});
    QVERIFY(process.waitForFinished(60000));
    // The program's own error output is the failure text, since the exit code alone says little.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const std::string a = ReadFileBytes(fromDialog);
    const std::string b = ReadFileBytes(fromCli);
    // Compared first, because the loop below walks both files with one index and is bounded by the
    // size of a.
    QCOMPARE(a.size(), b.size());
    const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(a.data()), a.size());
    const auto table = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
    QVERIFY(table.has_value());
    const std::size_t data = *table + kMarkerLength;
    // The header is made of 4-byte words starting at data. Word 2, for example, covers the offsets
    // data + 8 to data + 11.
    auto inWord = [&](std::size_t at, std::size_t word) {
        return at >= data + 4 * word && at < data + 4 * word + 4;
    };
    // A Windows package's version is its build time too; its names are
    // the same.
    const auto version = FindVersionBlock(image);
    // False for every offset when no version block was found, so the comparison then allows just
    // the two header words to differ.
    auto inVersion = [&](std::size_t at) {
        return version && at >= version->offset && at < version->offset + version->size;
    };
    // The block as a whole is left out of the byte comparison, so the strings that must agree are
    // compared here one by one.
    if (version) {
        // The block's place was found in the dialog's package and is used for the other file as
        // well, which the equal sizes checked above make possible.
        const std::span<const unsigned char> other(reinterpret_cast<const unsigned char*>(b.data()), b.size());
        const auto readA = ReadVersionBlock(image.subspan(version->offset, version->size));
        const auto readB = ReadVersionBlock(other.subspan(version->offset, version->size));
        QVERIFY(readA && readB);
        for (const char* key : {"ProductName", "CompanyName", "FileDescription"})
            QCOMPARE(readA->String(key), readB->String(key));
        // Two values that merely agree could both be wrong, so they are also tied to the input:
        // the course name becomes ProductName and the author's name becomes CompanyName.
        QCOMPARE(readA->String("ProductName"), std::optional<std::string>("Parity Course"));
        QCOMPARE(readA->String("CompanyName"), std::optional<std::string>("Ann Author"));
    }
    // Stops at the first difference outside the permitted places and reports its offset, since
    // QFAIL returns from the test.
    for (std::size_t at = 0; at < a.size(); ++at) {
        if (a[at] != b[at] && !inWord(at, pkg::kPackageIdWord) && !inWord(at, pkg::kChecksumWord) && !inVersion(at))
            QFAIL(qPrintable(QStringLiteral("the packages differ at byte %1").arg(at)));
    }
}

// The dialog's way to a new edition: saving over the package of the same
// course. Another file, or a package of another course, gets a new package.
void BuilderDialogTest::savingOverAPackageOfTheSameCourseKeepsItsReaders()
{
    // One harness serves four builds. The store, the course folder and the clock carry over
    // between them, while the dialog is made anew in each build.
    Harness h;
    fs::create_directories(h.dir.path() / "out");
    // Runs one full build in a new dialog and returns the package's identity word, or 0 when the
    // file has no package table. The messages are cleared first, so the checks after a call see
    // that build alone.
    const auto build = [&h](const std::string& name, const std::string& package) {
        h.messenger.shown.clear();
        h.openDialog.answers = {h.MakeCourse()};
        h.saveDialog.answers = {package};
        h.Start();
        // From the second build on, the field already holds the name stored by the last Create.
        // Typing without clearing would give "Either WayEither Way", a different course.
        h.Line("course name field")->clear();
        QTest::keyClicks(h.Line("course name field"), QString::fromStdString(name));
        h.Click("select file button");
        h.Click("create button");
        const std::string bytes = ReadFileBytes(package);
        const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        const auto tableAt = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
        return tableAt ? ReadHeaderWord(image.subspan(*tableAt + pkg::kDataOffset, pkg::kDataSize), pkg::kPackageIdWord)
                       : 0u;
    };
    const std::string package = h.dir.file("out/course.run");
    const std::uint32_t first = build("Either Way", package);
    // A new package takes the build time as its identity, cut to 32 bits. That makes it possible
    // to tell a new identity from one carried over.
    QCOMPARE(first, static_cast<std::uint32_t>(h.clock.now));

    // The hour makes the two cases distinguishable. A fresh identity would now be first + 3600, so
    // getting first back means it was read from the package being replaced.
    h.clock.now += 3600;
    QCOMPARE(build("Either Way", package), first);
    // After the folder's settings question, which the second build asks.
    const auto lastTwo = [&h] {
        // Takes the end of the list because the question about the folder's settings comes before
        // it. With fewer than two messages it returns what there is, and the size check below then
        // fails instead of an index.
        const std::vector<std::string> texts = h.messenger.Texts();
        return texts.size() < 2 ? texts : std::vector<std::string>(texts.end() - 2, texts.end());
    };
    const std::vector<std::string> kept = lastTwo();
    QCOMPARE(kept.size(), std::size_t{2});
    QVERIFY2(kept[0].starts_with("Keeps the readers of Either Way built "), kept[0].c_str());
    // The box after Create also names the file, its kind and its parts.
    QVERIFY2(kept[1].starts_with("Package created successfully\n\n" + package + "\n"), kept[1].c_str());

    // Changes one condition at a time: the same course into another file, then another course over
    // the first package. Each must count as new.
    for (const auto& [name, file] : {std::pair<std::string, std::string>{"Either Way", h.dir.file("out/other.run")},
                                     {"Another Way", package}}) {
        h.clock.now += 3600;
        // The clock has moved on by an hour again, so the identities expected are first + 7200 and
        // then first + 10800.
        QCOMPARE(build(name, file), static_cast<std::uint32_t>(h.clock.now));
        QVERIFY2(h.messenger.Texts().back().starts_with("Package created successfully\n\n" + file + "\n"),
                 h.messenger.Texts().back().c_str());
        for (const std::string& text : h.messenger.Texts())
            QVERIFY2(!text.starts_with("Keeps the readers"), text.c_str());
    }
}

// The rows show who decides the kind. An extension typed by the author beats the chosen kind:
// "course.run" under the Windows kind gives a Linux package. The chosen kind decides when there is
// no extension. Without a Windows stub the result is a Linux package even for a name ending in
// .exe.
void BuilderDialogTest::createWritesTheKindChosenInTheSaveDialog_data()
{
    QTest::addColumn<QString>("builderFile"); // "fake", "fake without Windows stub" or "merged"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kind"); // the filter chosen
    QTest::addColumn<bool>("windows");
    QTest::newRow(".exe typed") << "fake" << "course.exe" << 0 << true;
    QTest::newRow("Windows kind chosen") << "fake" << "course" << 1 << true;
    QTest::newRow(".run typed under the Windows kind") << "fake" << "course.run" << 1 << false;
    QTest::newRow("Linux kind chosen") << "fake" << "course.run" << 0 << false;
    QTest::newRow("no Windows stub, .exe typed") << "fake without Windows stub" << "course.exe" << 0 << false;
    QTest::newRow("merged coursewright, Windows kind") << "merged" << "course.exe" << 1 << true;
    QTest::newRow("merged coursewright, Linux kind") << "merged" << "course.run" << 0 << false;
}

void BuilderDialogTest::createWritesTheKindChosenInTheSaveDialog()
{
    QFETCH(QString, builderFile);
    QFETCH(QString, answer);
    QFETCH(int, kind);
    QFETCH(bool, windows);
    Harness h;
    // Replaces the harness's default builder with one that also has a Windows stub. This happens
    // before Start, so the dialog opens on the new file. The row without the stub keeps the
    // default.
    if (builderFile == QLatin1String("fake"))
        h.builder = WriteFakeBuilder(h.dir, "coursewright-both", true);
    // The order matters: UseMergedBuilder fills windowsTable, which the second half then reads.
    if (builderFile == QLatin1String("merged") && (!h.UseMergedBuilder() || !h.builder.windowsTable.merged))
        QSKIP("the merged coursewright program with the Windows stub has not been built");
    const std::string article = h.MakeCourse();
    const std::string package = h.dir.file("out/" + answer.toStdString());
    fs::create_directories(h.dir.path() / "out");
    h.openDialog.answers = {article};
    h.saveDialog.answers = {package};
    // Counted from 0 in the order of the filter string, so 0 is the Linux kind and 1 the Windows
    // kind.
    h.saveDialog.filterChoices = {static_cast<std::size_t>(kind)};
    h.Start();
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Either Way"));
    h.Click("select file button");
    h.Click("create button");

    // Compares the whole list of messages, so an extra warning or question would fail the row too.
    QCOMPARE(h.messenger.Texts(),
             std::vector<std::string>{CreatedText(package, windows ? "Windows package" : "Linux package", 1)});
    QCOMPARE(h.saveDialog.requests.size(), std::size_t{1});
    // No new control: the save dialog's kinds are the choice.
    QCOMPARE(h.saveDialog.requests[0].filter, builderFile == QLatin1String("fake without Windows stub")
                                                  ? std::string("Linux package (*.run)|*.run||")
                                                  : std::string(kSaveFilter));
    const std::string bytes = ReadFileBytes(package);
    const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Judged from the bytes of the file. The name would mislead here, since one row saves a Linux
    // package as "course.exe".
    QCOMPARE(PlatformOfProgram(image), std::optional(windows ? PackagePlatform::Windows : PackagePlatform::Linux));
    const auto brandAt = FindMarkerPair(image, BrandTableMarker(), brand::kMarkerDistance);
    QVERIFY(brandAt.has_value());
    // The course name has to reach the brand table of the stub that was used, whichever platform
    // it is for.
    QCOMPARE(CheckBrandTableImage(image.subspan(*brandAt, brand::kImageSize)).title, std::string("Either Way"));
    const auto tableAt = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
    QVERIFY(tableAt.has_value());
    // The check gets the header and the file size directly and reads the rest through a callback,
    // so it can serve files as well as this image in memory.
    const PackageCheck check = CheckPackage(image.subspan(*tableAt + pkg::kDataOffset, pkg::kDataSize), image.size(),
                                            [image](std::uint64_t offset, std::span<unsigned char> out) {
                                                // The lambda copies the span, not the bytes behind
                                                // it, so bytes has to stay alive until the check
                                                // returns.
                                                std::copy_n(image.data() + offset, out.size(), out.data());
                                                return true;
                                            });
    QVERIFY2(check.Sound(), std::string(check.message).c_str());
}

// Qt has two keys for Enter: Key_Return on the main keyboard and Key_Enter on the keypad. Both
// close the dialog from a single-line field, even a read-only one, as Escape does.
void BuilderDialogTest::closingCommandsSaveNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in the course name") << QStringLiteral("course name field") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in the site link") << QStringLiteral("site link field") << int(Qt::Key_Enter);
    QTest::newRow("Enter in the read-only image name") << QStringLiteral("ad image field") << int(Qt::Key_Return);
    QTest::newRow("Escape in the course name") << QStringLiteral("course name field") << int(Qt::Key_Escape);
}

// Sets up everything a build would need and then closes with a key. If Enter were wired to Create,
// the test would see a save request, stored values or a settings file.
void BuilderDialogTest::closingCommandsSaveNothing()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    Harness h;
    h.openDialog.answers = {h.MakeCourse()};
    auto& dlg = h.Start();
    h.Click("select file button"); // a course is picked: Create would now build
    // Taken after the selection, because picking a file already stores the folder as InitDir. What
    // is compared later is the effect of closing alone.
    const auto storedBefore = h.profile.values;
    QSignalSpy finished(&dlg, &QDialog::finished);

    auto* edit = h.Line(qPrintable(field));
    edit->setFocus();
    // Leaves an unsaved change in the dialog, so that a close which saves would show up in the
    // store.
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Course"));
    // Real keypad keys carry this modifier, so the simulated one has to as well to behave the
    // same.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(edit, Qt::Key(key), modifiers);

    QCOMPARE(finished.count(), 1);
    QVERIFY(!dlg.isVisible());
    // Compares the whole store, so a write under an unexpected key is noticed too.
    QCOMPARE(h.profile.values, storedBefore);
    QVERIFY(!fs::exists(h.dir.file("course/BrackenloomSettings.dat")));
    QVERIFY(h.saveDialog.requests.empty());
    QVERIFY(h.messenger.shown.empty());
}

// The layout is the builder's own setting: it comes from and goes back to
// its store, and the course folder's settings file does not change with it.
void BuilderDialogTest::layoutIsRememberedInTheBuildersOwnStore()
{
    Harness h;
    // Written before Start, since the dialog reads its store while initialising.
    h.profile.WriteProfileString("LU", "PageLayout", "modern");
    fs::create_directories(h.dir.path() / "out");
    h.openDialog.answers = {h.MakeCourse()};
    h.saveDialog.answers = {h.dir.file("out/course.exe")};
    h.Start();
    auto* layout = h.Control<QComboBox>("page layout control");
    // Index 1 is the entry for the stored value "modern". A different order of entries would need
    // another number here.
    QCOMPARE(layout->currentIndex(), 1);
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Layouts"));
    h.Click("select file button");
    h.Click("create button");
    QCOMPARE(h.messenger.Texts().size(), std::size_t{1});
    QVERIFY(h.messenger.Texts().front().starts_with("Package created successfully\n\n"));
    QCOMPARE(h.StoredString("LU", "PageLayout"), std::string("modern"));
    const std::string package = ReadFileBytes(h.dir.file("out/course.exe"));
    // The generator line in the built pages shows that the layout reached the package and was not
    // merely kept in the control.
    QVERIFY(package.find("<meta name=\"generator\" content=\"Coursewright modern\">") != std::string::npos);
    const std::string file = ReadFileBytes(h.dir.file("course/BrackenloomSettings.dat"));
    // Both the value and the key are looked for, so the layout can't slip into the folder's file
    // under another name or with another value.
    QVERIFY(file.find("modern") == std::string::npos);
    QVERIFY(file.find("PageLayout") == std::string::npos);
}

// Values the author can't see still have to come back from Create unchanged, both in the store and
// in the folder's settings file. The keys without a 2 belong to the hidden first advert; the
// visible one uses keys such as AdvertTitle2.
void BuilderDialogTest::hiddenValuesSurviveCreate()
{
    Harness h;
    const std::string image1 = h.dir.Write("images/first.gif", "GIF89a first");
    const struct {
        const char* key;
        const char* value;
    } hidden[] = {
        {"AdvertTitle", "First advert"},
        {"AdvertText", "line one\r\nline two"},
        {"AdvertLinkText", "Click here"},
        {"AdvertLink", "https://first.example/offer"},
        {"AffilSignupPage", "https://affiliates.example/join"},
        {"WebAdvert", "A <b>web</b> advert"},
    };
    for (const auto& value : hidden)
        h.profile.WriteProfileString("LU", value.key, value.value);
    h.profile.WriteProfileString("LU", "AdvertImage", image1);
    // Each flag is stored as the opposite of its default, which is on, off, on. A Create that
    // wrote defaults instead of the loaded values would be caught by all three.
    h.profile.WriteProfileInt("LU", "UseFrontPage", 0);
    h.profile.WriteProfileInt("LU", "AllowExtract", 1);
    h.profile.WriteProfileInt("LU", "ShowDisclaimer", 0);
    fs::create_directories(h.dir.path() / "out");
    h.openDialog.answers = {h.MakeCourse()};
    h.saveDialog.answers = {h.dir.file("out/course.exe")};
    h.Start();
    // The field shows the bare file name, while the store keeps the full path.
    QCOMPARE(h.Line("first ad image field")->text(), QStringLiteral("first.gif"));

    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Hidden Values"));
    h.Click("select file button");
    h.Click("create button");

    // A picture outside the course folder is copied into it, so that the
    // folder's settings can name it the next time.
    const std::string copy1 = h.dir.file("course/first.gif");
    // The order is part of the check: the copy is reported before the package. The kind is Linux
    // despite the .exe name because the default fake builder has no Windows stub.
    QCOMPARE(h.messenger.Texts(),
             (std::vector<std::string>{PictureCopiedMessage(image1, "first.gif"),
                                       CreatedText(h.dir.file("out/course.exe"), "Linux package", 1)}));
    for (const auto& value : hidden)
        QCOMPARE(h.StoredString("LU", value.key), std::string(value.value));
    // The stored path now names the copy in the course folder, not the original outside it.
    QCOMPARE(h.StoredString("LU", "AdvertImage"), copy1);
    QCOMPARE(ReadFileBytes(copy1), std::string("GIF89a first"));
    // The fallback of -1 tells a key that is absent from a stored 0.
    QCOMPARE(h.profile.GetProfileInt("LU", "UseFrontPage", -1), std::int64_t{0});
    QCOMPARE(h.profile.GetProfileInt("LU", "AllowExtract", -1), std::int64_t{1});
    QCOMPARE(h.profile.GetProfileInt("LU", "ShowDisclaimer", -1), std::int64_t{0});

    // The folder's settings file holds them too.
    const std::string file = ReadFileBytes(h.dir.file("course/BrackenloomSettings.dat"));
    BuilderState fromFile;
    // Decoded with the same function the program uses, so the check does not depend on how the
    // bytes are laid out. The text must still contain CR LF afterwards.
    QVERIFY(DecodeSettingsFile({reinterpret_cast<const unsigned char*>(file.data()), file.size()}, fromFile));
    QCOMPARE(fromFile.AdvertText, std::string("line one\r\nline two"));
    QCOMPARE(fromFile.AffilSignupPage, std::string("https://affiliates.example/join"));
    QCOMPARE(fromFile.AllowExtract, 1);
}

void BuilderDialogTest::adImageShowsFileNameStoreKeepsPath()
{
    Harness h;
    const std::string banner = h.dir.Write("images/banner.gif", "GIF89a banner");
    fs::create_directories(h.dir.path() / "out");
    // In the order of the clicks below: Browse takes the picture first, then Select File takes the
    // course.
    h.openDialog.answers = {banner, h.MakeCourse()};
    h.saveDialog.answers = {h.dir.file("out/course.exe")};
    auto& dlg = h.Start();

    // Browse comes before a course is chosen, so there is no folder yet to compare the picture
    // with and no question is asked. settingsThatStayTrue covers the other order.
    h.Click("browse button");
    QCOMPARE(h.Line("ad image field")->text(), QStringLiteral("banner.gif"));
    // The state holds the full path although the field shows the name alone. Code that needs the
    // file must use the state and not the field's text.
    QCOMPARE(dlg.State().AdvertImagePath2, banner);
    QCOMPARE(h.openDialog.requests[0].title, std::string("Select Ad Image"));
    QCOMPARE(h.openDialog.requests[0].filter, std::string("Image Files (*.jpg, *.jpeg, *.gif, *.png, *.svg, *.webp)|"
                                                          "*.jpg;*.jpeg;*.gif;*.png;*.svg;*.webp||"));

    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Advert Course"));
    h.Click("select file button");
    h.Click("create button");
    // Chosen before the course folder was known, the picture is copied at
    // Create and the author told.
    QCOMPARE(h.messenger.Texts(),
             (std::vector<std::string>{PictureCopiedMessage(banner, "banner.gif"),
                                       CreatedText(h.dir.file("out/course.exe"), "Linux package", 1)}));
    // After Create the store names the copy, so a later session no longer depends on the original
    // picture.
    QCOMPARE(h.StoredString("LU", "AdvertImage2"), h.dir.file("course/banner.gif"));
}

// A course of three articles for the parts list.
std::string MakeThreeParts(const TempDir& dir)
{
    // The names cover different styles. "02_feeding.txt" is listed as "Feeding", from its name and
    // not from its first line "Feeding the Starter". "03 Baking Day.htm" keeps its number and is
    // listed as "3 03 Baking Day". The path returned has no trailing slash.
    dir.Write("sourdough/01_getting_started.md", "# Getting Started\n\nFlour and water.\n");
    dir.Write("sourdough/02_feeding.txt", "Feeding the Starter\r\n\r\nTwice a day.\r\n");
    dir.Write("sourdough/03 Baking Day.htm", "<html><body>Bake.</body></html>");
    return dir.file("sourdough");
}

void SaveScreenshot(QWidget& widget, const char* name)
{
    QDir().mkpath(QStringLiteral(KV_ARTEFACTS_DIR));
    const QString path = QStringLiteral(KV_ARTEFACTS_DIR "/%1").arg(QLatin1String(name));
    // On failure QVERIFY marks the test as failed but returns from this helper alone, so the
    // caller goes on.
    QVERIFY(widget.grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// Select Folder takes the folder itself; the parts list under the folder
// line names the parts with their release days and follows the days field;
// Browse then opens in the course folder.
void BuilderDialogTest::selectFolderShowsThePartsAndTheirDays()
{
    Harness h;
    const std::string folder = MakeThreeParts(h.dir);
    h.openDialog.answers = {folder};
    auto& dlg = h.Start();
    auto* parts = h.Control<QListWidget>("parts list");
    // An empty list would look broken before a course is chosen, so a single hint line stands in
    // it. A count of 1 here doesn't mean one part.
    QCOMPARE(parts->count(), 1); // the hint before a course is chosen
    QVERIFY(parts->geometry().top() > h.Control<QLabel>("file name line")->geometry().bottom());
    QVERIFY(parts->geometry().bottom() < h.Line("course name field")->geometry().top());
    QVERIFY(h.Control<ImageButton>("select folder button")->geometry().left() >
            h.Control<ImageButton>("select file button")->geometry().right());

    h.Click("select folder button");
    QCOMPARE(h.openDialog.requests.size(), std::size_t{1});
    // The same scripted dialog serves files and folders; this flag in the request tells which one
    // was asked for.
    QVERIFY(h.openDialog.requests[0].folder);
    // The folder is turned into the path of its first file, so the state has the same form as
    // after Select File.
    QCOMPARE(dlg.State().SourcePath, folder + "/01_getting_started.md");
    QCOMPARE(h.Control<QLabel>("file name line")->text(), QString::fromStdString(folder + "/*.*"));
    // Reads the list afresh at each call, so the same lambda serves before and after the days
    // change.
    auto items = [&] {
        QStringList lines;
        for (int i = 0; i < parts->count(); ++i)
            lines << parts->item(i)->text();
        return lines;
    };
    // The day is the part's position, counted from 0, times the days between parts. With the
    // default of 1 that gives 0, 1 and 2.
    QCOMPARE(items(), (QStringList{"1 Getting Started (day 0)", "2 Feeding (day 1)",
                                   "3 03 Baking Day (day 2)"}));
    h.Line("days field")->clear();
    QTest::keyClicks(h.Line("days field"), QStringLiteral("3"));
    // With 3 days between parts the same rule gives 0, 3 and 6. The list follows the typing
    // itself; no button has been pressed since.
    QCOMPARE(items(), (QStringList{"1 Getting Started (day 0)", "2 Feeding (day 3)",
                                   "3 03 Baking Day (day 6)"}));
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Sourdough at Home"));
    // Lets pending paint events run before the picture is taken.
    QTest::qWait(50);
    SaveScreenshot(dlg, "builder-parts-list.png");

    h.Click("browse button"); // cancelled: no answer left
    // The picture's dialog starts in the course folder while no picture is set, which is where a
    // picture can be used without being copied.
    QCOMPARE(h.openDialog.requests.back().initialFolder, folder);
}

// After Create: a box names the file, its kind and its parts, with Open
// folder; the dialog stays open, and a second Create builds again.
void BuilderDialogTest::createdBoxNamesThePackageAndTheDialogStaysOpen()
{
    Harness h;
    const std::string folder = MakeThreeParts(h.dir);
    const std::string first = h.dir.file("Sourdough at Home.run");
    const std::string second = h.dir.file("again.run");
    h.openDialog.answers = {folder};
    h.saveDialog.answers = {first, second};
    std::vector<std::string> boxes;
    // Set before Start, which passes it to the dialog. It records the text and then shows the real
    // box, so wording and window are checked in one run.
    h.showCreated = [&](const std::string& text, const std::string& shownFolder) {
        boxes.push_back(text);
        // folder() ends in a slash and the dialog passes the folder without one, hence the last
        // character is cut off. A failing QCOMPARE leaves the lambda, not the test.
        QCOMPARE(shownFolder, h.dir.folder().substr(0, h.dir.folder().size() - 1));
        // The real box, as the program shows it, looked at and closed.
        QTimer::singleShot(300, [&] {
            // Goes through the top-level windows and picks the visible message box, since
            // ShowCreatedBox does not hand its box out.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box == nullptr || !box->isVisible())
                    continue;
                auto* open = box->findChild<QPushButton*>(QStringLiteral("openFolderButton"));
                QVERIFY(open != nullptr);
                QCOMPARE(open->text(), QStringLiteral("Open folder"));
                // One picture is enough; the second Create shows the same kind of box.
                if (boxes.size() == 1)
                    SaveScreenshot(*box, "builder-created-box.png");
                // Closes the box so that ShowCreatedBox, and the click on Create behind it, can
                // return.
                box->accept();
            }
        });
        // Comes after the timer has been set, so the closing code is already waiting when the box
        // appears.
        ShowCreatedBox(h.dialog.get(), text, shownFolder);
    };
    auto& dlg = h.Start();
    QSignalSpy finished(&dlg, &QDialog::finished);
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Sourdough at Home"));
    h.Click("select folder button");
    h.Click("create button");

    QCOMPARE(boxes, std::vector<std::string>{CreatedText(first, "Linux package", 3)});
    // The save dialog suggests the course name as the file name and starts in the folder that
    // contains the course folder, so the package is not offered a place among the parts.
    QCOMPARE(h.saveDialog.requests[0].presetName, std::string("Sourdough at Home"));
    QCOMPARE(h.saveDialog.requests[0].startFolder, h.dir.folder().substr(0, h.dir.folder().size() - 1));
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.isVisible());
    QVERIFY(h.messenger.shown.empty());

    // Nothing is typed or selected again. The second build works from what the dialog still holds.
    h.Click("create button");
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(boxes[1], CreatedText(second, "Linux package", 3));
    QVERIFY(fs::exists(first));
    QVERIFY(fs::exists(second));
    QCOMPARE(finished.count(), 0);
}

// The dialog's traps of the settings: a picture outside the course folder is
// asked about and copied, so the next day's Create takes it; messages call
// the one advert by the dialog's words.
void BuilderDialogTest::settingsThatStayTrue_data()
{
    QTest::addColumn<QString>("trap");
    QTest::newRow("outside picture taken: copied, and the next day builds") << QStringLiteral("copy");
    QTest::newRow("outside picture declined: no picture") << QStringLiteral("decline");
    QTest::newRow("link message names the advert as the dialog does") << QStringLiteral("link");
    QTest::newRow("missing stored picture does not exist") << QStringLiteral("missing");
}

// One body serves four rows. Each branch returns once its own point is checked, and the "copy" row
// alone goes on to a second dialog.
void BuilderDialogTest::settingsThatStayTrue()
{
    QFETCH(QString, trap);
    Harness h;
    const std::string banner = h.dir.Write("images/banner.gif", "GIF89a banner");
    const std::string article = h.MakeCourse();
    fs::create_directories(h.dir.path() / "out");
    if (trap == "missing") {
        BuilderState saved;
        // Starts from the defaults an empty store gives, so the file written below holds a
        // complete set of settings and not just the values named here.
        LoadSettingsFromProfile(saved, h.profile);
        saved.ProductName = "Stored";
        // Lies inside the course folder, so there is nothing to copy, but no such file is written.
        saved.AdvertImagePath2 = h.dir.file("course/gone.gif");
        saved.SourcePath = article;
        h.dir.Write("course/BrackenloomSettings.dat", EncodeSettingsFile(saved));
        h.messenger.answers = {true};
    }
    // The course comes first and the picture second, so the folder is known by the time Browse
    // runs.
    h.openDialog.answers = {article, banner};
    h.saveDialog.answers = {h.dir.file("out/course.run")};
    auto& dlg = h.Start();
    // In the "missing" row the name comes from the folder's settings file instead.
    if (trap != "missing")
        QTest::keyClicks(h.Line("course name field"), QStringLiteral("Stay True"));
    h.Click("select file button");
    if (trap == "missing") {
        h.Click("create button");
        QCOMPARE(h.messenger.Errors(),
                 std::vector<std::string>{"Ad image file:\n" + h.dir.file("course/gone.gif") +
                                          "\ndoes not exist.\n\nPlease use the Browse button to select a new "
                                          "image\nor to cancel the use of an image"});
        return;
    }
    if (trap == "link") {
        // Typed into the second advert's field. The message must say "Your Ad link", as the label
        // does, without a number the author has not seen.
        QTest::keyClicks(h.Line("ad link field"), QStringLiteral("<b>x</b>"));
        h.Click("create button");
        QCOMPARE(h.messenger.Errors(), std::vector<std::string>{"Your Ad link should not include HTML tags"});
        return;
    }
    // Set here because the question comes from Browse: with the course folder known, an outside
    // picture is asked about at once and not left until Create.
    h.messenger.answers = {trap == "copy"};
    h.Click("browse button");
    QCOMPARE(h.messenger.Texts(), std::vector<std::string>{ReplaceAll(kCopyPictureQuestion, "%s", banner)});
    if (trap == "decline") {
        // Declining leaves no picture at all; the outside path must not stay behind in the state.
        QCOMPARE(dlg.State().AdvertImagePath2, std::string());
        QCOMPARE(h.Line("ad image field")->text(), QString());
        return;
    }
    h.Click("create button");
    const std::string copy = h.dir.file("course/banner.gif");
    QVERIFY(h.messenger.Texts().back().starts_with("Package created successfully\n\n"));
    QCOMPARE(ReadFileBytes(copy), std::string("GIF89a banner"));

    // The next day: a new dialog, the folder's settings loaded.
    Harness next;
    // This harness has its own empty store, so whatever the new dialog knows about the course
    // comes from the settings file in the folder. That folder belongs to h, which stays alive to
    // the end of the test.
    next.openDialog.answers = {article};
    next.saveDialog.answers = {h.dir.file("out/again.run")};
    next.messenger.answers = {true};
    auto& again = next.Start();
    next.Click("select file button");
    // The settings name the copy, which lies in the course folder, so this time there is nothing
    // to ask or copy.
    QCOMPARE(again.State().AdvertImagePath2, copy);
    next.Click("create button");
    // No name was typed in this dialog. Create succeeds because the name came from the folder's
    // settings.
    QCOMPARE(next.messenger.Errors(), std::vector<std::string>{});
    QVERIFY(fs::exists(h.dir.file("out/again.run")));
}

void BuilderDialogTest::selectFileRemembersFolderAndOffersSettings()
{
    Harness h;
    const std::string article = h.MakeCourse();
    BuilderState saved;
    saved.ProductName = "Saved Course";
    saved.AdvertTitle2 = "Saved advert";
    saved.DaysApart = "3";
    // No file exists at this path. Loading the settings shows it all the same; a picture that does
    // not exist is reported at Create.
    saved.AdvertImagePath2 = "/somewhere/else/pic.jpg";
    h.dir.Write("course/BrackenloomSettings.dat", EncodeSettingsFile(saved));
    h.profile.WriteProfileString("Brander", "InitDir", h.dir.folder() + "start");
    // Four requests in a row: Select File cancelled, Select File with the article, Browse with a
    // new picture, Browse cancelled.
    h.openDialog.answers = {std::nullopt, article, h.dir.file("images/new.jpg"), std::nullopt};
    h.messenger.answers = {true};
    h.Start();

    // Cancel changes nothing.
    h.Click("select file button");
    QCOMPARE(h.openDialog.requests[0].title, std::string("Select any one of the package files"));
    QCOMPARE(h.openDialog.requests[0].filter, std::string("All Files (*.*)|*.*||"));
    // The first dialog starts in the folder remembered from the last session.
    QCOMPARE(h.openDialog.requests[0].initialFolder, h.dir.folder() + "start");
    QCOMPARE(h.Control<QLabel>("file name line")->text(), QString());
    QCOMPARE(h.StoredString("Brander", "InitDir"), h.dir.folder() + "start");

    // A pick remembers the folder and offers the folder's settings.
    h.Click("select file button");
    // The folder is stored without a trailing slash and replaces "start" as soon as a file is
    // picked, long before Create.
    QCOMPARE(h.StoredString("Brander", "InitDir"), h.dir.folder() + "course");
    QCOMPARE(h.messenger.shown.size(), std::size_t{1});
    QCOMPARE(h.messenger.shown[0].kind, ShownMessage::Kind::Question);
    // The answer Yes puts the file's values into the controls at once.
    QCOMPARE(h.Line("course name field")->text(), QStringLiteral("Saved Course"));
    QCOMPARE(h.Line("ad title field")->text(), QStringLiteral("Saved advert"));
    QCOMPARE(h.Line("days field")->text(), QStringLiteral("3"));
    QCOMPARE(h.Line("ad image field")->text(), QStringLiteral("pic.jpg"));

    // Browse offers the current image, then Cancel removes it.
    h.Click("browse button");
    h.Click("browse button");
    // Requests 0 and 1 were the two selections, so 2 and 3 are the two Browse clicks. The title
    // mentions Cancel because a picture is set; without one it is just "Select Ad Image".
    QCOMPARE(h.openDialog.requests[2].title, std::string("Select Ad Image (click Cancel for no image)"));
    // The dialog opens on the picture in use, with its path split into folder and file name.
    QCOMPARE(h.openDialog.requests[2].initialFileName, std::string("pic.jpg"));
    QCOMPARE(h.openDialog.requests[2].initialFolder, std::string("/somewhere/else"));
    QCOMPARE(h.openDialog.requests[3].initialFileName, std::string("new.jpg"));
    // Cancel means something different here than in Select File: it removes the picture, as the
    // title announced.
    QCOMPARE(h.Line("ad image field")->text(), QString());
    QCOMPARE(h.dialog->State().AdvertImagePath2, std::string());
}

void BuilderDialogTest::failedWriteClosesDialog()
{
    Harness h;
    h.openDialog.answers = {h.MakeCourse()};
    // The folder "missing" is not created, so opening the package for writing fails.
    const std::string target = h.dir.file("missing/ecourse.exe");
    h.saveDialog.answers = {target};
    auto& dlg = h.Start();
    QSignalSpy finished(&dlg, &QDialog::finished);
    QTest::keyClicks(h.Line("course name field"), QStringLiteral("Course"));
    h.Click("select file button");
    h.Click("create button");

    QCOMPARE(h.messenger.Errors(), std::vector<std::string>{"Failed to write file " + target});
    // A failed write ends the dialog, while a refused Create and a successful one both leave it
    // open.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dlg.isVisible());
    QVERIFY(h.Stored("LU", "ProductName")); // saved before the build
}

// Each row breaks exactly one condition and leaves the other two in order, so the message can be
// traced to that condition.
void BuilderDialogTest::startUpFailures_data()
{
    QTest::addColumn<bool>("brandOk");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<bool>("builderFileExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("brand table altered") << false << true << true
                                         << QStringLiteral("Branding check failure (software corrupted)");
    QTest::newRow("builder not merged") << true << false << true
                                        << QStringLiteral("Loader has not been merged with stub");
    QTest::newRow("builder file gone") << true << true << false << QStringLiteral("Unable to read file: ");
}

void BuilderDialogTest::startUpFailures()
{
    QFETCH(bool, brandOk);
    QFETCH(bool, merged);
    QFETCH(bool, builderFileExists);
    QFETCH(QString, message);
    Harness h;
    h.brandOk = brandOk;
    h.builder.table.merged = merged;
    // The file is removed while the table in memory still says merged, so start-up gets as far as
    // reading the file and fails there.
    if (!builderFileExists)
        fs::remove(h.builder.path);
    auto& dlg = h.Open();
    // InitDialog is called directly because Start treats a false result as fatal.
    QVERIFY(!dlg.InitDialog());
    // One message for one cause: start-up stops at the first check that fails.
    QCOMPARE(h.messenger.shown.size(), std::size_t{1});
    QCOMPARE(h.messenger.shown[0].kind, ShownMessage::Kind::Error);
    // Compares the beginning alone, because the message about an unreadable file goes on after the
    // colon.
    QVERIFY2(QString::fromStdString(h.messenger.shown[0].text).startsWith(message),
             h.messenger.shown[0].text.c_str());
}

void BuilderDialogTest::daysFieldTakesDigitsOnly()
{
    Harness h;
    h.Start();
    auto* days = h.Line("days field");
    days->clear();
    // A refused key is dropped without ending the input, so the digits after it still arrive:
    // "1a2-3 " leaves "123".
    QTest::keyClicks(days, QStringLiteral("1a2-3 "));
    QCOMPARE(days->text(), QStringLiteral("123"));
}

// The stored values include ones the field would not accept from the keyboard. Filtering must work
// on what is being added, because the text already there may itself be unacceptable.
void BuilderDialogTest::daysFieldRefusesOtherCharactersWhateverWasLoaded_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("digits") << QStringLiteral("7");
    QTest::newRow("empty") << QString();
    QTest::newRow("a letter after the digits") << QStringLiteral("12a");
    QTest::newRow("letters only") << QStringLiteral("abc");
    QTest::newRow("negative") << QStringLiteral("-3");
}

// A stored value is shown as it is, but nothing other than digits can be
// added to it, however it is put in.
void BuilderDialogTest::daysFieldRefusesOtherCharactersWhateverWasLoaded()
{
    QFETCH(QString, stored);
    Harness h;
    // The store is filled directly, which is how a value other than digits can get into the field
    // at all.
    h.profile.WriteProfileString("LU", "DaysApart", stored.toStdString());
    h.Start();
    auto* days = h.Line("days field");
    QCOMPARE(days->text(), stored);
    days->setFocus();

    QTest::keyClick(days, Qt::Key_End);
    QTest::keyClicks(days, QStringLiteral("a-b 1"));
    // Of the keys a, -, b, space and 1, the last alone is taken. For a stored "12a" the text is
    // now "12a1".
    QCOMPARE(days->text(), stored + QLatin1Char('1'));
    QTest::keyClick(days, Qt::Key_Home);
    QTest::keyClicks(days, QStringLiteral("-2"));
    // The same at the front, where the minus sign is refused and the 2 is taken: "12a1" becomes
    // "212a1".
    QCOMPARE(days->text(), QLatin1Char('2') + stored + QLatin1Char('1'));

    // A paste is taken or refused as a whole. "4x" adds nothing, not even its 4.
    QApplication::clipboard()->setText(QStringLiteral("4x"));
    days->paste();
    QCOMPARE(days->text(), QLatin1Char('2') + stored + QLatin1Char('1'));
    QApplication::clipboard()->setText(QStringLiteral("45"));
    days->paste();
    // The cursor still stands behind the 2 typed at the front, so 45 lands there: "212a1" becomes
    // "24512a1".
    QCOMPARE(days->text(), QStringLiteral("245") + stored + QLatin1Char('1'));

    // Typed over the whole text, "abc" leaves it as it was.
    const QString before = days->text();
    // A key typed over a selection would normally delete it first. When the key is refused, the
    // deletion must not happen either.
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("abc"));
    QCOMPARE(days->text(), before);

    // What the author removes does not come back.
    days->setText(QString());
    QTest::keyClicks(days, stored);
    // With the old text gone, the stored characters are judged like others: typing "12a" gives
    // "12", "abc" gives nothing and "-3" gives "3".
    QCOMPARE(days->text(), QString(stored).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
}

// Tab visits the visible controls top to bottom, left to right, then what
// the dialog adds to them (the page layout, Select Folder, the parts list), and then comes
// round to the first again.
void BuilderDialogTest::tabGoesDownTheRows()
{
    Harness h;
    h.Start();
    // The first control stands at the end again, which checks that the round closes.
    const char* const order[] = {
        "select file button", "course name field", "site name field", "site link field",
        "ad title field",     "ad image field",    "browse button",   "ad text field",
        "ad link text field", "ad link field",     "days field",      "your name field",
        "create button",      "page layout control", "select folder button", "parts list",
        "select file button",
    };
    h.Control<QWidget>(order[0])->setFocus();
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Sent to whichever widget has the focus, as a real key would be. The ad text field has to
        // pass Tab on as well, instead of inserting a tab character.
        QTest::keyClick(h.dialog->focusWidget(), Qt::Key_Tab);
        QVERIFY2(h.dialog->focusWidget() == h.Control<QWidget>(order[i]), order[i]);
    }
}

void BuilderDialogTest::tabAndSpaceAfterTheDaysDoNotCreate()
{
    Harness h;
    auto& dlg = h.Start();
    auto* days = h.Line("days field");
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Tab);
    // Space presses a focused button. Had Tab gone to Create, this would start it and give the
    // message that no file is selected.
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Space);
    QVERIFY(h.messenger.shown.empty());
    QVERIFY(dlg.isVisible());
    // The space arriving in the name field shows where the focus was.
    QCOMPARE(h.Line("your name field")->text(), QStringLiteral(" "));
}

// The whole dialog lies on the screen, and Tab brings every control into
// view; where the screen has room, no scroll bar and nothing of the look
// changes. Also run at a scale factor of 2 on a 1366 x 768 screen.
void BuilderDialogTest::fitsTheScreenItOpensOn()
{
    Harness h;
    auto& dlg = h.Start();
    // The available area leaves out what panels take, and frameGeometry includes the window's
    // frame, so title bar and borders have to fit as well.
    const QRect screen = dlg.screen()->availableGeometry();
    QVERIFY2(screen.contains(dlg.frameGeometry()),
             qPrintable(QStringLiteral("%1 x %2 at %3, %4 on a screen of %5 x %6")
                            .arg(dlg.frameGeometry().width())
                            .arg(dlg.frameGeometry().height())
                            .arg(dlg.frameGeometry().x())
                            .arg(dlg.frameGeometry().y())
                            .arg(screen.width())
                            .arg(screen.height())));

    auto* scroll = dlg.findChild<QScrollArea*>();
    QVERIFY(scroll && scroll->widget());
    // The size the page has on its own, which decides whether the screen is large enough to show
    // it whole.
    const QSize page = scroll->widget()->size();
    // Which branch runs depends on the screen the test gets. With room, the dialog is exactly as
    // large as its page; otherwise at least one scroll bar must be there.
    if (page.width() <= screen.width() && page.height() <= screen.height()) {
        QCOMPARE(dlg.size(), page);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    } else {
        QVERIFY(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());
    }

    auto* first = h.Control<QWidget>("select file button");
    first->setFocus();
    QWidget* focused = first;
    // The body runs before the condition is tested, so the first control is checked too. The loop
    // ends when Tab comes back to it.
    do {
        // The visible region is cut off by the scroll area, so a control that is half out of view
        // gives a smaller rectangle than its own.
        const QRect seen = focused->visibleRegion().boundingRect();
        QVERIFY2(seen == focused->rect(), qPrintable(QStringLiteral("%1: only %2 x %3 of %4 x %5 in view")
                                                         .arg(focused->objectName())
                                                         .arg(seen.width())
                                                         .arg(seen.height())
                                                         .arg(focused->width())
                                                         .arg(focused->height())));
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = dlg.focusWidget();
    } while (focused != first);
}

void BuilderDialogTest::imageButtonsAreNamedAndExplained()
{
    Harness h;
    h.Start();
    const struct {
        const char* button;
        const char* name;
        const char* tip;
    } buttons[] = {
        {"select file button", "Select File", "Pick any one file of the course folder"},
        {"browse button", "Browse", "Pick the advert's image"},
        {"create button", "Create", "Build the package"},
    };
    for (const auto& row : buttons) {
        auto* button = h.Control<ImageButton>(row.button);
        // The interface through which a screen reader sees the button. The name has to be given
        // there, since the button's face is a picture.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY2(accessible, row.button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromLatin1(row.name));
        QCOMPARE(button->toolTip(), QString::fromLatin1(row.tip));

        // The tip shows when the pointer rests on the button.
        const QPoint at = button->rect().center();
        // Sent directly, so the test does not depend on the pointer resting for the tip's delay.
        // The event carries the position both in the button and on the screen.
        QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &help);
        // Polls until the text matches or the time runs out, since the tip need not be up at once.
        QTRY_COMPARE(QToolTip::text(), QString::fromLatin1(row.tip));
        // Clears the tip so that the next row starts without the text of this one.
        QToolTip::hideText();
    }
}

void BuilderDialogTest::adTextEnterInsertsLine()
{
    Harness h;
    auto& dlg = h.Start();
    auto* text = h.Control<QPlainTextEdit>("ad text field");
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("one"));
    // In a single-line field this key closes the dialog; here it must reach the text as a line
    // break.
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("two"));
    // F1 must neither change the text nor close the dialog, as the next two checks confirm.
    QTest::keyClick(text, Qt::Key_F1);
    QCOMPARE(text->toPlainText(), QStringLiteral("one\ntwo"));
    QVERIFY(dlg.isVisible());
    // With true the values go from the controls into the state. Without the call State() would not
    // yet have to contain what was typed.
    dlg.UpdateData(true);
    QCOMPARE(dlg.State().AdvertText2, std::string("one\ntwo"));
}

// The kinds are 0 for an error, 1 for information and 2 for a question. Errors and information
// give no answer, so their result is false.
void BuilderDialogTest::messengerBoxes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("result");
    QTest::newRow("error") << 0 << int(QMessageBox::Critical) << int(QMessageBox::Ok) << false;
    QTest::newRow("information") << 1 << int(QMessageBox::Information) << int(QMessageBox::Ok) << false;
    QTest::newRow("question, Yes") << 2 << int(QMessageBox::Question) << int(QMessageBox::Yes) << true;
    QTest::newRow("question, No") << 2 << int(QMessageBox::Question) << int(QMessageBox::No) << false;
}

void BuilderDialogTest::messengerBoxes()
{
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(int, button);
    QFETCH(bool, result);
    QtMessenger messenger("Coursewright");
    // Starts as an icon that no row expects. If no box is answered, the comparison below fails
    // instead of passing on a leftover value.
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QString title;
    QString text;
    // Has to come before the messenger is called, since that call does not return until the box is
    // closed.
    AnswerNextBox(QMessageBox::StandardButton(button), &shownIcon, &title, &text);
    bool answer = false;
    if (kind == 0)
        messenger.ShowError("Line one\nline two");
    else if (kind == 1)
        messenger.ShowInformation("Line one\nline two");
    else
        answer = messenger.AskYesNo("Line one\nline two", true);
    QCOMPARE(int(shownIcon), icon);
    QCOMPARE(title, QStringLiteral("Coursewright"));
    QCOMPARE(text, QStringLiteral("Line one\nline two"));
    QCOMPARE(answer, result);
}

void BuilderDialogTest::enterOnFocusedButtonClicksIt()
{
    Harness h;
    auto& dlg = h.Start();
    auto* browse = h.Control<ImageButton>("browse button");
    browse->setFocus();
    // The same key closes the dialog from a single-line field. On a button it must press that
    // button and nothing else.
    QTest::keyClick(browse, Qt::Key_Return);
    // No answer was scripted, so the request counts as cancelled; that it was made at all is what
    // matters.
    QCOMPARE(h.openDialog.requests.size(), std::size_t{1});
    QCOMPARE(h.openDialog.requests[0].title, std::string("Select Ad Image"));
    QVERIFY(dlg.isVisible());
}

// An extension is added when the typed name has none, and the chosen kind decides which. A typed
// one is kept, even ".bin" or a ".run" under the Windows kind.
void BuilderDialogTest::saveDialogAddsExtensionAndAsksBeforeOverwriting_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind"); // the filter the author picks, counted from 0
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("overwriteAnswer");
    QTest::addColumn<QString>("expected"); // "" for cancelled
    QTest::newRow("no extension gets .run") << "mypackage" << 0 << false << 0 << "mypackage.run";
    QTest::newRow("Windows kind, no extension gets .exe") << "mypackage" << 1 << false << 0 << "mypackage.exe";
    QTest::newRow("own extension kept") << "mypackage.bin" << 0 << false << 0 << "mypackage.bin";
    QTest::newRow("Windows kind, typed .run kept") << "mypackage.run" << 1 << false << 0 << "mypackage.run";
    QTest::newRow("existing file, Yes") << "old.run" << 0 << true << int(QMessageBox::Yes) << "old.run";
    QTest::newRow("existing file, No, then Cancel") << "old.run" << 0 << true << int(QMessageBox::No) << "";
}

void BuilderDialogTest::saveDialogAddsExtensionAndAsksBeforeOverwriting()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(bool, exists);
    QFETCH(int, overwriteAnswer);
    QFETCH(QString, expected);
    TempDir dir;
    if (exists)
        dir.Write(typed.toStdString(), "earlier package");
    const QString folder = QString::fromStdString(dir.path().string());

    QString title, filter, preset, shownFolder;
    ModalScript script;
    // The shown values are read into locals and compared after the dialog has closed, because a
    // failing check inside the step would leave the dialog open.
    script.Then<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filter = dialog->nameFilters().join(QStringLiteral(";;"));
        shownFolder = dialog->directory().absolutePath();
        preset = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        // The author picks the kind in the box of file types, by key.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!types)
            qFatal("save dialog without its box of file types");
        // The box starts at entry 0, so pressing Down as many times as kind says ends on that
        // entry.
        for (int i = 0; i < kind; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        TypeFileNameAndAccept(dialog, typed);
    });
    // The step is queued just for rows with an existing file. If the question does not come, the
    // step is left over and Finished is false.
    if (exists) {
        script.Then<QMessageBox>([&](QMessageBox* box) {
            box->button(QMessageBox::StandardButton(overwriteAnswer))->click();
            if (overwriteAnswer == QMessageBox::No)
                script.AllowSameWindowAgain();
        });
        // No returns to the save dialog, which is still open, so another step is needed to cancel
        // it.
        if (overwriteAnswer == QMessageBox::No)
            script.Then<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    }
    // The script must already be running, as AskSaveFile does not return before the windows have
    // been dealt with.
    script.Start();

    QtSaveFileDialog saveDialog;
    SaveFileRequest request;
    request.title = "Select where to save new package";
    request.presetName = kSavePresetName;
    request.defaultExtension = kSaveDefaultExtension;
    request.filter = kSaveFilter;
    request.startFolder = folder.toStdString();
    const auto chosen = saveDialog.AskSaveFile(request);

    QVERIFY(script.Finished());
    QCOMPARE(title, QStringLiteral("Select where to save new package"));
    // The request's filter uses bars with a double bar at the end; Qt wants a list of names with
    // their patterns in brackets. Each kind becomes one entry, in the same order.
    QCOMPARE(filter, QStringLiteral("Linux package (*.run);;Windows package (*.exe)"));
    QCOMPARE(preset, QStringLiteral("ecourse"));
    QCOMPARE(shownFolder, folder);
    if (expected.isEmpty()) {
        QVERIFY(!chosen.has_value());
    } else {
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(chosen->path), folder + QLatin1Char('/') + expected);
        // Reported from 0 in the order of the request's filter, so the caller can map it back to a
        // kind.
        QCOMPARE(chosen->filterIndex, static_cast<std::size_t>(kind));
    }
    // The dialog just chooses a name. Even after Yes the old file has to be untouched; replacing
    // it is the caller's work.
    if (exists)
        QCOMPARE(ReadFileBytes(dir.file(typed.toStdString())), std::string("earlier package"));
}

void BuilderDialogTest::openDialogShowsRequest()
{
    TempDir dir;
    // The extension is in capitals while the filter below names *.jpg. The file has to be returned
    // as it is spelt on disk.
    const std::string picked = dir.Write("pictures/Photo.JPG", "jpeg");
    dir.Write("pictures/notes.txt", "text");
    const QString folder = QString::fromStdString((dir.path() / "pictures").string());

    QString title, filter, shownFolder;
    ModalScript script;
    script.Then<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filter = dialog->nameFilters().join(QStringLiteral(";;"));
        shownFolder = dialog->directory().absolutePath();
        TypeFileNameAndAccept(dialog, QStringLiteral("Photo.JPG"));
    });
    script.Start();

    QtOpenFileDialog openDialog;
    // The values follow the order of the request's members: title, filter, start folder and the
    // file name to offer.
    const auto chosen = openDialog.AskOpenFile(
        {"Select Ad Image", "Image Files (*.jpg, *.gif)|*.jpg;*.gif||", folder.toStdString(), "Photo.JPG"});
    QVERIFY(script.Finished());
    QCOMPARE(title, QStringLiteral("Select Ad Image"));
    // The commas between the patterns become spaces, the form Qt expects inside the brackets.
    QCOMPARE(filter, QStringLiteral("Image Files (*.jpg *.gif)"));
    QCOMPARE(shownFolder, folder);
    QCOMPARE(chosen.value_or(""), picked);
}

void BuilderDialogTest::nativeStoreKeepsValuesInConfigFolder()
{
    // Set by ProgramMain to a temporary folder. The check keeps the test from going on without it
    // and writing to the user's settings.
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    QVERIFY(!config.isEmpty());
    {
        // The inner block ends this store before the file is looked for, so the values read below
        // come from disk through a second store.
        QtProfileStore store("Kestravale", "Coursewright");
        QVERIFY(store.WriteProfileString("LU", "AdvertImage2", "/courses/images/banner.gif"));
        QVERIFY(store.WriteProfileInt("LU", "UseFrontPage", 1));
        QVERIFY(store.WriteProfileString("Brander", "InitDir", "/courses/one"));
    }
    QVERIFY(QFile::exists(config + QStringLiteral("/Kestravale/Coursewright.conf")));
    QtProfileStore store("Kestravale", "Coursewright");
    QCOMPARE(store.GetProfileString("LU", "AdvertImage2", ""), std::string("/courses/images/banner.gif"));
    // The fallback of 7 differs from the stored 1, so a lost value can't pass for the right one.
    QCOMPARE(store.GetProfileInt("LU", "UseFrontPage", 7), std::int64_t{1});
    QCOMPARE(store.GetProfileInt("LU", "Missing", 7), std::int64_t{7});
    QCOMPARE(store.GetProfileString("Brander", "InitDir", ""), std::string("/courses/one"));
    QCOMPARE(store.GetProfileString("Brander", "SaveDir", "none"), std::string("none"));

    // Whatever the author typed comes back as typed.
    const char* const awkward[] = {
        "one, two, three", "  spaces around  ", "line one\r\nline two\n", "@Variant(not one)",
        "\"quoted\" and \\ back", "caf\xc3\xa9 na\xc3\xafve", "", "a=b;c#d [e]", "007",
    };
    // Each value is a hazard for a settings file: commas can turn a text into a list, "@Variant("
    // starts Qt's own encoding, outer spaces and line breaks can be trimmed, and "007" must not
    // become the number 7.
    for (const char* value : awkward) {
        QVERIFY(store.WriteProfileString("LU", "AdvertText2", value));
        // A new store for each value, so that what is compared has not just stayed in the memory
        // of the one that wrote it.
        QtProfileStore again("Kestravale", "Coursewright");
        // The fallback tells the empty string, which is one of the values, from a key that was not
        // written.
        QCOMPARE(again.GetProfileString("LU", "AdvertText2", "<missing>"), std::string(value));
    }
}

void BuilderDialogTest::screenshot()
{
    Harness h;
    // Filled through the store and not by typing, so the dialog opens with these values in place.
    h.profile.WriteProfileString("LU", "ProductName", "Growing Tomatoes in Ten Lessons");
    h.profile.WriteProfileString("LU", "WebName", "Kestravale Gardens");
    h.profile.WriteProfileString("LU", "WebLink", "http://gardens.example/");
    h.profile.WriteProfileString("LU", "AdvertTitle2", "Free seed catalogue");
    // The file does not have to exist, because Create is not pressed and the field shows the name
    // alone.
    h.profile.WriteProfileString("LU", "AdvertImage2", "/home/ann/images/seeds.jpg");
    h.profile.WriteProfileString("LU", "AdvertText2", "Order this week and get\na second packet free.");
    h.profile.WriteProfileString("LU", "AdvertLink2", "http://gardens.example/seeds");
    h.profile.WriteProfileString("LU", "DaysApart", "7");
    h.profile.WriteProfileString("LU", "YourName", "Ann Author");
    h.openDialog.answers = {h.MakeCourse()};
    auto& dlg = h.Start();
    // Fills the file name line and the parts list, so that the picture shows a course in work.
    h.Click("select file button");
    QTest::qWait(50);
    QDir().mkpath(QStringLiteral(KV_ARTEFACTS_DIR));
    const QString path = QStringLiteral(KV_ARTEFACTS_DIR "/builder.png");
    QVERIFY(dlg.grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}


int ProgramMain(int argc, char** argv)
{
    // Never the real user's settings: the store lands in a folder of our own.
    TempDir home;
    // The variables are set before QApplication and the first store exist, since Qt may read them
    // early and keep what it found. home was declared before app and is destroyed after it, so the
    // folder outlasts the application.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    fs::create_directories(home.path() / "runtime");
    // The runtime directory must belong to the user alone; Qt warns about one with wider
    // permissions.
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (home.path() / "runtime").c_str(), 1);
    QApplication app(argc, argv);
    BuilderDialogTest test;
    // Returns the number of failed tests, so the exit code is 0 when everything passed. The
    // arguments are passed on so that a single test can be named on the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "builder_dialog_test.moc"

} // namespace kv

// main has to stand in the global namespace, while the test class and its generated code are in
// kv, so it just hands over.
int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
