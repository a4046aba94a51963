// The browser mode's request parser and request logic on arbitrary bytes:
// nothing may be read past the input, and only a request that names the
// token and a file of the package may get that file.
#include "stub/browser/course_server.h"
#include "stub/browser/http_request.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";
constexpr std::uint16_t kPort = 40000;

class OneFile final : public IOpenedFile {
public:
    std::uint64_t Size() const override { return 13; }
    std::optional<std::size_t> Read(std::span<char> buffer) override
    {
        const std::string_view bytes = m_done ? "" : "<body>x</body";
        m_done = true;
        const std::size_t n = std::min(buffer.size(), bytes.size());
        std::memcpy(buffer.data(), bytes.data(), n);
        return n;
    }
    bool Seek(std::uint64_t offset) override
    {
        m_done = offset > 0;
        return offset <= 13;
    }

private:
    bool m_done = false;
};

class FakeFolder final : public IPackageFolder {
public:
    std::unique_ptr<IOpenedFile> Open(const std::string& name) override
    {
        if (name != "page.html" && name != "Part One.html")
            __builtin_trap(); // a name that is not in the package reached the folder
        return std::make_unique<OneFile>();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const http::ParseResult parsed = http::ParseRequest(bytes);
    if (parsed.status == http::ParseStatus::Complete && parsed.consumed > size)
        __builtin_trap();
    if (parsed.status != http::ParseStatus::Complete)
        return 0;

    FakeFolder folder;
    CourseServer server(std::string(kToken), kPort, [](const std::string&) { return std::string(); });
    server.ShowCourse("Course", folder, {"page.html", "Part One.html"}, "page.html", "page.html", "");
    const Response response = server.Handle(parsed.request, 0);
    if (response.head.substr(0, 9) != "HTTP/1.1 " || response.head.size() < 4 ||
        response.head.substr(response.head.size() - 4) != "\r\n\r\n")
        __builtin_trap();
    if (response.status == 200 && parsed.request.target.find(kToken) != 1)
        __builtin_trap();
    return 0;
}

} // namespace kv
