#include "stub/viewer/course_scheme.h"

#include "common/file_kind.h"
#include "common/page_charset.h"
#include "stub/runtime/extract_folder.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Pages are read whole to find their charset only up to this size; a larger
// one goes as it is, as the server sends it.
constexpr qint64 kMaxDecodedPageBytes = 64 << 20;

// What the engine is told a stored file is; it sniffs nothing on a scheme of
// our own, so a style sheet or a video needs its type named, and a page the
// charset the engine would have read it in as a file.
QByteArray ContentTypeOf(const std::string& name, const QByteArray* page)
{
    const FileKind* kind = FindFileKind(name);
    if (kind == nullptr)
        return "application/octet-stream";
    QByteArray type(kind->mimeType.data(), static_cast<qsizetype>(kind->mimeType.size()));
    if (page != nullptr) {
        const std::string charset = PageCharset(std::string_view(page->constData(), static_cast<std::size_t>(page->size())));
        if (!charset.empty())
            type += "; charset=" + QByteArray::fromStdString(charset);
    }
    return type;
}

} // namespace

void RegisterCourseScheme()
{
    QWebEngineUrlScheme scheme(kCourseSchemeName);
    // A host gives the pages a real origin (local storage, same-origin
    // frames); there is one host and no port.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Neither local nor allowed local access: to the engine these are pages
    // like a web site's, which may load no file: or qrc: address (a local
    // scheme could not even load its own pictures). Not SecureScheme:
    // adverts over plain http still load, as they do in browser mode. A
    // page from elsewhere is kept out by the handler.
    scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl CourseUrlOfName(const std::string& name)
{
    // Every byte but the unreserved ones percent-encoded: a name that is not
    // UTF-8, or holds "?" or "#", reaches the handler as it is.
    const QByteArray path = "/" + QByteArray::fromStdString(name).toPercentEncoding();
    QUrl url;
    url.setScheme(QString::fromLatin1(kCourseSchemeName));
    url.setHost(QString::fromLatin1(kCourseHost));
    url.setPath(QString::fromLatin1(path), QUrl::TolerantMode);
    return url;
}

std::optional<std::string> CourseNameOfUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kCourseSchemeName) || url.host() != QLatin1String(kCourseHost) ||
        url.port() != -1 || !url.userInfo().isEmpty())
        return std::nullopt;
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    if (!encoded.startsWith('/'))
        return std::nullopt;
    const std::string name = QByteArray::fromPercentEncoding(encoded.mid(1)).toStdString();
    // A stored name is one plain name: no folder, no zero byte.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return std::nullopt;
    return name;
}

CCourseScheme::CCourseScheme(FolderSource folder, QObject* parent) : QWebEngineUrlSchemeHandler(parent),
    m_folder(std::move(folder))
{
}

void CCourseScheme::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Only the course's own pages and the window itself (no initiator: Home,
    // Help, the first page, history) ask; a web page shown in the view, or
    // an advert's frame, gets nothing of the course.
    const QUrl initiator = job->initiator();
    if (!initiator.isEmpty() && (initiator.scheme() != QLatin1String(kCourseSchemeName) ||
                                 initiator.host() != QLatin1String(kCourseHost))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const ExtractFolder* folder = m_folder ? m_folder() : nullptr;
    const std::optional<std::string> name = CourseNameOfUrl(job->requestUrl());
    if (folder == nullptr || !name) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The schedule before the file: a part not yet released is never sent,
    // however its address is asked for; the contents page is made for this
    // moment, and a part released since the start is written out first.
    if (m_lockedPart) {
        if (const std::optional<std::string> page = m_lockedPart(job->requestUrl())) {
            auto* answer = new QBuffer(job);
            answer->setData(QByteArray::fromStdString(*page));
            if (!answer->open(QIODevice::ReadOnly)) {
                job->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            }
            job->reply(ContentTypeOf(*name, &answer->data()), answer);
            return;
        }
    }
    // Only a file this run wrote, and only while it is still that file: the
    // same rule as browser mode's server. Nothing is ever found by a path.
    if (!folder->Wrote(*name)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const int fd = ::openat(folder->Descriptor(), name->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the file: the engine reads it as it needs, and it goes
    // with the job.
    auto* file = new QFile(job);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    if (ClassifyStoredFile(*name) == StoredKind::Page && file->size() <= kMaxDecodedPageBytes) {
        auto* page = new QBuffer(job);
        page->setData(file->readAll());
        const bool read = file->error() == QFileDevice::NoError && page->size() == file->size();
        delete file;
        if (!read || !page->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        job->reply(ContentTypeOf(*name, &page->data()), page);
        return;
    }
    job->reply(ContentTypeOf(*name, nullptr), file);
}

} // namespace kv
