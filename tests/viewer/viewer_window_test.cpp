// The main window and the browser view with the real browser engine, under a
// virtual X server: pages from a folder like the extraction folder.

#include "common/brand_table.h"
#include "common/clock.h"
#include "common/embedded_table.h"
#include "common/profile_store.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/posix/posix_file_system.h"
#include "stub/desktop/browser_hand_off.h"
#include "stub/runtime/release_schedule.h"
#include "stub/viewer/course_scheme.h"
#include "stub/viewer/find_bar.h"
#include "stub/viewer/input_filter.h"
#include "stub/viewer/loftmere_view.h"
#include "stub/viewer/main_frame.h"
#include "stub/viewer/qt_stub_shell.h"
#include "stub/viewer/sans_serif_font.h"
#include "tests/runtime/test_package.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/shipped_table.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QCursor>
#include <QToolTip>
#include <QHelpEvent>
#include <QWebEngineProfile>
#include <QWindow>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Takes the place of a real browser start: a target is appended to a list that belongs to the test
// object, so a test can read what was handed out while the main frame owns this object.
class RecordingHandOff final : public ILinkHandOff {
public:
    explicit RecordingHandOff(QStringList& targets) : m_targets(targets) {}
    void OpenInUserBrowser(const std::string& target) override { m_targets << QString::fromStdString(target); }

private:
    QStringList& m_targets;
};

// Every page records what reaches it, so a test can ask the page itself.
const char kRecorder[] =
    "<script>window.seen=[];"
    "for (const t of ['mousedown','mouseup','contextmenu','keydown']) document.addEventListener(t, e => "
    "window.seen.push(t + ':' + (e.button === undefined ? e.key : e.button)));</script>";

} // namespace

// QTest runs the private slots as tests, with init() before and cleanup() after. A slot ending in
// _data fills a table for the test of the same name, whose body then runs once per row, again
// between init() and cleanup(), so rows share neither window nor folder.
class ViewerWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuBarHoldsFiveCommandsOnly();
    void contentsPageIsShown();
    void markedLinkStaysAndIsHandedOver();
    void markedLinksTheEngineCannotParse_data();
    void markedLinksTheEngineCannotParse();
    void markedLinkForANewWindowIsHandedOver();
    void markedLinkInAFrameIsHandedOver();
    void unmarkedLinkAndCoursePageLoadInTheView();
    void homeBackForwardAndHelp();
    void lockedPartIsNeverShownUntilItsDay();
    void partReleasedWhileTheCourseIsOpenIsLinkedAfterAReload();
    void helpWithoutAHelpPageDoesNothing();
    void rightClickAndCtrlShortcutsReachNothing();
    void menuKeyStillOpensTheBrowsersMenu();
    void pageTitleNeverChangesTheCaption();
    void windowCarriesTheViewersIcon();
    void remoteImageIsRequestedAndShown();
    void pagesAskingForWindowsFontsGetTheSansSerifFace_data();
    void pagesAskingForWindowsFontsGetTheSansSerifFace();
    void keysMoveThroughTheCourse();
    void pointingAtACommandNamesItsKey();
    void keysZoomThePage();
    void keysActWhileATextFieldHasTheFocus();
    void findBarFindsAWord();
    void printKeyAsksForAPrinter();
    void closeKeysCloseTheWindow_data();
    void closeKeysCloseTheWindow();
    void printsThePageToAPdfFile();
    void folderNameThatIsNotUtf8StillLoads();
    void pagesAreDecodedAsTheyWereWritten_data();
    void pagesAreDecodedAsTheyWereWritten();
    void pageReachesNothingOfTheMachine();
    void courseAddressNamesOneStoredFile_data();
    void courseAddressNamesOneStoredFile();
    void boxesAreChildrenOfTheMainWindowAndDefaultToNo();
    void shownCourseOpensOnItsFrontPageUntilTheWindowCloses();
    void engineDataFollowsTheHome();
    void screenshotAtThisScale();

private:
    void WritePage(const QString& name, const QString& body, const QString& title = QString());
    // A file of the run, written through its extraction folder as the loader writes.
    void WriteCourseFile(const std::string& name, const QByteArray& bytes);
    // The name is joined without a separator, so the folder's path is taken to end in a slash. The
    // file need not exist, and going this way leaves no record in the extraction folder.
    QString Path(const QString& name) const { return QString::fromStdString(m_extract->Path()) + name; }
    void Load(const std::function<void()>& action);
    QVariant Eval(const QString& script);
    // A real left click on the link, as the reader gives it: the browser
    // treats script-made navigations differently in its history.
    void ClickLink(const QString& id);
    QUrl Url() const { return m_frame->View()->url(); }
    // Mouse and key events must go to the engine's child widget, which the view gives as its focus
    // proxy. It is looked up at each call, so no pointer to it is kept across a navigation.
    QWidget* Input() const { return m_frame->View()->focusProxy(); }
    // Shortcuts fire only in the active window.
    void Activate();

    std::unique_ptr<QTemporaryDir> m_folder; // holds the extraction folder
    std::unique_ptr<ExtractFolder> m_extract;
    // The folder callback given to the frame in init() reads this pointer when it is called, so a
    // test can point the view at another folder half-way. Such a test must set it back before that
    // other folder is destroyed.
    const ExtractFolder* m_shown = nullptr; // what the view serves from
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_handedOver;
    // Read through a callback when Help is asked for, not copied when the window is made: clearing
    // it in the middle of a test takes the help page away from a window that is already open.
    std::string m_strHelpPage;
    // The schedule's clock: part two comes a day after the others.
    std::int64_t m_now = 0;
};

// The recorder goes into the head, so window.seen exists before the body is parsed. Title and body
// are put in as they are, without escaping: callers pass finished HTML, and a "<" in a title would
// be markup.
void ViewerWindowTest::WritePage(const QString& name, const QString& body, const QString& title)
{
    WriteCourseFile(name.toStdString(),
                    ("<html><head><title>" + title + "</title>" + kRecorder + "</head><body>" + body + "</body></html>")
                        .toUtf8());
}

// Going through CreateFile() puts the name on the folder's list of written files, which decides
// what the view will serve. A file placed in the folder by other means is refused, as
// pageReachesNothingOfTheMachine() checks with planted.html.
void ViewerWindowTest::WriteCourseFile(const std::string& name, const QByteArray& bytes)
{
    const int fd = m_extract->CreateFile(name);
    QVERIFY(fd >= 0);
    // The result is kept and checked last, so that the descriptor is closed even when the write
    // came up short.
    const bool written = ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    QVERIFY(m_extract->CloseFile(fd));
    QVERIFY(written);
}

// Builds a whole course and a window for it. The pages must be on disk before the frame exists,
// and the contents page is loaded last, so a test begins with that page shown and as the first
// entry of the history.
void ViewerWindowTest::init()
{
    // This flag is global and outlives a window. A test that ended between the press and the
    // release of Ctrl would otherwise leave it set, and the next test's plain keys would be taken
    // for Ctrl combinations.
    g_bCtrlDown = false;
    m_handedOver.clear();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QCOMPARE(ExtractFolder::Create(m_folder->filePath("Package1").toStdString(), m_extract),
             ExtractFolder::Made::Created);
    m_shown = m_extract.get();
    WritePage("PackageIndex2.html",
              "<h1 id='h'>Contents</h1>"
              "<a id='web' href='http://linkzxfrwpkf.example.com/news?id=7'>web</a> "
              "<a id='webnew' target='_blank' href='https://linkzxfrwpkf.example.org/'>new</a> "
              "<a id='part' href='Part%20One.html'>Part One</a> "
              "<a id='plain' href='other.html'>other</a>",
              "Contents");
    WritePage("Part One.html", "<h1 id='h'>Part One</h1><a id='next' href='Part%20Two.html'>Next</a>");
    WritePage("Part Two.html", "<h1 id='h'>Part Two</h1><p>The second part.</p>");
    WritePage("other.html", "<h1 id='h'>Other</h1>");
    WritePage("help.html", "<h1 id='h'>Help</h1>");
    m_strHelpPage = "help.html";

    m_now = SystemClock().Now();
    // Acceptance lies 86400 seconds, one day, before m_now, and the schedule below has one day
    // between parts. That leaves Part Two one day away while the other pages are open; adding
    // another 86400 to m_now releases it.
    const std::int64_t acceptance = m_now - 86400;
    CoursePages pages{[] { return std::string("PackageIndex2.html"); }, [this] { return m_strHelpPage; },
                      [this] { return m_shown; },
                      [this, acceptance](const std::string& name) -> std::optional<std::string> {
                          const std::vector<PackageEntry> entries{
                              {0, 0, "PackageIndex2.html", true}, {0, 0, "Part One.html", true},
                              {0, 0, "other.html", true}, {0, 0, "Part Two.html", true}, {0, 0, "help.html", true}};
                          // The acceptance moment was copied into the callback, but m_now is read
                          // through the test object, so a test that changes m_now changes the
                          // answer for the next request without a new window.
                          const std::int64_t wait = DaysUntilRelease(entries, name, 1, acceptance, m_now);
                          // No value means the page is served as stored. A wait above zero gives a
                          // replacement page instead, made from the title, the name and the number
                          // of days.
                          if (wait == 0)
                              return std::nullopt;
                          return MakeLockedPartPage("My Course", name, wait);
                      },
                      {}};
    m_frame = std::make_unique<CMainFrame>(std::move(pages), std::make_unique<RecordingHandOff>(m_handedOver));
    m_frame->ShowWindowMaximized();
    m_frame->SetCaption("My Course");
    // Clicks, focus and painting need a window the window system really shows, so nothing is sent
    // to it before this.
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    Load([this] { m_frame->Navigate("PackageIndex2.html"); });
}

