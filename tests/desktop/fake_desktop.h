/*
 * Stands in for the desktop behind IDesktopServices, so that a test can set the answers first, run
 * a hand-off and then compare the log. Opening and starting only record the request and return the
 * scripted flag; nothing is launched. Writing and deleting are recorded and then passed to one
 * shared WrittenPrivateFiles object.
 */
#pragma once
// A desktop whose answers a test scripts; it logs every request in order.
// Private files are written for real (into the test's temporary folder).

#include "stub/desktop/browser_hand_off.h"
#include "stub/desktop/posix/private_file.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class FakeDesktop final : public IDesktopServices {
public:
    bool OpenAddress(const std::string& address) override
    {
        log.push_back("open-address " + address);
        return openAddressWorks;
    }
    bool OpenFile(const std::string& path) override
    {
        log.push_back("open-file " + path);
        return openFileWorks;
    }
    std::optional<std::string> FindProgram(const std::string& name) override
    {
        // Logged before the lookup, so programs that are missing leave a line too.
        log.push_back("find " + name);
        const auto it = programs.find(name);
        return it == programs.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool StartProgram(const std::string& path, const std::string& argument) override
    {
        log.push_back("start " + path + " " + argument);
        return startWorks;
    }
    // Leaves no line in the log, so expected logs need none for it.
    std::optional<std::string> GetTempDirectory() override { return tempFolder; }
    bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes) override
    {
        log.push_back("write " + path);
        return m_files.Write(messenger, path, bytes);
    }
    void DeleteFile(const std::string& path) override
    {
        log.push_back("delete " + path);
        m_files.Delete(path);
    }

    // The answers start as refusals; a test switches on just the ways it wants to work.
    bool openAddressWorks = false;
    bool openFileWorks = false;
    bool startWorks = false;
    std::map<std::string, std::string> programs; // name -> path of the ones present
    std::optional<std::string> tempFolder;
    std::vector<std::string> log;

private:
    WrittenPrivateFiles m_files;
};

} // namespace kv
