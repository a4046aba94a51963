// The main window and the browser view with the real browser engine, under a
// virtual X server: pages from a folder like the extraction folder.

#include "stub/viewer/browser_hand_off.h"
#include "stub/viewer/input_filter.h"
#include "stub/viewer/loftmere_view.h"
#include "stub/viewer/main_frame.h"

#include <QAction>
#include <QApplication>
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

#include <unistd.h>

namespace kv {

namespace {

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
    void unmarkedLinkAndCoursePageLoadInTheView();
    void homeBackForwardAndHelp();
    void helpWithoutAHelpPageDoesNothing();
    void rightClickAndCtrlShortcutsReachNothing();
    void menuKeyStillOpensTheBrowsersMenu();
    void pageTitleNeverChangesTheCaption();

private:
    void WritePage(const QString& name, const QString& body, const QString& title = QString());
    QString Path(const QString& name) const { return m_pFolder->filePath(name); }
    void Load(const std::function<void()>& action);
    QVariant Eval(const QString& script);
    // A real left click on the link, as the reader gives it: the browser
    // treats script-made navigations differently in its history.
    void ClickLink(const QString& id);
    QUrl Url() const { return m_pFrame->View()->url(); }

    std::unique_ptr<QTemporaryDir> m_pFolder;
    std::unique_ptr<CMainFrame> m_pFrame;
    QStringList m_handedOver;
    std::string m_strHelpPage;
};

void ViewerWindowTest::WritePage(const QString& name, const QString& body, const QString& title)
{
    QFile file(Path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(("<html><head><title>" + title + "</title>" + kRecorder + "</head><body>" + body + "</body></html>")
                   .toUtf8());
}

void ViewerWindowTest::init()
{
    g_bCtrlDown = false;
    m_handedOver.clear();
    m_pFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pFolder->isValid());
    WritePage("PackageIndex2.html",
              "<h1 id='h'>Contents</h1>"
              "<a id='web' href='http://linkzxfrwpkf.example.com/news?id=7'>web</a> "
              "<a id='webnew' target='_blank' href='https://linkzxfrwpkf.example.org/'>new</a> "
              "<a id='part' href='Part%20One.html'>Part One</a> "
              "<a id='plain' href='other.html'>other</a>");
    WritePage("Part One.html", "<h1 id='h'>Part One</h1>");
    WritePage("other.html", "<h1 id='h'>Other</h1>");
    WritePage("help.html", "<h1 id='h'>Help</h1>");
    m_strHelpPage = Path("help.html").toStdString();

    CoursePages pages{[this] { return Path("PackageIndex2.html").toStdString(); },
                      [this] { return m_strHelpPage; }};
    m_pFrame = std::make_unique<CMainFrame>(std::move(pages), std::make_unique<RecordingHandOff>(m_handedOver));
    m_pFrame->ShowMaximized();
    m_pFrame->SetCaption("My Course");
    QVERIFY(QTest::qWaitForWindowExposed(m_pFrame.get()));
    Load([this] { m_pFrame->Navigate(Path("PackageIndex2.html").toStdString()); });
}

void ViewerWindowTest::cleanup()
{
    m_pFrame.reset();
    m_pFolder.reset();
}

void ViewerWindowTest::Load(const std::function<void()>& action)
{
    QSignalSpy finished(m_pFrame->View(), &QWebEngineView::loadFinished);
    action();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.takeFirst().at(0).toBool(), true);
}

