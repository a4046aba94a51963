#pragma once
// The course's own address scheme in the window: "loftmere://course/<name>"
// is the file <name> that this run extracted, read through the extraction
// folder's descriptor, and nothing else. Pages get one origin of their own,
// as in browser mode, instead of file: URLs, which would let a page (or an
// advert's script inside it) read any file the reader can read.
//
// To the engine the scheme is like a web site's: its pages may load nothing
// local, so file: and qrc: stay out of reach of every course page, while
// remote pictures, styles and scripts load as on any web page. Only the
// course's own pages and the window itself are answered.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>
#include <string>

namespace kv {

class ExtractFolder;

inline constexpr char kCourseSchemeName[] = "loftmere";
inline constexpr char kCourseHost[] = "course";

// Tells the browser engine about the scheme. It must be called once before
// the QApplication is made, as the engine reads the list when it starts.
void RegisterCourseScheme();

// The address of a stored file's name, taken as bytes.
QUrl CourseUrlOfName(const std::string& name);
// The stored name an address of the scheme names; nullopt for any address
// that is not one plain name on the course host.
std::optional<std::string> CourseNameOfUrl(const QUrl& url);

// Answers the engine's requests from the folder the run holds; the folder
// is asked for on every request, since it is made after the window.
class CCourseScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using FolderSource = std::function<const ExtractFolder*()>;
    CCourseScheme(FolderSource folder, QObject* parent);

    // The page an address is answered with in place of its file, whoever
    // asks for it (a link, a script's fetch, a frame): a part still to come,
    // the contents page of this moment; nullopt to serve the file.
    using LockedPartSource = std::function<std::optional<std::string>(const QUrl& url)>;
    void SetLockedParts(LockedPartSource lockedPart) { m_lockedPart = std::move(lockedPart); }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    FolderSource m_folder;
    LockedPartSource m_lockedPart;
};

} // namespace kv
