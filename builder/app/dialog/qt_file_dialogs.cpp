#include "builder/app/dialog/qt_file_dialogs.h"

#include "builder/app/dialog/file_filter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include <vector>

namespace kv {

namespace {

// Qt's own dialog rather than the desktop's: its name filters ignore letter
// case (a course image may be PHOTO.JPG) and it behaves the same everywhere.
void ApplyCommonOptions(QFileDialog& dialog, const std::string& title, const std::string& filter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setNameFilter(QString::fromStdString(ConvertFileFilter(filter)));
}

std::optional<std::string> ChosenFile(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return QDir::cleanPath(files.front()).toStdString();
}

// A folder that no longer exists would leave the dialog in an odd place; the
// platform's choice (the working folder) is the expected fallback.
void StartIn(QFileDialog& dialog, const std::string& folder)
{
    const QString qFolder = QString::fromStdString(folder);
    if (!qFolder.isEmpty() && QDir(qFolder).exists())
        dialog.setDirectory(qFolder);
}

} // namespace

std::optional<std::string> QtOpenFileDialog::AskOpenFile(const OpenFileRequest& request)
{
    QFileDialog dialog(m_parent);
    ApplyCommonOptions(dialog, request.title, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (request.folder)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    StartIn(dialog, request.initialFolder);
    if (!request.initialFileName.empty())
        dialog.selectFile(QString::fromStdString(request.initialFileName));
    return ChosenFile(dialog);
}

std::optional<SaveFileAnswer> QtSaveFileDialog::AskSaveFile(const SaveFileRequest& request)
{
    QFileDialog dialog(m_parent);
    ApplyCommonOptions(dialog, request.title, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askBeforeOverwrite);
    // Qt adds the suffix only to a name without one, as asked: that of the
    // kind of file chosen, so "course" under "Windows package (*.exe)"
    // becomes course.exe.
    std::string fallback = request.defaultExtension;
    if (!fallback.empty() && fallback.front() == '.')
        fallback.erase(0, 1);
    const std::vector<std::string> suffixes = FilterSuffixes(request.filter);
    const auto suffixOf = [&](qsizetype index) {
        const bool own = index >= 0 && static_cast<std::size_t>(index) < suffixes.size() &&
                         !suffixes[static_cast<std::size_t>(index)].empty();
        return QString::fromStdString(own ? suffixes[static_cast<std::size_t>(index)] : fallback);
    };
    dialog.setDefaultSuffix(suffixOf(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &suffixOf](const QString& filter) {
        dialog.setDefaultSuffix(suffixOf(dialog.nameFilters().indexOf(filter)));
    });
    StartIn(dialog, request.startFolder);
    if (!request.presetName.empty())
        dialog.selectFile(QString::fromStdString(request.presetName));
    auto path = ChosenFile(dialog);
    if (!path)
        return std::nullopt;
    const qsizetype chosen = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
    return SaveFileAnswer{std::move(*path), chosen < 0 ? std::size_t{0} : static_cast<std::size_t>(chosen)};
}

void QtBusyCursor::BeginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtBusyCursor::EndBusy()
{
    QApplication::restoreOverrideCursor();
}

} // namespace kv