QVariant ViewerWindowTest::Eval(const QString& script)
{
    QVariant result;
    bool done = false;
    m_pFrame->View()->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

void ViewerWindowTest::ClickLink(const QString& id)
{
    const QVariantList box = Eval("(() => { const r = document.getElementById('" + id +
                                  "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                 .toList();
    QCOMPARE(box.size(), 2);
    QWidget* input = m_pFrame->View()->focusProxy();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

void ViewerWindowTest::menuBarHoldsFiveCommandsOnly()
{
    QStringList labels;
    for (QAction* action : m_pFrame->menuBar()->actions()) {
        labels << action->text();
        QVERIFY(action->menu() == nullptr);
        QVERIFY(action->shortcuts().isEmpty());
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(labels, (QStringList{"Home", "Back", "Forward", "Print", "Help"}));
    QVERIFY(m_pFrame->findChild<QStatusBar*>() == nullptr);
    QVERIFY(m_pFrame->findChild<QToolBar*>() == nullptr);
    QVERIFY(m_pFrame->windowState() & Qt::WindowMaximized);
    QCOMPARE(m_pFrame->windowTitle(), QStringLiteral("My Course"));
}

void ViewerWindowTest::contentsPageIsShown()
{
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

void ViewerWindowTest::markedLinkStaysAndIsHandedOver()
{
    ClickLink("web");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{"http://example.com/news?id=7"}, 10000);
    QTest::qWait(300);
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

void ViewerWindowTest::markedLinksTheEngineCannotParse_data()
{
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
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{href}).toJson(QJsonDocument::Compact));
    Eval("(() => { const a = document.createElement('a'); a.id = 'odd'; a.textContent = 'odd link'; "
         "a.setAttribute('href', " + quoted + "[0]); " + (newWindow ? "a.target = '_blank'; " : "") +
         "document.body.prepend(a); })()");
    ClickLink("odd");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{target}, 10000);
    QTest::qWait(300);
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Contents"));
}

void ViewerWindowTest::markedLinkForANewWindowIsHandedOver()
{
    ClickLink("webnew");
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver, QStringList{"https://example.org/"}, 10000);
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
}

void ViewerWindowTest::unmarkedLinkAndCoursePageLoadInTheView()
{
    Load([this] { ClickLink("plain"); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("other.html")));
    Load([this] { m_pFrame->View()->back(); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
    Load([this] { ClickLink("part"); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("Part One.html")));
    QCOMPARE(Eval("document.getElementById('h').textContent").toString(), QStringLiteral("Part One"));
    QVERIFY(m_handedOver.isEmpty());
}

void ViewerWindowTest::homeBackForwardAndHelp()
{
    Load([this] { ClickLink("part"); });
    Load([this] { m_pFrame->OnHelp(); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("help.html")));
    Load([this] { m_pFrame->OnBack(); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("Part One.html")));
    Load([this] { m_pFrame->OnForward(); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("help.html")));
    Load([this] { m_pFrame->OnHome(); });
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
    // Forward with nothing ahead: refused quietly.
    m_pFrame->OnForward();
    QTest::qWait(300);
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
}

void ViewerWindowTest::helpWithoutAHelpPageDoesNothing()
{
    m_strHelpPage.clear();
    QSignalSpy started(m_pFrame->View(), &QWebEngineView::loadStarted);
    m_pFrame->OnHelp();
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    QCOMPARE(Url(), QUrl::fromLocalFile(Path("PackageIndex2.html")));
}

void ViewerWindowTest::rightClickAndCtrlShortcutsReachNothing()
{
    QWidget* input = m_pFrame->View()->focusProxy();
    QVERIFY(input);
    input->setFocus();
    QSignalSpy printRequests(m_pFrame->View(), &QWebEngineView::printRequested);
    const QPoint where(40, 40);

    QTest::mouseClick(input, Qt::RightButton, {}, where);
    QTest::mouseDClick(input, Qt::RightButton, {}, where);
    QTest::keyClick(input, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    // What passes: a left click, and P typed once Ctrl is up again.
    QTest::mouseClick(input, Qt::LeftButton, {}, where);
    QTest::keyClick(input, Qt::Key_P);

    QTRY_COMPARE_WITH_TIMEOUT(Eval("window.seen.join(' ')").toString(), QStringLiteral("mousedown:0 mouseup:0 keydown:p"),
                              10000);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(printRequests.count(), 0);
    QCOMPARE(Eval("window.getSelection().toString()").toString(), QString());
}

void ViewerWindowTest::menuKeyStillOpensTheBrowsersMenu()
{
    // The keyboard's menu key is no right-button event: the filter lets it
    // through and the browser shows its menu as it would for any key.
    QWidget* input = m_pFrame->View()->focusProxy();
    QVERIFY(input);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Menu);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 10000);
    QApplication::activePopupWidget()->close();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() == nullptr, 5000);
    // The mouse still raises nothing.
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(40, 40));
    QTest::qWait(500);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
}

void ViewerWindowTest::pageTitleNeverChangesTheCaption()
{
    m_pFrame->SetCaption("Fish [*] & Chips");
    QCOMPARE(m_pFrame->windowTitle().replace("[*][*]", "[*]"), QStringLiteral("Fish [*] & Chips"));
    QSignalSpy titles(m_pFrame->View(), &QWebEngineView::titleChanged);
    Eval("document.title = 'Another title'");
    QTRY_COMPARE_WITH_TIMEOUT(m_pFrame->View()->title(), QStringLiteral("Another title"), 5000);
    QTest::qWait(100);
    QVERIFY(titles.count() > 0);
    QCOMPARE(m_pFrame->windowTitle().replace("[*][*]", "[*]"), QStringLiteral("Fish [*] & Chips"));
}


int ProgramMain(int argc, char** argv)
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ViewerWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "viewer_window_test.moc"

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
