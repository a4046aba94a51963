#pragma once
// Writing a file in a folder that other users can write to (the temporary
// folder): never through a symbolic link, never into a file another user owns
// or one that is linked elsewhere, readable and writable by the user only.

#include "stub/runtime/extract_folder.h"

#include <map>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;

// Creates or rewrites the regular file at path with mode 0600. "Failed to
// write file %s" and false when the file cannot be written or the name is
// taken by something that is not the user's own plain file. written, when
// given, gets what the file is after the last write.
bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                      FileIdentity* written = nullptr);

// The private files one run wrote, by path. A shared folder's name may be
// taken from under us (a link planted, the file swapped): each is deleted
// only while its path still names the very file this run wrote.
class WrittenPrivateFiles {
public:
    bool Write(IMessenger& messenger, const std::string& path, std::string_view bytes);
    // Deletes path when this run wrote it and it is still that file.
    void Delete(const std::string& path);

private:
    std::map<std::string, FileIdentity> m_written;
};

} // namespace kv