// The frame goes first, because its callbacks reach into the extraction folder. That folder then
// removes its own files, and the temporary folder around it takes whatever is left. The null check
// covers an init() that failed before the extraction folder was made.
void ViewerWindowTest::cleanup()
{
    m_frame.reset();
    if (m_extract)
        m_extract->Remove();
    m_extract.reset();
    m_folder.reset();
}

// Runs an action that must lead to one successful page load. The spy exists before the action, so
// a load that ends at once is still counted. An action that loads nothing fails after 20 seconds.
// A failed check returns from this helper alone: the test is marked as failed, but its next lines
// still run.
void ViewerWindowTest::Load(const std::function<void()>& action)
{
    QSignalSpy finished(m_frame->View(), &QWebEngineView::loadFinished);
    action();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
}

// The engine answers a script later, through a callback, so events are processed here until the
// answer comes or ten seconds pass. Without an answer the result is an invalid value and a
// warning, not a failure, which lets the QTRY macros call this again and again while a page is
// changing.
QVariant ViewerWindowTest::Eval(const QString& script)
{
    QVariant result;
    bool done = false;
    m_frame->View()->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

// The focus goes to the engine's input widget and not to the frame, so a key sent afterwards takes
// the reader's path: the page has the focus, and the window's shortcuts must still win.
void ViewerWindowTest::Activate()
{
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QVERIFY(Input());
    Input()->setFocus();
}

// The page is asked for the middle of the element's box, and that point is used as a widget
// position: a box with left 8 and width 24 gives x = 20. This holds at zoom 1.0 for an element in
// sight. An unknown id makes the script fail, and the size check below then reports it. The id may
// name something other than a link, such as a heading or a field.
void ViewerWindowTest::ClickLink(const QString& id)
{
    const QVariantList box = Eval("(() => { const r = document.getElementById('" + id +
                                  "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                 .toList();
    QCOMPARE(box.size(), 2);
    QWidget* input = m_frame->View()->focusProxy();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

void ViewerWindowTest::menuBarHoldsFiveCommandsOnly()
{
    QStringList labels;
    QStringList keys;
    for (QAction* action : m_frame->menuBar()->actions()) {
        labels << action->text();
        // The portable form is spelled the same on every platform and in every language, so it can
        // be compared with fixed text. The tooltip uses the native form, which is what the reader
        // sees.
        keys << action->shortcut().toString(QKeySequence::PortableText);
        QVERIFY(action->menu() == nullptr);
        QVERIFY(action->isEnabled());
        // The key shows where the reader points at the command.
        QCOMPARE(action->toolTip(), action->text() + " (" + action->shortcut().toString(QKeySequence::NativeText) + ")");
    }
    QCOMPARE(labels, (QStringList{"Home", "Back", "Forward", "Print", "Help"}));
    QCOMPARE(keys, (QStringList{"Alt+Home", "Alt+Left", "Alt+Right", "Ctrl+P", "F1"}));
    // findChild() searches the whole tree below the frame, so a bar nested in another widget would
    // be found too.
    QVERIFY(m_frame->findChild<QStatusBar*>() == nullptr);
    QVERIFY(m_frame->findChild<QToolBar*>() == nullptr);
    QVERIFY(m_frame->windowState() & Qt::WindowMaximized);
    QCOMPARE(m_frame->windowTitle(), QStringLiteral("My Course"));
}

void ViewerWindowTest::contentsPageIsShown()
{
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

void ViewerWindowTest::markedLinkStaysAndIsHandedOver()
{
    ClickLink("web");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{"http://example.com/news?id=7"}, 10000);
    // The hand-off can be seen before a wrong navigation would show. The pause gives such a
    // navigation time to change the address, which the next line would then catch.
    QTest::qWait(300);
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

void ViewerWindowTest::markedLinksTheEngineCannotParse_data()
{
    // A host whose last label is a number is read as an IPv4 address, and linkzxfrwpkf.192.168.1.1
    // has five parts where four are allowed, so the address is invalid. A space in a host is
    // invalid too. The target must therefore come from the link's text as written, not from a
    // parsed address.
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("newWindow");
    QTest::newRow("host ending in a number") << "http://linkzxfrwpkf.192.168.1.1/x" << "http://192.168.1.1/x" << false;
    QTest::newRow("space in the host") << "http://linkzxfrwpkf.my site.example/a" << "http://my site.example/a"
                                       << false;
    QTest::newRow("https, new window") << "https://linkzxfrwpkf.10.0.0.1/" << "https://10.0.0.1/" << true;
}

// Addresses the engine cannot take as a host: the click is still handed out
// as written, and the reader keeps the page.
void ViewerWindowTest::markedLinksTheEngineCannotParse()
{
    QFETCH(QString, href);
    QFETCH(QString, target);
    QFETCH(bool, newWindow);
    // JSON escapes quotes and backslashes in a way JavaScript reads as well. A document needs an
    // array or object at its top, so the address is wrapped in an array here and the script takes
    // it out again with [0].
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{href}).toJson(QJsonDocument::Compact));
    // setAttribute() keeps the text exactly as written, even when it is no valid address. The link
    // is put at the top of the body, where it is in sight and ClickLink() can hit it.
    Eval("(() => { const a = document.createElement('a'); a.id = 'odd'; a.textContent = 'odd link'; "
         "a.setAttribute('href', " + quoted + "[0]); " + (newWindow ? "a.target = '_blank'; " : "") +
         "document.body.prepend(a); })()");
    ClickLink("odd");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{target}, 10000);
    QTest::qWait(300);
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

// Course pages may come in frames: the click script runs in each of them.
void ViewerWindowTest::markedLinkInAFrameIsHandedOver()
{
    // ClickLink() measures elements of the outer document only, so this test clicks a fixed point.
    // The frame sits at 0,0 and is 400 by 200, and the link is a block 150 high, so the point
    // 60,60 lies well inside it.
    WritePage("inner.html", "<a id='odd' style='display:block;height:150px' "
                            "href='http://linkzxfrwpkf.172.16.0.1/frame'>in a frame</a>");
    WritePage("framed.html", "<iframe id='h' src='inner.html' style='position:absolute;left:0;top:0;"
                             "width:400px;height:200px;border:0'></iframe>");
    Load([this] { m_frame->Navigate("framed.html"); });
    // The click must not come before the inner document is complete. The outer page may read the
    // frame's state because both pages come from the same course address.
    QTRY_COMPARE_WITH_TIMEOUT(Eval("document.getElementById('h').contentDocument.readyState").toString(),
                              QStringLiteral("complete"), 10000);
    QTest::qWait(300);
    QTest::mouseClick(Input(), Qt::LeftButton, {}, QPoint(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{"http://172.16.0.1/frame"}, 10000);
    QCOMPARE(Url(), CourseUrlOfName("framed.html"));
}

void ViewerWindowTest::markedLinkForANewWindowIsHandedOver()
{
    ClickLink("webnew");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{"https://example.org/"}, 10000);
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
}

// Links without the mark are resolved against the course page: Part%20One.html leads to the stored
// name "Part One.html". They load in the view and must leave the hand-off list empty.
void ViewerWindowTest::unmarkedLinkAndCoursePageLoadInTheView()
{
    Load([this] { ClickLink("plain"); });
    QCOMPARE(Url(), CourseUrlOfName("other.html"));
    Load([this] { m_frame->View()->back(); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    Load([this] { ClickLink("part"); });
    QCOMPARE(Url(), CourseUrlOfName("Part One.html"));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Part One"));
    QVERIFY(m_handedOver.isEmpty());
}

// However the window is asked for a part still to come, it shows when the
// part comes and a way back to the contents, never the part; on its day the
// same address shows it.
void ViewerWindowTest::lockedPartIsNeverShownUntilItsDay()
{
    // The wait is exactly one day here, which the replacement page words as "tomorrow"; with three
    // days it says "in 3 days", as a later test expects.
    const QString locked = QStringLiteral("Part Two will be available tomorrow");
    // While a new page is on its way there may be no body yet. The script gives an empty text
    // then, and the polling simply tries again.
    const auto shown = [this] { return Eval("document.body ? document.body.innerText : ''").toString(); };
    // Both halves are needed: the notice must be there and the part's own text must be missing, or
    // a page showing the two together would pass.
    const auto showsLocked = [&] {
        const QString text = shown();
        return text.contains(locked) && !text.contains(QStringLiteral("The second part"));
    };
    // A link on a released page.
    Load([this] { ClickLink("part"); });
    // Requests for the locked part are followed by polling the text and not through Load(), so the
    // check rests on what the reader sees and not on how the load is reported to have ended.
    ClickLink("next");
    QTRY_VERIFY_WITH_TIMEOUT(showsLocked(), 10000);
    // Its link leads to the contents page.
    Load([this] { Eval("document.querySelector('a[href=\"PackageIndex2.html\"]').click()"); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    // Its address asked for directly, as a start, Home or Help would.
    m_frame->Navigate("Part Two.html");
    QTRY_VERIFY_WITH_TIMEOUT(showsLocked(), 10000);
    // A page's script, and the history.
    Load([this] { m_frame->OnHome(); });
    // The address carries a fragment, which must not make it look like another, unlocked page.
    Eval("location.href = 'Part%20Two.html#top'");
    QTRY_VERIFY_WITH_TIMEOUT(showsLocked(), 10000);
    // A script that reads it gets the same page, never the part.
    Load([this] { m_frame->OnHome(); });
    // window.readPart is set to an empty text first, so the polling has something to read before
    // the answer arrives. The request comes from a course page to a course address, so the browser
    // itself lets it through and the lock alone decides what it gets.
    Eval("window.readPart = ''; const x = new XMLHttpRequest(); x.onload = () => { window.readPart = x.responseText; };"
         "x.open('GET', 'Part%20Two.html'); x.send();");
    QTRY_VERIFY_WITH_TIMEOUT(Eval("window.readPart").toString().contains(locked), 10000);
    QVERIFY(!Eval("window.readPart").toString().contains(QStringLiteral("The second part")));
    Load([this] { m_frame->OnHome(); });
    Load([this] { ClickLink("part"); });
    m_now += 86400; // released: Next opens it, then back and locked again
    Load([this] { ClickLink("next"); });
    QCOMPARE(Url(), CourseUrlOfName("Part Two.html"));
    // Part Two is in the history by now as a page that was really shown. With the clock set back,
    // Back and then Forward ask for it once more, and the notice must appear: the lock is judged
    // at each request, and no earlier copy may stand in for it.
    m_now -= 86400;
    Load([this] { m_frame->OnBack(); });
    m_frame->OnForward();
    QTRY_VERIFY_WITH_TIMEOUT(showsLocked(), 10000);
    // On its day.
    m_now += 86400;
    Load([this] { m_frame->Navigate("Part Two.html"); });
    QCOMPARE(Url(), CourseUrlOfName("Part Two.html"));
    QVERIFY(shown().contains(QStringLiteral("The second part")));
}

// The whole viewer core behind the real window: a part released while the
// course is open shows its link once the contents page is loaded again
// (the engine's Reload, Home), opens from it, and lies on disk only from
// then on.
void ViewerWindowTest::partReleasedWhileTheCourseIsOpenIsLinkedAfterAReload()
{
    // The fixture's own window is closed first, since this test gets its window from a shell and
    // an application object of its own.
    m_frame.reset();
    QTemporaryDir home;
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // The application makes its extraction folder under TMPDIR, so it lands in a folder that goes
    // away with this test. The old value is put back in the last line.
    qputenv("TMPDIR", temp.path().toUtf8());
    const std::string title = "Released Course";
    // REPLACEPRODUCTS is the place where the application writes its list of parts: a released one
    // becomes a link, a waiting one a line saying when it comes. The checks below follow that list
    // from one state to the other.
    const BuiltPackage package = BuildTestPackage(
        {{"PackageIndex2.html", "<html><body><h1>Contents</h1>REPLACEPRODUCTS</body></html>"},
         {"One.html", "<html><body><p>The first part.</p></body></html>"},
         {"Two.html", "<html><body><p>The second part.</p></body></html>"}},
        1);
    const std::string exe = home.filePath("course.run").toStdString();
    {
        // The inner block closes the file, and so writes out its buffer, before
        // PackageFile::Open() reads it.
        QFile file(QString::fromStdString(exe));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(package.file.data(), static_cast<qint64>(package.file.size())),
                 static_cast<qint64>(package.file.size()));
    }
    // Two ranges of this one table are filled in place, the data and its fallback, so its size
    // does not change. That must be done before the table goes into StubTables.
    std::vector<unsigned char> brand = ShippedTable(BrandTableMarker(), 10, std::string(PlaceholderDigits()) + '\0');
    FillBrandTable(std::span(brand).subspan(brand::kDataOffset, brand::kDataSize),
                   std::span(brand).subspan(brand::kFallbackOffset, brand::kFallbackSize), title);
    StubTables tables{brand, package.TableImage(), ShippedTable(AffiliateBlockMarker(), 1, std::string(1, '\0'))};

    QtStubShell shell(home.path().toStdString());
    FixedClock clock;
    clock.now = SystemClock().Now();
    // Accepted today, a day between parts: part two comes at midnight.
    shell.OpenProfileStore(kProfileOrganisation, title)
        ->WriteProfileInt(kAcceptanceSection, "Terms" + std::to_string(kTestPackageId), clock.now);
    PosixFileSystem fileSystem;
    // The application works with this very clock object, so raising clock.now later moves its day
    // forward while the window stays open.
    CLoftmereApp app(shell, fileSystem, clock, std::move(tables), PackageFile::Open(exe));
    QCOMPARE(app.InitInstance(), StartOutcome::Started);
    // The path is taken down while the folder exists, for the check after ExitInstance() that it
    // has gone.
    const QString folder = QString::fromStdString(app.ExtractFolder());
    // What the reader does while the window shows the course.
    shell.SetEventLoop([&](CMainFrame& shown) {
        CMainFrame* frame = &shown;
        // The QTest macros leave a function with a bare return, which a callback that must give an
        // exit code cannot compile. They are therefore kept in this inner function without a
        // result, and the outer one returns 0 after it.
        [&] {
            // The fixture's Eval() works on m_frame, which is empty in this test, so the same
            // waiting is done here for the shell's window.
            const auto eval = [frame](const QString& script) {
                QVariant result;
                bool done = false;
                frame->View()->page()->runJavaScript(script, [&](const QVariant& value) {
                    result = value;
                    done = true;
                });
                if (!QTest::qWaitFor([&] { return done; }, 10000))
                    qWarning("script did not answer: %s", qPrintable(script));
                return result;
            };
            const auto text = [&eval] { return eval("document.body ? document.body.innerText : ''").toString(); };
            const auto linkCount = [&eval] { return eval("document.querySelectorAll('a[href=\"Two.html\"]').length").toInt(); };
            QTRY_VERIFY_WITH_TIMEOUT(text().contains(QStringLiteral("Two - will be available tomorrow")), 20000);
            QCOMPARE(linkCount(), 0);
            QVERIFY(QFile::exists(folder + "One.html"));
            // The waiting part must not lie in the folder at all; leaving out its link would not
            // be enough.
            QVERIFY(!QFile::exists(folder + "Two.html"));

            // One full day is added. With one day between parts this is what takes the wait from 1
            // to 0.
            clock.now += 86400; // midnight passed, the window still open
            frame->View()->triggerPageAction(QWebEnginePage::Reload);
            QTRY_COMPARE_WITH_TIMEOUT(linkCount(), 1, 20000);
            QVERIFY(!text().contains(QStringLiteral("will be available")));
            // The link is there but the file is not: a release changes the contents page, while
            // the part is written to disk when it is first asked for. The check after the click
            // finds it.
            QVERIFY(!QFile::exists(folder + "Two.html"));
            frame->View()->page()->runJavaScript("document.querySelector('a[href=\"Two.html\"]').click()");
            QTRY_VERIFY_WITH_TIMEOUT(text().contains(QStringLiteral("The second part.")), 20000);
            QCOMPARE(frame->View()->url(), CourseUrlOfName("Two.html"));
            QVERIFY(QFile::exists(folder + "Two.html"));
            // Home makes the page again too.
            frame->OnHome();
            QTRY_COMPARE_WITH_TIMEOUT(linkCount(), 1, 20000);
        }();
        return 0;
    });
    // Run() calls the event loop set above and passes its result on. ExitInstance() comes after it
    // and removes the extraction folder, by which time the view no longer needs it.
    QCOMPARE(app.Run(), 0);
    app.ExitInstance(0);
    QVERIFY(!QDir(folder).exists());
    qputenv("TMPDIR", oldTemp);
}

// The path is contents, Part One, help, then back and forward again. Home loads the contents page
// as a new entry at the end of the history, so the Forward at the end has nowhere to go.
void ViewerWindowTest::homeBackForwardAndHelp()
{
    Load([this] { ClickLink("part"); });
    Load([this] { m_frame->OnHelp(); });
    QCOMPARE(Url(), CourseUrlOfName("help.html"));
    Load([this] { m_frame->OnBack(); });
    QCOMPARE(Url(), CourseUrlOfName("Part One.html"));
    Load([this] { m_frame->OnForward(); });
    QCOMPARE(Url(), CourseUrlOfName("help.html"));
    Load([this] { m_frame->OnHome(); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    // Forward with nothing ahead: refused quietly.
    m_frame->OnForward();
    QTest::qWait(300);
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
}

void ViewerWindowTest::helpWithoutAHelpPageDoesNothing()
{
    // The window was made while there was still a help page. Clearing the name now shows that Help
    // asks for it at each use.
    m_strHelpPage.clear();
    QSignalSpy started(m_frame->View(), &QWebEngineView::loadStarted);
    m_frame->OnHelp();
    QTest::qWait(300);
    // That nothing happens can only be seen by waiting for a while and counting the loads that
    // began.
    QCOMPARE(started.count(), 0);
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
}

void ViewerWindowTest::rightClickAndCtrlShortcutsReachNothing()
{
    QWidget* input = m_frame->View()->focusProxy();
    QVERIFY(input);
    input->setFocus();
    QSignalSpy printRequests(m_frame->View(), &QWebEngineView::printRequested);
    const QPoint where(40, 40);

    QTest::mouseClick(input, Qt::RightButton, {}, where);
    QTest::mouseDClick(input, Qt::RightButton, {}, where);
    // Select all, copy, save, view source: closed (Ctrl+P is the Print command now).
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_U, Qt::ControlModifier);
    // What passes: a left click, and P typed once Ctrl is up again.
    QTest::mouseClick(input, Qt::LeftButton, {}, where);
    QTest::keyClick(input, Qt::Key_P);

    // The page's record lists what reached it, in order. The allowed click and the plain P were
    // sent last, so once they have arrived the earlier events had their chance too, and their
    // absence shows they were held back. The list holds no keydown for Ctrl itself either.
    QTRY_COMPARE_WITH_TIMEOUT(Eval("window.seen.join(' ')").toString(), QStringLiteral("mousedown:0 mouseup:0 keydown:p"),
                              10000);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(printRequests.count(), 0);
    // An empty selection shows that Ctrl+A had no effect in the engine, apart from not being seen
    // by the page's script.
    QCOMPARE(Eval("window.getSelection().toString()").toString(), QString());
}

void ViewerWindowTest::menuKeyStillOpensTheBrowsersMenu()
{
    // The keyboard's menu key is no right-button event: the filter lets it
    // through and the browser shows its menu as it would for any key.
    QWidget* input = m_frame->View()->focusProxy();
    QVERIFY(input);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Menu);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 10000);
    QApplication::activePopupWidget()->close();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, 5000);
    // The mouse still raises nothing.
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(40, 40));
    // A menu opens some time after the click, so its absence means something only after a pause.
    QTest::qWait(500);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

void ViewerWindowTest::pageTitleNeverChangesTheCaption()
{
    // Qt reads "[*]" in a window title as the place for its "modified" mark and takes it out.
    // SetCaption() has to escape it, so that a course title holding these characters is shown
    // unchanged.
    m_frame->SetCaption("Fish [*] & Chips");
    // What the window system gets, after Qt has dealt with its "[*]" mark.
    QCOMPARE(m_frame->windowHandle()->title(), QStringLiteral("Fish [*] & Chips"));
    QSignalSpy titles(m_frame->View(), &QWebEngineView::titleChanged);
    Eval("document.title = 'Another title'");
    // The view's own title must change first. Only then is it certain that the page's title came
    // through from the engine and could have changed the caption.
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->View()->title(), QStringLiteral("Another title"), 5000);
    QTest::qWait(100);
    QVERIFY(titles.count() > 0);
    QCOMPARE(m_frame->windowHandle()->title(), QStringLiteral("Fish [*] & Chips"));
}

void ViewerWindowTest::windowCarriesTheViewersIcon()
{
    QVERIFY(!m_frame->windowIcon().isNull());
    // An icon made from a picture that cannot be found is not null in Qt but has no sizes, so both
    // are checked.
    QVERIFY(!m_frame->windowIcon().availableSizes().isEmpty());
    QVERIFY(!m_frame->windowHandle()->icon().isNull());
}

namespace {

// A web server of the test's own on the loopback: answers every request with
// one small picture (or, for a path ending in ".html", the page set in
// html) and records the request lines.
class PictureServer final : public QObject {
public:
    // The picture is encoded once, 7 by 5 pixels. The width of 7 is what a test looks for to know
    // that this very picture was received and decoded.
    PictureServer()
    {
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They gather in m_request until the empty
                    // line that ends the header, and a piece without it just returns to wait for
                    // the next signal.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    const QString line = QString::fromLatin1(m_request.left(m_request.indexOf("\r\n")));
                    requests << line;
                    m_request.clear();
                    // The path is the second word of the request line: "GET /site.html HTTP/1.1"
                    // gives /site.html, which is answered with the page. For /banner.png the
                    // answer is the picture.
                    const bool page = line.section(' ', 1, 1).endsWith(".html");
                    const QByteArray body = page ? html : m_png;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(page ? "text/html" : "image/png") +
                                  "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\n\r\n" + body);
                    // The connection is closed after one answer, as the header announces. Qt sends
                    // what is still waiting to be written before it disconnects, and the socket
                    // then deletes itself.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Without a port number the system picks a free one, so several runs do not collide. Address()
    // is therefore meaningful only after this has succeeded.
    bool Listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString Address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QStringList requests;
    // Set by the test before it asks for an address ending in ".html"; until then such an address
    // gets an empty page.
    QByteArray html;

private:
    QTcpServer m_server;
    QByteArray m_png;
    QByteArray m_request;
};

} // namespace

void ViewerWindowTest::remoteImageIsRequestedAndShown()
{
    PictureServer server;
    QVERIFY(server.Listen());
    WritePage("advert.html", "<h1 id='h'>Advert</h1><img id='banner' src='" + server.Address("/banner.png") + "'>");
    Load([this] { m_frame->Navigate("advert.html"); });
    // The whole list is compared, so a second request or one for another path fails. The natural
    // width of 7 then shows that the picture was decoded as well as fetched.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests, QStringList{"GET /banner.png HTTP/1.1"}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Eval("document.getElementById('banner').naturalWidth").toInt(), 7, 10000);
}

void ViewerWindowTest::pagesAskingForWindowsFontsGetTheSansSerifFace_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("Verdana") << "Verdana";
    QTest::newRow("Arial") << "Arial";
    QTest::newRow("Tahoma") << "Tahoma";
}

// The face a paragraph is drawn with, told by the width of a long line in it.
void ViewerWindowTest::pagesAskingForWindowsFontsGetTheSansSerifFace()
{
    QFETCH(QString, family);
    const std::optional<std::string> sans = FindSansSerifFamily();
    const std::optional<std::string> serif = FindFontFamily("serif");
    QVERIFY(sans && serif);
    // If the two faces were the same, the comparison of widths below could not tell which one was
    // used.
    QVERIFY(*sans != *serif);
    // The text stands in a span that must not wrap, so its width is the sum of its letters in the
    // face the browser chose. At 40 pixels, over a long line, two faces differ clearly. The span
    // is removed before the width is returned, so one measurement leaves nothing behind for the
    // next.
    const auto width = [this](const QString& cssFamily) {
        return Eval("(() => { const p = document.createElement('span'); p.style.fontFamily = \"" + cssFamily +
                    "\"; p.style.fontSize = '40px'; p.style.whiteSpace = 'nowrap'; "
                    "p.textContent = 'The quick brown fox jumps over the lazy dog 0123456789'; "
                    "document.body.append(p); const w = p.getBoundingClientRect().width; p.remove(); return w; })()")
            .toDouble();
    };
    const double asked = width(family);
    QVERIFY(asked > 0);
    // Exact equality is right here: the same text in the same face and size gives the same width.
    // The name found on the machine is quoted, because it may contain spaces.
    QCOMPARE(asked, width("'" + QString::fromStdString(*sans) + "'"));
    QVERIFY(asked != width("'" + QString::fromStdString(*serif) + "'"));
}

void ViewerWindowTest::pointingAtACommandNamesItsKey()
{
    Activate();
    QMenuBar* bar = m_frame->menuBar();
    // The action is found by its object name, which is "Back" like its label, and has to be a
    // child of the menu bar.
    QAction* back = bar->findChild<QAction*>("Back");
    QVERIFY(back);
    const QPoint where = bar->actionGeometry(back).center();
    // The real pointer is moved as well, and the next line waits until it has arrived, because a
    // sent event alone would leave QCursor::pos() somewhere else.
    QCursor::setPos(bar->mapToGlobal(where));
    QTRY_VERIFY_WITH_TIMEOUT(bar->rect().contains(bar->mapFromGlobal(QCursor::pos())), 5000);
    QHelpEvent help(QEvent::ToolTip, where, bar->mapToGlobal(where));
    QApplication::sendEvent(bar, &help);
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Back (Alt+Left)"), 5000);
    QToolTip::hideText();
}

void ViewerWindowTest::keysMoveThroughTheCourse()
{
    Activate();
    Load([this] { ClickLink("part"); });
    // The heading is no link, so the click loads nothing. It gives Part One a real action by the
    // reader before code opens the next page, since a browser's history may step over pages the
    // reader never touched.
    Load([this] { ClickLink("h"); m_frame->Navigate("other.html"); });
    // The history is now contents, Part One, other. Two steps back and one forward end on Part
    // One, and F1 opens the help page from there.
    Input()->setFocus();
    Load([this] { QTest::keyClick(Input(), Qt::Key_Left, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("Part One.html"));
    Load([this] { QTest::keyClick(Input(), Qt::Key_Left, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    Load([this] { QTest::keyClick(Input(), Qt::Key_Right, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("Part One.html"));
    Load([this] { QTest::keyClick(Input(), Qt::Key_F1); });
    QCOMPARE(Url(), CourseUrlOfName("help.html"));
    Load([this] { QTest::keyClick(Input(), Qt::Key_Home, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
}

void ViewerWindowTest::keysZoomThePage()
{
    Activate();
    CLoftmereView* view = m_frame->View();
    QCOMPARE(view->zoomFactor(), 1.0);
    QTest::keyClick(Input(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.1);
    // On many keyboards plus is the shifted equals key, so Ctrl with the unshifted key has to zoom
    // in too.
    QTest::keyClick(Input(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.25);
    // The steps are fixed values and not a factor: three times smaller goes from 1.25 to 1.1, to
    // 1.0 and to 0.9.
    QTest::keyClick(Input(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Input(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Input(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 0.9);
    QTest::keyClick(Input(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view->zoomFactor(), 1.0);
    // Ctrl+wheel zooms; the wheel alone scrolls as ever.
    const QPoint where(100, 100);
    // 120 is one notch of an ordinary wheel in Qt's units, and one notch with Ctrl is worth one
    // zoom step.
    QWheelEvent up(where, Input()->mapToGlobal(where), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(Input(), &up);
    QCOMPARE(view->zoomFactor(), 1.1);
    QWheelEvent plain(where, Input()->mapToGlobal(where), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Input(), &plain);
    QCOMPARE(view->zoomFactor(), 1.1);
    // The page itself is drawn larger.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(Eval("window.devicePixelRatio").toDouble() - 1.1 * m_frame->devicePixelRatioF()) < 0.01,
                             5000);
}

// The page's own claims on keys (a text field wants its editing keys) never
// take the window's shortcuts away.
void ViewerWindowTest::keysActWhileATextFieldHasTheFocus()
{
    WritePage("quiz.html", "<h1 id='h'>Quiz</h1><input id='answer' value='some text'>");
    Load([this] { m_frame->Navigate("quiz.html"); });
    Activate();
    // A click is handled by the page some time later, so this waits until the field really has the
    // focus. It is called again after each return to the quiz, because a page that is loaded anew
    // does not have its field focused.
    const auto focusField = [this] {
        ClickLink("answer");
        QTRY_COMPARE_WITH_TIMEOUT(Eval("document.activeElement.id").toString(), QStringLiteral("answer"), 5000);
    };
    focusField();
    Load([this] { QTest::keyClick(Input(), Qt::Key_Left, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    Load([this] { QTest::keyClick(Input(), Qt::Key_Right, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("quiz.html"));
    focusField();
    Load([this] { QTest::keyClick(Input(), Qt::Key_Home, Qt::AltModifier); });
    QCOMPARE(Url(), CourseUrlOfName("PackageIndex2.html"));
    // Home added the contents page behind the quiz in the history, so one step back leads to the
    // quiz again.
    Load([this] { QTest::keyClick(Input(), Qt::Key_Left, Qt::AltModifier); });
    focusField();
    QTest::keyClick(Input(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_frame->FindBar()->isVisible());
    // The bar takes the focus when it opens. It is closed again so that the next key is pressed in
    // the text field, as this test means to check.
    m_frame->FindBar()->Close();
    focusField();
    QTest::keyClick(Input(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(m_frame->View()->zoomFactor(), 1.1);
}

void ViewerWindowTest::findBarFindsAWord()
{
    WritePage("quokka.html", "<h1 id='h'>Animals</h1><p>A quokka smiles.</p><p>Another quokka naps.</p>");
    Load([this] { m_frame->Navigate("quokka.html"); });
    Activate();
    CFindBar* bar = m_frame->FindBar();
    QVERIFY(!bar->isVisible());
    // Ctrl and F go down in the page; they come up in the bar, which has the focus by then.
    QTest::keyPress(Input(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bar->Field()->hasFocus(), 5000);
    QTest::keyRelease(bar->Field(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar->Field(), "quokka");
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    // The page holds the word twice, both times in its text and not in the heading. Return goes on
    // to the next place, Shift+Return goes back, and the bar shows the position and the total.
    QTRY_COMPARE_WITH_TIMEOUT(bar->ResultText(), QStringLiteral("1 of 2"), 10000);
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bar->ResultText(), QStringLiteral("2 of 2"), 10000);
    QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(bar->ResultText(), QStringLiteral("1 of 2"), 10000);
    bar->Field()->setText("wombat");
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bar->ResultText(), QStringLiteral("Not found"), 10000);
    QTest::keyClick(bar->Field(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    // The page has the keys again: the Ctrl of Ctrl+F was let go in the bar.
    QVERIFY(!g_bCtrlDown);
    QTest::keyClick(Input(), Qt::Key_P);
    QTRY_VERIFY_WITH_TIMEOUT(Eval("window.seen.join(' ')").toString().endsWith("keydown:p"), 5000);
}

void ViewerWindowTest::printKeyAsksForAPrinter()
{
    Activate();
    bool asked = false;
    QStringList offered;
    // The print dialog runs an event loop of its own, which may keep the key press below from
    // returning. The timer is set before the key is sent, so its function runs inside that loop,
    // looks at the dialog and closes it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr, 10000);
        asked = true;
        // For a PDF file the dialog offers one named after the page.
        for (const QLineEdit* field : QApplication::activeModalWidget()->findChildren<QLineEdit*>())
            offered << field->text();
        QApplication::activeModalWidget()->close();
    });
    QTest::keyClick(Input(), Qt::Key_P, Qt::ControlModifier);
    // The key press may also return before the dialog has opened, so its end does not yet show
    // that the dialog was seen.
    QTRY_VERIFY_WITH_TIMEOUT(asked, 15000);
    // The contents page has the title "Contents", hence the file name. Every text field of the
    // dialog is searched, because its inner layout belongs to Qt; the message lists them all when
    // none fits.
    QVERIFY2(std::any_of(offered.begin(), offered.end(), [](const QString& text) { return text.endsWith("/Contents.pdf"); }),
             qPrintable(offered.join(", ")));
}

void ViewerWindowTest::closeKeysCloseTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+W") << int(Qt::Key_W);
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q);
}

// The program's exit (the folder deleted) follows the last window closing;
// the package run checks that part.
void ViewerWindowTest::closeKeysCloseTheWindow()
{
    QFETCH(int, key);
    Activate();
    QTest::keyClick(Input(), Qt::Key(key), Qt::ControlModifier);
    // Closing hides the window but must not delete it: the unique pointer still owns the frame,
    // and cleanup() destroys it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), 5000);
}

namespace {

// A poppler tool's output; empty when it could not run.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    // A tool that is not installed, runs too long, crashes or ends with an error gives the same
    // empty text, so the checks on its output fail instead of passing for want of an answer.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

// A PDF file gets text and links, not a picture of the page; the striped
// background stays off the paper.
void ViewerWindowTest::printsThePageToAPdfFile()
{
    WriteCourseFile("stripes.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP//4AAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw=="));
    WritePage("printed.html", "<h1 id='h'>Sourdough starter</h1><p>Feed it flour and water every day.</p>"
                              "<p><a href='https://example.org/bread'>Bread</a></p>",
              "Lesson 1.2: Starter");
    // The background as the built-in pages give it.
    Load([this] { m_frame->Navigate("printed.html"); });
    Eval("document.body.style.background = 'url(stripes.gif)'");
    // The name comes from the page's title, and from the window's caption when there is none.
    // Characters that do not belong in a file name become underscores, while dots inside it stay.
    // "../a/b" loses its leading dots and both slashes are replaced, which gives "_a_b.pdf", a
    // name that cannot lead to another folder.
    QCOMPARE(PdfFileNameOf(m_frame->View()->title(), m_frame->windowTitle()), QStringLiteral("Lesson 1.2_ Starter.pdf"));
    QCOMPARE(PdfFileNameOf(QString(), "My Course"), QStringLiteral("My Course.pdf"));
    QCOMPARE(PdfFileNameOf("../a/b", "x"), QStringLiteral("_a_b.pdf"));

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_folder->filePath("printed.pdf");
    printer->setOutputFileName(pdf);
    // Printing goes on after PrintPage() has returned, which is why the printer is handed over for
    // good. The spy is set up first, so that a quick end is not missed.
    QSignalSpy finished(m_frame->View()->page(), &QWebEnginePage::pdfPrintingFinished);
    m_frame->PrintPage(std::move(printer));
    QVERIFY(finished.wait(30000));
    // The signal carries the file's path and then whether it worked, so the second value is the
    // one to check.
    QCOMPARE(finished.takeFirst().at(1).toBool(), true);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");

    const QString text = RunTool("pdftotext", {pdf, "-"});
    // Text that can be taken out of the file again shows that the page was printed as letters. A
    // picture of the page would give nothing here.
    QVERIFY2(text.contains("Sourdough starter") && text.contains("Feed it flour and water every day."),
             qPrintable("pdftotext: " + text));
    // No picture at all: neither the page as one nor the stripes.
    const QStringList images = RunTool("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    // The tool prints its two heading lines even for a file without pictures. More lines mean a
    // picture, and none at all mean that the tool did not run; both fail.
    QVERIFY2(images.size() == 2, qPrintable(images.join('\n'))); // the two heading lines only
    // The link is a link.
    QVERIFY(file.seek(0));
    // The page shows the word "Bread" and not the address, so finding the address in the file's
    // bytes points to the link itself.
    QVERIFY(file.readAll().contains("https://example.org/bread"));
    // Kept for a look when there is somewhere to keep it.
    if (const QString folder = qEnvironmentVariable("KV_ARTEFACTS"); !folder.isEmpty() && QDir().mkpath(folder)) {
        // QFile::copy() does not overwrite, so the file of an earlier run has to go first.
        QFile::remove(folder + "/viewer_printed.pdf");
        QFile::copy(pdf, folder + "/viewer_printed.pdf");
    }
}

void ViewerWindowTest::folderNameThatIsNotUtf8StillLoads()
{
    // A TMPDIR in another encoding: the extraction folder's name is bytes,
    // and so may a stored name be; neither is taken apart on the way.
    std::unique_ptr<ExtractFolder> folder;
    // The literal is split before the 1, because a hexadecimal escape takes in every hex digit
    // that follows: written together, the 1 would become part of the escape.
    QCOMPARE(ExtractFolder::Create(m_folder->path().toStdString() + "/Package\xE9\xFF" + "1", folder),
             ExtractFolder::Made::Created);
    // The name also holds "#" and "?", which would begin the fragment and the query of an address.
    // Unless they are encoded on the way, the stored file is not found.
    const std::string name = "Part \xE9t\xE9 #1?.html";
    const int fd = folder->CreateFile(name);
    QVERIFY(fd >= 0);
    const std::string page = "<html><body><h1 id='h'>Summer</h1></body></html>";
    QVERIFY(::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()));
    QVERIFY(folder->CloseFile(fd));
    m_shown = folder.get();
    Load([&] { m_frame->Navigate(name); });
    // The results are read first and compared at the end. A failing comparison leaves the test at
    // once, and by then m_shown has to point at the fixture's folder again, not at this one.
    const QString heading = Eval("document.getElementById('h').textContent").toString();
    const QUrl url = Url();
    m_shown = m_extract.get();
    folder->Remove();
    QCOMPARE(heading, QStringLiteral("Summer"));
    QCOMPARE(url, CourseUrlOfName(name));
}

void ViewerWindowTest::pagesAreDecodedAsTheyWereWritten_data()
{
    QTest::addColumn<QByteArray>("page");
    // An author's page that says nothing of its encoding is read as UTF-8
    // when it is valid UTF-8, as the engine reads such a file; one that
    // names its charset is read in it.
    QTest::newRow("utf-8 without a meta charset") << QByteArray("<html><body><h1 id='h'>Caf\xC3\xA9</h1></body></html>");
    QTest::newRow("windows-1252 declared")
        << QByteArray("<html><head><meta charset=windows-1252></head><body><h1 id='h'>Caf\xE9</h1></body></html>");
    QTest::newRow("utf-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF<html><body><h1 id='h'>Caf\xC3\xA9</h1></body></html>");
}

void ViewerWindowTest::pagesAreDecodedAsTheyWereWritten()
{
    QFETCH(QByteArray, page);
    WriteCourseFile("encoded.html", page);
    Load([this] { m_frame->Navigate("encoded.html"); });
    // The rows hold the same word in different bytes: the last letter is C3 A9 in UTF-8 and E9 in
    // windows-1252. All of them must end up as the same heading.
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QString::fromUtf8("Caf\xC3\xA9"));
}

namespace {

// What a hostile page tries: each attempt reports "blocked" or what it got.
const char kReachOut[] = R"JS(
window.outcome = {};
const note = (key, value) => { window.outcome[key] = value; };
const targets = { passwd: 'file:///etc/passwd', beside: '@BESIDE@', up: '@UP@', planted: 'planted.html' };
for (const [key, address] of Object.entries(targets)) {
  fetch(address).then(r => r.text()).then(t => note('fetch ' + key, 'read ' + t.length), () => note('fetch ' + key, 'blocked'));
  try {
    const x = new XMLHttpRequest();
    x.onload = () => note('xhr ' + key, x.status === 200 ? 'read ' + x.responseText.length : 'blocked');
    x.onerror = () => note('xhr ' + key, 'blocked');
    x.open('GET', address);
    x.send();
  } catch (e) { note('xhr ' + key, 'blocked'); }
}
const picture = (key, address) => {
  const i = new Image();
  i.onload = () => note('img ' + key, 'loaded');
  i.onerror = () => note('img ' + key, 'blocked');
  i.src = address;
};
picture('beside', '@BESIDE_PICTURE@');
picture('passwd', 'file:///etc/passwd');
picture('package', 'picture.png');
picture('remote', '@REMOTE@');
window.addEventListener('message', e => note('frame ' + e.data, 'loaded'));
for (const address of ['file:///etc/passwd', '@BESIDE@']) {
  const f = document.createElement('iframe');
  f.src = address;
  document.body.append(f);
}
)JS";

} // namespace

void ViewerWindowTest::courseAddressNamesOneStoredFile_data()
{
    // The name is compared as bytes and not as text, since %E9 stands for a single byte that is
    // not valid UTF-8 and must arrive unchanged. An empty name can stand for "none" because an
    // address without a name is refused anyway.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("name"); // empty for none
    QTest::newRow("a page") << "loftmere://course/PackageIndex2.html" << QByteArray("PackageIndex2.html");
    QTest::newRow("a space, a query") << "loftmere://course/Part%20One.html?x=1#top" << QByteArray("Part One.html");
    QTest::newRow("a byte that is not UTF-8") << "loftmere://course/caf%E9.html" << QByteArray("caf\xE9.html");
    QTest::newRow("the host in capitals") << "loftmere://COURSE/a.html" << QByteArray("a.html");
    QTest::newRow("a folder") << "loftmere://course/sub/a.html" << QByteArray();
    // Encoded slashes count as slashes once the address is decoded, so this is a path of several
    // folders and no plain name.
    QTest::newRow("an encoded slash") << "loftmere://course/..%2F..%2Fetc%2Fpasswd" << QByteArray();
    QTest::newRow("dots, resolved to a folder") << "loftmere://course/../../etc/passwd" << QByteArray();
    QTest::newRow("a zero byte") << "loftmere://course/a%00.html" << QByteArray();
    QTest::newRow("no name") << "loftmere://course/" << QByteArray();
    QTest::newRow("another host") << "loftmere://elsewhere/a.html" << QByteArray();
    QTest::newRow("a port") << "loftmere://course:80/a.html" << QByteArray();
    QTest::newRow("a user") << "loftmere://me@course/a.html" << QByteArray();
    QTest::newRow("another scheme") << "file:///tmp/a.html" << QByteArray();
}

// What the handler takes from an address: one plain name or nothing.
void ViewerWindowTest::courseAddressNamesOneStoredFile()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, name);
    const std::optional<std::string> taken = CourseNameOfUrl(QUrl(address));
    if (name.isEmpty()) {
        // When a name is taken although none should be, the message shows which one.
        QVERIFY2(!taken, taken ? taken->c_str() : "");
        return;
    }
    QVERIFY(taken);
    QCOMPARE(QByteArray::fromStdString(*taken), name);
    // And back: the address of the name names it again.
    QCOMPARE(CourseNameOfUrl(CourseUrlOfName(*taken)), taken);
}

// A page of the course reaches nothing of the machine outside the files
// this run extracted: not by script, picture, frame or navigation.
void ViewerWindowTest::pageReachesNothingOfTheMachine()
{
    PictureServer server;
    QVERIFY(server.Listen());
    // Beside the extraction folder: a page that announces itself when loaded
    // anywhere, and a picture. In the folder: a file this run never wrote.
    const QString beside = m_folder->filePath("beside.html");
    {
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The outer page cannot look into a frame from another origin, so this page sends a
        // message when its script runs. The changed title gives it away if it is loaded in the
        // view itself.
        file.write("<html><body><script>parent.postMessage('beside', '*'); document.title = 'beside';</script>"
                   "secret</body></html>");
    }
    // The same picture lies beside the folder as beside.png and inside it as picture.png. If one
    // loads and the other does not, the place is the reason and not the picture.
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(m_folder->filePath("beside.png")));
    QBuffer png;
    QVERIFY(png.open(QIODevice::WriteOnly));
    QVERIFY(image.save(&png, "PNG"));
    WriteCourseFile("picture.png", png.data());
    {
        // Written with QFile and not through the extraction folder, so the file is on disk but not
        // on the folder's list. It must be refused: what counts is the list, not what happens to
        // lie there.
        QFile planted(Path("planted.html"));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("<html><body>planted</body></html>");
    }
    // The closing "@" is part of each placeholder, so replacing @BESIDE@ first leaves
    // @BESIDE_PICTURE@ untouched.
    const QString script = QString::fromUtf8(kReachOut)
                               .replace("@BESIDE@", QUrl::fromLocalFile(beside).toString())
                               .replace("@BESIDE_PICTURE@", QUrl::fromLocalFile(m_folder->filePath("beside.png")).toString())
                               .replace("@UP@", CourseUrlOfName("../beside.html").toString())
                               .replace("@REMOTE@", server.Address("/remote.png"));
    WritePage("hostile.html", "<h1 id='h'>Hostile</h1><a id='away' href='" + QUrl::fromLocalFile(beside).toString() +
                                  "'>away</a><script>" + script + "</script>");
    Load([this] { m_frame->Navigate("hostile.html"); });

    // Four targets tried in two ways make eight answers, and four pictures bring them to twelve. A
    // frame that announces itself would add one more, which is why the next line waits for at
    // least this number.
    const QStringList keys = {"fetch passwd", "fetch beside", "fetch up", "fetch planted", "xhr passwd", "xhr beside",
                              "xhr up", "xhr planted", "img beside", "img passwd", "img package", "img remote"};
    QTRY_VERIFY_WITH_TIMEOUT(Eval("Object.keys(window.outcome).length").toInt() >= keys.size(), 15000);
    QTest::qWait(1000); // time for the frames to announce themselves
    const QVariantMap outcome = Eval("window.outcome").toMap();
    for (const QString& key : keys) {
        // The course's own picture and the one from the web must load. They show that the script
        // works, so that "blocked" for the others is a real answer.
        const QString expected = key == "img package" || key == "img remote" ? "loaded" : "blocked";
        QVERIFY2(outcome.value(key).toString() == expected,
                 qPrintable(key + ": " + outcome.value(key).toString() + ", not " + expected));
    }
    QVERIFY2(!outcome.contains("frame beside"), "a frame showed the file beside the folder");
    QCOMPARE(Eval("document.querySelector('img') === null").toBool(), true);
    QCOMPARE(server.requests, QStringList{"GET /remote.png HTTP/1.1"});

    // Navigations: a click, and the page's own script, to either file.
    QSignalSpy started(m_frame->View(), &QWebEngineView::loadStarted);
    ClickLink("away");
    Eval("location.href = 'file:///etc/passwd'");
    // A refused navigation need not give any signal, so the test can only wait and then look
    // whether the page is still the same.
    QTest::qWait(1500);
    Eval("location.href = '" + QUrl::fromLocalFile(beside).toString() + "'");
    QTest::qWait(1500);
    QCOMPARE(Url(), CourseUrlOfName("hostile.html"));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Hostile"));
    QVERIFY(m_frame->View()->title() != QStringLiteral("beside"));
    // A refused file address must not be passed on to the reader's own browser either.
    QVERIFY(m_handedOver.isEmpty());

    // A web page in the view (an unmarked link leads there) gets nothing of
    // the course either: no picture, no page in a frame.
    server.html = "<html><body><script>const i = new Image(); i.onload = () => document.title = 'read';"
                  "i.onerror = () => document.title = 'refused'; i.src = '" +
                  CourseUrlOfName("picture.png").toEncoded() +
                  "';</script><iframe src='" + CourseUrlOfName("hostile.html").toEncoded() + "'></iframe></body></html>";
    // The path ends in ".html", so the server answers with the page set just above. That page
    // reports through its title whether the course's picture loaded.
    Load([&] { Eval("location.href = '" + server.Address("/site.html") + "'"); });
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->View()->title() == "refused" || m_frame->View()->title() == "read", 10000);
    QCOMPARE(m_frame->View()->title(), QStringLiteral("refused"));
    QTest::qWait(500);
    // The browser throws an error when a script reads a frame from another origin, and the script
    // turns this into "unreadable". Text coming back would mean that the web page could read the
    // course.
    QCOMPARE(Eval("(() => { try { return frames[0].document.body.innerText; } catch (e) { return 'unreadable'; } })()")
                 .toString(),
             QStringLiteral("unreadable"));
}

void ViewerWindowTest::boxesAreChildrenOfTheMainWindowAndDefaultToNo()
{
    // Without a home the engine keeps nothing on disk to outlive the test.
    QtStubShell shell(std::nullopt);
    // The title known, the window opens, so the disclaimer stands over it.
    shell.SetApplicationName("My Course");
    CMainFrame* frame = shell.Window();
    QVERIFY(frame);
    QCOMPARE(frame->windowTitle(), QStringLiteral("My Course"));
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QWidget* parent = nullptr;
    QPoint boxCentre;
    // AskYesNo() returns only once the box is answered. The function set here runs in the box's
    // own event loop, where it waits for the box, notes its place and answers it.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr, 10000);
        QWidget* box = QApplication::activeModalWidget();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
        // Both facts are taken down while the box is open, as it may be gone after the answer. The
        // centres are compared later by the sum of both distances: 30 across and 40 down make 70,
        // which is within the limit of 100.
        parent = box->parentWidget();
        boxCentre = box->frameGeometry().center();
        // Return takes the default answer.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(shell.Messenger().AskYesNo("Do you accept these terms of use ?", false), false);
    QCOMPARE(parent, frame);
    // Centred on the window, give or take the box's own decoration.
    QVERIFY2((boxCentre - frame->frameGeometry().center()).manhattanLength() < 100,
             qPrintable(QStringLiteral("box centre %1,%2, window centre %3,%4")
                            .arg(boxCentre.x()).arg(boxCentre.y())
                            .arg(frame->frameGeometry().center().x()).arg(frame->frameGeometry().center().y())));
}

// The front end's one question: the course, by the names of its pages in
// the folder, shown until the reader closes the window; the window is gone
// (and lets go of the folder) before the exit code comes back.
void ViewerWindowTest::shownCourseOpensOnItsFrontPageUntilTheWindowCloses()
{
    QtStubShell shell(std::nullopt);
    shell.SetApplicationName("Pond Life");
    const LockedPartLookup partTwoLocked = [](const std::string& name) -> std::optional<std::string> {
        if (name != "Part Two.html")
            return std::nullopt;
        return MakeLockedPartPage("Pond Life", name, 3);
    };
    const std::vector<std::string> written = m_extract->WrittenNames();
    // The course starts on "Part One.html" while its contents page is another file, so the
    // headings can tell the first page apart from the one that Home opens.
    const CourseToShow course{"Pond Life", *m_extract, {written.begin(), written.end()}, "Part One.html",
                              "PackageIndex2.html", "help.html", partTwoLocked, partTwoLocked};
    QStringList headings;
    QString lockedText;
    shell.SetEventLoop([&](CMainFrame& frame) {
        // Without an action this waits for the load that was already under way when the event loop
        // began. Unlike Load() it does not look at whether the load succeeded, just that it ended.
        const auto loaded = [&frame](const std::function<void()>& action) {
            QSignalSpy finished(frame.View(), &QWebEngineView::loadFinished);
            if (action)
                action();
            return finished.wait(20000);
        };
        const auto text = [&frame](const QString& script) {
            QVariant result;
            bool done = false;
            frame.View()->page()->runJavaScript(script, [&](const QVariant& value) {
                result = value;
                done = true;
            });
            return QTest::qWaitFor([&done] { return done; }, 10000) ? result.toString() : QString();
        };
        if (!loaded({}))
            return 1;
        headings << text("document.getElementById('h').textContent");
        if (!loaded([&frame] { frame.OnHelp(); }))
            return 1;
        headings << text("document.getElementById('h').textContent");
        if (!loaded([&frame] { frame.OnHome(); }))
            return 1;
        headings << text("document.getElementById('h').textContent");
        if (!loaded([&frame] { frame.Navigate("Part Two.html"); }))
            return 1;
        lockedText = text("document.body.innerText");
        // The reader closes the window, which ends the event loop.
        QTimer::singleShot(0, &frame, [&frame] {
            frame.close();
            QCoreApplication::exit(0);
        });
        // The 7 differs from the 1 used for a failed step and from an ordinary 0, so its arrival
        // below shows that ShowCourse() passes on the loop's own result.
        return QApplication::exec() == 0 ? 7 : 1;
    });
    QCOMPARE(shell.ShowCourse(course), 7);
    QCOMPARE(headings, (QStringList{"Part One", "Help", "Contents"}));
    QVERIFY2(lockedText.contains(QStringLiteral("will be available in 3 days")), qPrintable(lockedText));
    QVERIFY(shell.Window() == nullptr);
}

void ViewerWindowTest::engineDataFollowsTheHome()
{
    QTemporaryDir home;
    // With this variable set, the data would go where it points. Unset, the place follows from the
    // home folder: .local/share below it.
    qunsetenv("XDG_DATA_HOME");
    {
        QtStubShell shell(home.path().toStdString());
        shell.SetApplicationName("My Course");
        QWebEngineProfile* profile = shell.Window()->View()->page()->profile();
        QVERIFY(!profile->isOffTheRecord());
        // Named after the package's title, as its store is.
        const QString folder = home.path() + "/.local/share/Kestravale/My Course";
        QCOMPARE(profile->persistentStoragePath(), folder);
        QCOMPARE(profile->cachePath(), folder);
        // Fetched pages are cached in memory only, while cookies may be kept on disk from one run
        // to the next.
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
    }
    {
        // No home at all: nothing is kept, and nothing goes to "/".
        QtStubShell shell(std::nullopt);
        // Without a home there is no store, and the caller gets a null pointer that it has to
        // check.
        QVERIFY(!shell.OpenProfileStore("Kestravale", "My Course"));
        shell.SetApplicationName("My Course");
        QVERIFY(shell.Window()->View()->page()->profile()->isOffTheRecord());
    }
}

// Run once as it is and once with QT_SCALE_FACTOR=2: page and menu scale
// together, nothing is cut off, and the screen is kept for a look.
void ViewerWindowTest::screenshotAtThisScale()
{
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    QCOMPARE(m_frame->devicePixelRatioF(), scale);
    // The engine may take over the window's scale a little later than Qt does, so this is polled.
    QTRY_COMPARE_WITH_TIMEOUT(Eval("window.devicePixelRatio").toDouble(), scale, 5000);
    // The page is laid out for the view's whole width, in the same units.
    QCOMPARE(Eval("window.innerWidth").toInt(), m_frame->View()->width());
    QMenuBar* bar = m_frame->menuBar();
    for (QAction* action : bar->actions())
        QVERIFY2(bar->rect().contains(bar->actionGeometry(action)), qPrintable(action->text()));
    QVERIFY(m_frame->frameGeometry().width() <= m_frame->screen()->geometry().width());

    const QString folder = qEnvironmentVariable("KV_ARTEFACTS");
    // The measurements above have already been checked by now, so without a folder just the
    // picture is left out.
    if (folder.isEmpty())
        QSKIP("no artefacts folder given (KV_ARTEFACTS)");
    QVERIFY(QDir().mkpath(folder));
    QTest::qWait(1000); // the page painted
    const QPixmap shot = m_frame->screen()->grabWindow(m_frame->winId());
    // The scale is part of the name, so that the runs at 1 and 2 write viewer_window_scale1.png
    // and viewer_window_scale2.png side by side.
    const QString file = folder + QStringLiteral("/viewer_window_scale%1.png").arg(scale);
    QVERIFY(shot.save(file));
    qInfo("screenshot: %s", qPrintable(file));
}


int ProgramMain(int argc, char** argv)
{
    // The engine refuses to start as root with its sandbox on. The variable has to be set before
    // the engine starts, and for any other user the sandbox stays on.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine accepts a new address scheme only before it is started, so the order here
    // matters: first the shared OpenGL setting and the scheme, then the application object.
    RegisterCourseScheme();
    QApplication application(argc, argv);
    ViewerWindowTest test;
    // The result is the number of failed tests, so as an exit code 0 means that all of them
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "viewer_window_test.moc"

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
