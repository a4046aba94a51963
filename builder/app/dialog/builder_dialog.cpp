#include "builder/app/dialog/builder_dialog.h"

#include "builder/app/core/advert_picture.h"
#include "builder/app/core/course_parts.h"
#include "builder/app/dialog/digits_validator.h"
#include "builder/app/dialog/image_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QWindow>
#include <QVBoxLayout>

#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kv {

namespace {

// Dialog units: a quarter of the font's average character width across, an
// eighth of its height down. Sizes in these units keep the dialog's
// proportions at any font size and DPI.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetricsF metrics(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_x = metrics.horizontalAdvance(alphabet) / 52.0 / 4.0;
        m_y = metrics.height() / 8.0;
    }
    int X(double units) const { return static_cast<int>(std::lround(units * m_x)); }
    int Y(double units) const { return static_cast<int>(std::lround(units * m_y)); }
    QSize Size(double width, double height) const { return {X(width), Y(height)}; }

private:
    double m_x = 1.5;
    double m_y = 1.625;
};

// The dialog's grid, in dialog units.
constexpr double kMarginLeft = 7;
constexpr double kMarginTop = 8;
constexpr double kMarginRight = 7;
constexpr double kMarginBottom = 6;
constexpr double kLabelWidth = 78; // labels from the left margin to the fields at 85
constexpr double kFieldWidth = 274;
constexpr double kShortFieldWidth = 229; // beside a button
constexpr double kButtonGap = 5;
constexpr double kRowHeight = 14;
constexpr double kButtonHeight = 12;
constexpr double kSmallButtonWidth = 40;
constexpr double kSelectButtonWidth = 47;
constexpr double kFilenameLeftGap = 5; // from the Select Folder button to the line
constexpr double kFilenameWidth = 246;  // the line ends at 359, as the fields do
constexpr double kSelectFolderWidth = 52;
constexpr double kSelectFolderGap = 2;
constexpr double kPartsListHeight = 40;
constexpr double kFilenameHeight = 8;
constexpr double kAdTextHeight = 44;

QString Text(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(control))
        return editor->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return {};
}

void SetText(QWidget* control, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text);
        line->setCursorPosition(0);
    } else if (auto* editor = qobject_cast<QPlainTextEdit*>(control)) {
        editor->setPlainText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

// The dialog shows one advert, and calls it by the words of its labels.
ValueAdvice DialogAdvice()
{
    ValueAdvice advice;
    advice.visibleAdvert = "Ad";
    return advice;
}

QPixmap Face(const char* name)
{
    return QPixmap(QStringLiteral(":/coursewright/%1").arg(QLatin1String(name)));
}

// Which kind of package the file is, by its first bytes (the program
// header), without reading the course behind them.
std::optional<PackagePlatform> PlatformOfFile(const std::string& path)
{
    constexpr std::uint64_t kHeaderBytes = 4096;
    const std::optional<OpenedFile> file = OpenRegularFile(path);
    if (!file)
        return std::nullopt;
    std::vector<unsigned char> head(static_cast<std::size_t>(std::min(file->size, kHeaderBytes)));
    const bool read = ReadAllBytesAt(file->fd, 0, head);
    CloseDescriptor(file->fd);
    return read ? PlatformOfProgram(head) : std::nullopt;
}

} // namespace

CBuilderDlg::CBuilderDlg(DialogServices services, BuilderOrigin origin, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint),
      m_services(services),
      m_origin(std::move(origin)),
      m_coreMessenger(services.messenger),
      m_core(BuilderServices{m_coreMessenger, services.profile, services.saveDialog, services.busy, *this,
                             services.clock, DialogAdvice()})
{
    setWindowTitle(QString::fromLatin1(kBuilderTitle));
    setObjectName(QStringLiteral("dialog102"));
    m_hooks.ShowState = [this] { UpdateData(false); };
    m_hooks.ConfirmOutsidePicture = [this](const std::string& path) {
        return m_services.messenger.AskYesNo(ReplaceAll(kCopyPictureQuestion, "%s", path), true);
    };
    m_hooks.LoadFolderSettings = [this] {
        if (m_core.LoadFolderSettings() == SettingsLoad::Loaded) {
            UpdateData(false);
            update();
        }
    };
    BuildControls();
    // The controls start from the empty state.
    UpdateData(false);
    // Saving over a package of the same course publishes its new edition.
    m_core.SetEditionOnReplace(true);
}

