#include "stub/viewer/qt_desktop_services.h"

#include "stub/runtime/posix/posix_file_system.h"
#include "stub/desktop/posix/private_file.h"
#include "stub/desktop/posix/program_starter.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <unistd.h>

namespace kv {

namespace {

// The desktop's default handler. Started by us rather than through
// QDesktopServices, which counts a handler that fails at once as success.
constexpr char kDefaultHandler[] = "xdg-open";

} // namespace

bool QtDesktopServices::OpenAddress(const std::string& address)
{
    if (const std::optional<std::string> handler = FindProgram(kDefaultHandler))
        return StartProgram(*handler, address);
    // The address counts as already percent-encoded: a %20 in it is not escaped a second time.
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address));
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtDesktopServices::OpenFile(const std::string& path)
{
    if (const std::optional<std::string> handler = FindProgram(kDefaultHandler))
        return StartProgram(*handler, path);
    // fromLocalFile escapes characters such as # and ?, which would otherwise cut the path short
    // when read as a URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

std::optional<std::string> QtDesktopServices::FindProgram(const std::string& name)
{
    const QString path = QStandardPaths::findExecutable(QString::fromStdString(name));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

bool QtDesktopServices::StartProgram(const std::string& path, const std::string& argument)
{
    return StartDetachedProgram(path, argument);
}

std::optional<std::string> QtDesktopServices::GetTempDirectory()
{
    return GetTempDirectoryPath();
}

bool QtDesktopServices::WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes)
{
    return m_files.Write(messenger, path, bytes);
}

void QtDesktopServices::DeleteFile(const std::string& path)
{
    m_files.Delete(path);
}

} // namespace kv
