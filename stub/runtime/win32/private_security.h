#pragma once
// What makes a file or folder the user's alone on Windows: the user as the
// owner and a protected access list that allows the user, and nobody
// else, everything. Folders pass it on to what is made inside them.

#include "common/win32/windows_api.h"

#include <vector>

namespace kv {

// The user this process runs as, from its token.
class CurrentUser {
public:
    CurrentUser();
    // Null when the token could not be read.
    PSID Sid() const;

private:
    std::vector<unsigned char> m_buffer;
};

// A security descriptor for CreateDirectoryW and CreateFileW.
class PrivateSecurity {
public:
    PrivateSecurity();
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    bool ok() const { return m_ok; }
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }
    PSECURITY_DESCRIPTOR Descriptor() { return &m_descriptor; }
    PSID User() const { return m_user.Sid(); }

private:
    CurrentUser m_user;
    std::vector<unsigned char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

} // namespace kv