CBuilderDlg::~CBuilderDlg() = default;

void CBuilderDlg::BuildControls()
{
    const DialogUnits du(font());

    // The controls sit on one page inside a scroll area without a frame. The
    // dialog is exactly the page's size where the screen has room for it and
    // scrolls where it has not (a large scale factor on a small screen).
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // not a stop of its own in the tab order
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("page"));
    auto* root = new QVBoxLayout(m_page);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(du.X(kMarginLeft), du.Y(kMarginTop), du.X(kMarginRight), du.Y(kMarginBottom));
    root->setSpacing(0);

    // The faces are pictures of words: the same words name the button for a
    // screen reader, and the tooltip says what it does.
    auto makeButton = [&](int id, double width, const char* name, const char* tip) {
        auto* button = new ImageButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setFixedSize(du.Size(width, kButtonHeight));
        button->setAccessibleName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        m_buttons.push_back(button);
        return button;
    };
    auto bindText = [&](std::string BuilderState::*field, QWidget* control) {
        m_textBindings.push_back({field, control, {}, {}});
    };
    auto makeLine = [&](int id, std::string BuilderState::*field, double width) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QStringLiteral("edit%1").arg(id));
        line->setFixedSize(du.Size(width, kRowHeight));
        bindText(field, line);
        return line;
    };
    auto makeEditor = [&](int id, std::string BuilderState::*field, double height) {
        auto* editor = new QPlainTextEdit(this);
        editor->setObjectName(QStringLiteral("edit%1").arg(id));
        editor->setFixedSize(du.Size(kFieldWidth, height));
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        editor->setTabChangesFocus(true);
        bindText(field, editor);
        return editor;
    };
    // One row: its label at the left margin, the field, and perhaps a button.
    auto addRow = [&](int id, const char* label, QWidget* field, QWidget* button = nullptr,
                      double spaceBefore = 1, Qt::Alignment labelAlignment = Qt::AlignVCenter) {
        root->addSpacing(du.Y(spaceBefore));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* text = new QLabel(QString::fromLatin1(label), this);
        text->setObjectName(QStringLiteral("label%1").arg(id));
        text->setFixedWidth(du.X(kLabelWidth));
        text->setBuddy(field);
        row->addWidget(text, 0, labelAlignment);
        row->addWidget(field, 0, Qt::AlignVCenter);
        if (button) {
            row->addSpacing(du.X(kButtonGap));
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        root->addLayout(row);
    };

    // Visible controls, in tab order.
    m_selectFile = makeButton(1009, kSelectButtonWidth, "Select File", "Pick any one file of the course folder");
    // "Filename" until the controls are first filled from the (empty) state.
    auto* filename = new QLabel(QStringLiteral("Filename"), this);
    filename->setObjectName(QStringLiteral("static1029"));
    filename->setFixedSize(du.Size(kFilenameWidth, kFilenameHeight + 2));
    filename->setTextFormat(Qt::PlainText);
    bindText(&BuilderState::SourcePattern, filename);
    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(0);
    firstRow->addWidget(m_selectFile, 0, Qt::AlignVCenter);
    firstRow->addSpacing(du.X(kFilenameLeftGap));
    firstRow->addWidget(filename, 0, Qt::AlignVCenter);
    firstRow->addStretch(1);
    root->addLayout(firstRow);
    // The parts list goes in here, under the folder line, once made.
    const int partsRowIndex = root->count();

    addRow(1010, "Ecourse name", makeLine(1010, &BuilderState::ProductName, kFieldWidth), nullptr, 4);
    addRow(1012, "Site name", makeLine(1012, &BuilderState::WebName, kFieldWidth));
    addRow(1008, "Site link", makeLine(1008, &BuilderState::WebLink, kFieldWidth));
    addRow(1018, "Ad title", makeLine(1018, &BuilderState::AdvertTitle2, kFieldWidth));
    auto* adImage = makeLine(1021, &BuilderState::AdvertImageName2, kShortFieldWidth);
    adImage->setReadOnly(true);
    m_browse2 = makeButton(1061, kSmallButtonWidth, "Browse", "Pick the advert's image");
    addRow(1021, "Ad image", adImage, m_browse2);
    addRow(1019, "Ad text", makeEditor(1019, &BuilderState::AdvertText2, kAdTextHeight), nullptr, 2,
           Qt::AlignTop);
    addRow(1023, "Ad link text", makeLine(1023, &BuilderState::AdvertLinkText2, kFieldWidth));
    addRow(1020, "Ad link", makeLine(1020, &BuilderState::AdvertLink2, kFieldWidth));
    auto* days = makeLine(1025, &BuilderState::DaysApart, kFieldWidth);
    m_days = days;
    m_daysValidator = new DigitsValidator(days);
    days->setValidator(m_daysValidator);
    connect(days, &QLineEdit::textChanged, m_daysValidator, &DigitsValidator::TakeText);
    addRow(1025, "Days between parts", days);
    // Your name before Create: Tab from the days reaches the name first.
    auto* yourName = makeLine(1024, &BuilderState::YourName, kShortFieldWidth);
    m_create = makeButton(1028, kSmallButtonWidth, "Create", "Build the package");
    addRow(1024, "Your name", yourName, m_create, 46);
    // The one control added to the dialog comes after all of its own: how
    // every page looks is chosen once and remembered, so it needs no place
    // among the fields filled for each course.
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("pageLayout"));
    m_layout->addItem(QStringLiteral("Classic (as always)"));
    m_layout->addItem(QStringLiteral("Modern (fits every screen, light and dark)"));
    m_layout->setToolTip(QStringLiteral("How the pages of the package look"));
    addRow(1100, "Page layout", m_layout);

    // Hidden controls: the first advert and the flags. Their values come only
    // from the settings and go back unchanged; they take no part in layout.
    const auto hide = [](QWidget* control) {
        control->hide();
        control->setFocusPolicy(Qt::NoFocus);
    };
    hide(makeLine(1014, &BuilderState::AdvertTitle, kFieldWidth));
    auto* adImage1 = makeLine(1017, &BuilderState::AdvertImageName, kShortFieldWidth);
    adImage1->setReadOnly(true);
    hide(adImage1);
    m_browse1 = makeButton(1060, kSmallButtonWidth, "Browse", "Pick the first advert's image");
    hide(m_browse1);
    hide(makeEditor(1015, &BuilderState::AdvertText, kAdTextHeight));
    hide(makeLine(1022, &BuilderState::AdvertLinkText, kFieldWidth));
    hide(makeLine(1016, &BuilderState::AdvertLink, kFieldWidth));
    hide(makeLine(1013, &BuilderState::AffilSignupPage, kFieldWidth));
    hide(makeLine(1011, &BuilderState::WebAdvert, kFieldWidth));
    const struct {
        int id;
        const char* label;
        int BuilderState::*field;
    } checks[] = {
        {1032, "Include a front page in the software", &BuilderState::UseFrontPage},
        {1031, "Allow users to view web pages in their normal browser", &BuilderState::AllowExtract},
        {1033, "Force users to accept a liability disclaimer before using the package",
         &BuilderState::ShowDisclaimer},
    };
    for (const auto& check : checks) {
        auto* box = new QCheckBox(QString::fromLatin1(check.label), this);
        box->setObjectName(QStringLiteral("check%1").arg(check.id));
        hide(box);
        m_checkBindings.push_back({check.field, box});
    }

    // What this dialog adds, made after the rest so that it comes after it
    // in the tab order: Select Folder beside Select File, and under the
    // folder line the parts the build would make with their release days.
    m_selectFolder = makeButton(1100, kSelectFolderWidth, "Select Folder", "Pick the course folder itself");
    m_selectFolder->setObjectName(QStringLiteral("buttonSelectFolder"));
    firstRow->insertSpacing(1, du.X(kSelectFolderGap));
    firstRow->insertWidget(2, m_selectFolder, 0, Qt::AlignVCenter);
    m_partsList = new QListWidget(this);
    m_partsList->setObjectName(QStringLiteral("partsList"));
    m_partsList->setFixedSize(du.Size(kFieldWidth, kPartsListHeight));
    m_partsList->setSelectionMode(QAbstractItemView::NoSelection);
    m_partsList->setFocusPolicy(Qt::TabFocus);
    m_partsList->setAccessibleName(QStringLiteral("Parts"));
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* text = new QLabel(QStringLiteral("Parts"), this);
        text->setObjectName(QStringLiteral("labelPartsList"));
        text->setFixedWidth(du.X(kLabelWidth));
        text->setBuddy(m_partsList);
        row->addWidget(text, 0, Qt::AlignTop);
        row->addWidget(m_partsList, 0, Qt::AlignVCenter);
        row->addStretch(1);
        root->insertSpacing(partsRowIndex, du.Y(4));
        root->insertLayout(partsRowIndex + 1, row);
    }
    connect(days, &QLineEdit::textChanged, this, [this] { UpdatePartsList(false); });

    m_scroll->setWidget(m_page);
    outer->addWidget(m_scroll);
    // Where the dialog scrolls, the control that takes the focus comes wholly
    // into view (the scroll area alone shows a field's text cursor only).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !m_page->isAncestorOf(now))
            return;
        const QRect area(now->mapTo(m_page, QPoint(0, 0)), now->size());
        m_scroll->ensureVisible(area.center().x(), area.center().y(), area.width() / 2 + 2, area.height() / 2 + 2);
    });

    connect(m_selectFile, &QAbstractButton::clicked, this, &CBuilderDlg::OnSelectFile);
    connect(m_selectFolder, &QAbstractButton::clicked, this, &CBuilderDlg::OnSelectFolder);
    connect(m_browse2, &QAbstractButton::clicked, this, &CBuilderDlg::OnBrowseAdvertImage2);
    connect(m_browse1, &QAbstractButton::clicked, this, &CBuilderDlg::OnBrowseAdvertImage);
    connect(m_create, &QAbstractButton::clicked, this, &CBuilderDlg::OnCreate);
}

