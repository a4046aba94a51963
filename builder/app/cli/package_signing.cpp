/*
 * Signs a finished package by running osslsigncode as a child process and putting its output in
 * the package's place. SigningRequestOf turns the build options into a request; SignPackage takes
 * that and a tool path such as FindProgram returns. It builds the arguments, runs the tool with
 * any password on standard input, and renames the signed copy over the package. The tool's output
 * supplies the reason shown on failure.
 */
#include "builder/app/cli/package_signing.h"

#include "builder/app/cli/command_line.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/text_ops.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kv {

namespace {

constexpr std::size_t kMaxToolOutput = 64 * 1024; // what is kept of osslsigncode's words
constexpr mode_t kPackageMode = 0755;

struct Pipe {
    int read = -1;
    int write = -1;
    bool Open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    // Resets the descriptor to -1, so an end closed early is not closed again by the destructor,
    // when its number may belong to another file.
    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~Pipe()
    {
        Close(read);
        Close(write);
    }
};

std::vector<std::string> SignArguments(const SigningRequest& request, const std::string& in, const std::string& out)
{
    std::vector<std::string> args = {"osslsigncode", "sign"};
    if (request.pkcs12) {
        args.insert(args.end(), {"-pkcs12", *request.pkcs12});
    } else {
        // With no PKCS#12 file the module must be set; SigningRequestOf returns a request only
        // when at least one of them is.
        args.insert(args.end(), {"-pkcs11module", *request.pkcs11Module, "-certs", request.certificate, "-key",
                                 request.key});
    }
    // A password file wins over the environment's password; with neither, no -readpass is passed.
    if (request.passwordFile)
        args.insert(args.end(), {"-readpass", *request.passwordFile});
    else if (request.password)
        args.insert(args.end(), {"-readpass", "-"}); // from the pipe on standard input
    args.insert(args.end(), {"-h", "sha256", "-n", request.description});
    if (!request.link.empty())
        args.insert(args.end(), {"-i", request.link});
    if (request.timestamp)
        args.insert(args.end(), {"-ts", *request.timestamp});
    args.insert(args.end(), {"-in", in, "-out", out});
    return args;
}

// Runs tool with args; its standard output and error into said (bounded),
// input on its standard input. True when it ends with exit code 0.
bool RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& input,
             std::string& said)
{
    Pipe in;
    Pipe out;
    if (!in.Open() || !out.Open())
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes' own descriptors close on exec but these copies do not, so the child holds the
    // pipes only through its three standard streams.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Pipe::Close(in.read);
    // The parent's copy must be closed, or the read loop below would never see end of file after
    // the child exits.
    Pipe::Close(out.write);
    if (spawned != 0)
        return false;
    // A password is a few bytes: the pipe takes it whole, so writing it
    // first cannot wait on a child that waits on us.
    const auto ignore = std::signal(SIGPIPE, SIG_IGN);
    (void)!::write(in.write, input.data(), input.size());
    std::signal(SIGPIPE, ignore);
    // Gives the child end of input, so it cannot wait for more password.
    Pipe::Close(in.write);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out.read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Past the limit, output is still read but dropped, so the child never blocks on a full
        // pipe. The size is tested before appending, so said can pass the limit by up to 4095
        // bytes.
        if (said.size() < kMaxToolOutput)
            said.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What osslsigncode said, as one line: its last lines that are not blank
// or its closing "Failed".
std::string Summary(const std::string& said)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos)
            end = said.size();
        std::string line = Trim(std::string_view(said).substr(start, end - start));
        if (!line.empty() && line != "Failed")
            lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lines.empty())
        return "it gave no reason";
    std::string text = lines.front();
    // At most three lines are joined: kept lines a, b, c, d give "a; b; c".
    for (std::size_t i = 1; i < lines.size() && i < 3; ++i)
        text += "; " + lines[i];
    return text;
}

} // namespace

std::optional<SigningRequest> SigningRequestOf(const BuildOptions& options)
{
    if (!options.signPkcs12 && !options.signPkcs11)
        return std::nullopt;
    SigningRequest request;
    request.pkcs12 = options.signPkcs12;
    request.pkcs11Module = options.signPkcs11;
    request.certificate = options.signCertificate.value_or("");
    request.key = options.signKey.value_or("");
    request.passwordFile = options.signPasswordFile;
    // A variable that is set but empty still counts as a password, here an empty one; only an
    // unset variable leaves it out.
    if (const char* password = std::getenv(std::string(kSignPasswordVariable).c_str()))
        request.password = password;
    request.timestamp = options.signTimestamp;
    return request;
}

std::optional<std::string> FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // An empty entry means the current folder, and <= lets one at the very end count too. "/a::/b"
    // is tried as "/a", "." and "/b"; start is then 7, past the size of 6, and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        // A folder can pass the X_OK test as well, so the candidate must also be a regular file.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

bool SignPackage(const SigningRequest& request, const std::string& path, const std::string& tool,
                 IMessenger& messenger)
{
    // The signed copy is made in a fresh folder of our own beside the
    // package (osslsigncode writes only new files), so the rename that
    // follows stays on one file system and nobody's file is touched.
    std::string folder = path + ".signing-XXXXXX";
    const bool madeFolder = ::mkdtemp(folder.data()) != nullptr;
    const std::string signedPath = folder + "/signed";
    std::string said;
    bool ok = madeFolder;
    if (ok) {
        ok = RunTool(tool, SignArguments(request, path, signedPath), request.password.value_or(""), said);
        if (!ok && said.empty())
            said = "it could not be run";
    } else {
        said = "no folder could be made beside the package";
    }
    // The mode is set before the rename, so the file that appears at path is already executable.
    // Each step runs only if those before it succeeded.
    ok = ok && ::chmod(signedPath.c_str(), kPackageMode) == 0 && ::rename(signedPath.c_str(), path.c_str()) == 0;
    // After a successful rename the unlink finds nothing; after a failure it clears any partial
    // copy, since rmdir removes only an empty folder.
    if (madeFolder) {
        ::unlink(signedPath.c_str());
        ::rmdir(folder.c_str());
    }
    if (!ok) {
        ::unlink(path.c_str());
        ShowFormattedError(messenger, kSigningFailed, Summary(said));
    }
    return ok;
}

} // namespace kv
