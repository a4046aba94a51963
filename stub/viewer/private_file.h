#pragma once
// Writing a file in a folder that other users can write to (the temporary
// folder): never through a symbolic link, never into a file another user owns
// or one that is linked elsewhere, readable and writable by the user only.

#include <string>
#include <string_view>

namespace kv {

class IMessenger;

// Creates or rewrites the regular file at path with mode 0600. "Failed to
// write file %s" and false when the file cannot be written or the name is
// taken by something that is not the user's own plain file.
bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes);

} // namespace kv