bool CBuilderDlg::InitDialog()
{
    if (!m_origin.checkBrandTable(m_services.messenger))
        return false;
    m_compilerTable = m_origin.readCompilerTable();

    const QIcon icon(QStringLiteral(":/coursewright/coursewright.png"));
    setWindowIcon(icon);

    m_create->SetFace(Face("create.png"));
    m_selectFile->SetFace(Face("select_file.png"));
    m_selectFolder->SetFace(Face("select_folder.png"));
    m_browse1->SetFace(Face("browse.png"));
    m_browse2->SetFace(Face("browse.png"));

    // Every background white: the dialog, the fields and the labels.
    QPalette white = palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        white.setColor(role, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_core.LoadSettingsFromProfile();
    UpdateData(false);

    if (!m_core.TakeStubImage(m_compilerTable, m_origin.ownPath))
        return false;
    // The save dialog then offers a Windows package too.
    return !m_origin.readWindowsStubTable ||
           m_core.TakeWindowsStubImage(m_origin.readWindowsStubTable(), m_origin.ownPath);
}

void CBuilderDlg::UpdateData(bool save)
{
    BuilderState& state = m_core.State();
    if (!save)
        m_daysValidator->TakeText(QString::fromStdString(state.DaysApart));
    for (auto& binding : m_textBindings) {
        if (save) {
            const QString now = Text(binding.control);
            state.*binding.field = now == binding.shownText ? binding.shown : now.toStdString();
        } else {
            binding.shown = state.*binding.field;
            SetText(binding.control, QString::fromStdString(binding.shown));
            binding.shownText = Text(binding.control);
        }
    }
    if (save)
        state.Layout = m_layout->currentIndex() == 1 ? PageLayout::Modern : PageLayout::Classic;
    else
        m_layout->setCurrentIndex(state.Layout == PageLayout::Modern ? 1 : 0);
    for (const auto& binding : m_checkBindings) {
        if (save) {
            const auto checked = binding.control->checkState();
            state.*binding.field = checked == Qt::Checked ? 1 : checked == Qt::PartiallyChecked ? 2 : 0;
        } else {
            const int value = state.*binding.field;
            binding.control->setTristate(value == 2);
            binding.control->setCheckState(value == 1   ? Qt::Checked
                                           : value == 2 ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
        }
    }
}

void CBuilderDlg::OnSelectFile()
{
    UpdateData(true);
    if (kv::OnSelectFile(m_core.State(), m_services.openDialog, m_services.profile, m_hooks))
        UpdatePartsList(true);
}

void CBuilderDlg::OnSelectFolder()
{
    UpdateData(true);
    if (kv::OnSelectFolder(m_core.State(), m_services.openDialog, m_services.profile, m_hooks))
        UpdatePartsList(true);
}

void CBuilderDlg::UpdatePartsList(bool replan)
{
    if (replan)
        m_partTitles = PlanCourseParts(m_core.State());
    const std::string days = Trim(m_days->text().toStdString());
    const std::int64_t between = days.empty() ? 0 : ParseLeadingInt(days);
    m_partsList->clear();
    for (const std::string& line : PartLines(m_partTitles, between))
        m_partsList->addItem(QString::fromStdString(line));
    if (m_partTitles.empty()) {
        m_partsList->addItem(m_core.State().SourcePath.empty()
                                 ? QStringLiteral("Select File or Select Folder to see the parts")
                                 : QStringLiteral("The folder holds no part yet"));
        m_partsList->item(0)->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
}

void CBuilderDlg::CoreMessenger::ShowInformation(const std::string& text)
{
    if (text != kPackageCreated)
        m_inner.ShowInformation(text);
}

std::string CreatedText(const std::string& path, std::string_view kind, std::size_t parts)
{
    return std::string(kPackageCreated) + "\n\n" + path + "\n" + std::string(kind) + ", " + std::to_string(parts) +
           (parts == 1 ? " part" : " parts");
}

void CBuilderDlg::OnBrowseAdvertImage2()
{
    UpdateData(true);
    kv::OnBrowseAdvertImage2(m_core.State(), m_services.openDialog, m_hooks);
}

void CBuilderDlg::OnBrowseAdvertImage()
{
    UpdateData(true);
    kv::OnBrowseAdvertImage(m_core.State(), m_services.openDialog, m_hooks);
}

void CBuilderDlg::OnCreate()
{
    UpdateData(true);
    const std::optional<std::string> written = m_core.Create();
    if (!written) {
        if (m_closeRequested)
            reject();
        return;
    }
    UpdateData(true);
    UpdatePartsList(true);
    // The box names what was made; the dialog stays open for the next build.
    const std::string_view kind =
        PlatformOfFile(*written) == PackagePlatform::Windows ? "Windows package" : "Linux package";
    const std::string text = CreatedText(*written, kind, m_partTitles.size());
    if (m_services.showCreated)
        m_services.showCreated(text, GetFolderOfPathNoSlash(*written));
    else
        m_services.messenger.ShowInformation(text);
}

void CBuilderDlg::RequestClose()
{
    // Honoured once the build has returned (OnCreate), after its message.
    m_closeRequested = true;
}

void CBuilderDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button takes Enter as a click; anywhere else Enter is the
        // dialog's default command, which ends the program without building
        // and without saving.
        for (auto* button : m_buttons) {
            if (button->hasFocus()) {
                button->click();
                event->accept();
                return;
            }
        }
        UpdateData(true);
        accept();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CBuilderDlg::FitToScreen(const QScreen* screen)
{
    const QSize page = m_page->sizeHint();
    if (!screen) {
        setFixedSize(page);
        return;
    }
    // The window frame, once the window system has drawn one; until then
    // the allowance Qt itself assumes when it places a dialog.
    QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible() || frame.isEmpty())
        frame = QSize(10, 40);
    const QSize room = screen->availableGeometry().size() - frame;
    if (page.width() <= room.width() && page.height() <= room.height()) {
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedSize(page);
        return;
    }
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A bar across takes height, a bar down takes width.
    const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    const int barHeight = m_scroll->horizontalScrollBar()->sizeHint().height();
    QSize size = page;
    if (size.height() > room.height())
        size.rwidth() += barWidth;
    if (size.width() > room.width())
        size.rheight() += barHeight;
    setFixedSize(size.boundedTo(room));
}

void CBuilderDlg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // The screen the dialog opens on: where the mouse is, as the dialog
        // places itself, or its own.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        FitToScreen(screen ? screen : this->screen());
        if (windowHandle() && !m_followsScreen) {
            m_followsScreen = true;
            connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* now) { FitToScreen(now); });
        }
    }
    QDialog::showEvent(event);
}

bool CBuilderDlg::event(QEvent* event)
{
    // Help (F1 or the title bar's help) is taken and nothing is shown.
    if (event->type() == QEvent::WhatsThis || event->type() == QEvent::EnterWhatsThisMode) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

} // namespace kv
