/*
 * Reads the user's SID from the process token and builds a security descriptor from it. The
 * descriptor keeps pointers into the SID and ACL buffers instead of copies, so both must stay
 * alive and unmoved as long as it is used.
 */
#include "stub/runtime/win32/private_security.h"

namespace kv {

CurrentUser::CurrentUser()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    // This call only asks for the size, since a SID's length varies. The second call puts the SID
    // in the same buffer as the TOKEN_USER pointing to it.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        m_buffer.resize(size);
        if (!::GetTokenInformation(token, TokenUser, m_buffer.data(), size, &size))
            m_buffer.clear();
    }
    ::CloseHandle(token);
}

PSID CurrentUser::Sid() const
{
    return m_buffer.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(m_buffer.data())->User.Sid;
}

PrivateSecurity::PrivateSecurity()
{
    const PSID sid = m_user.Sid();
    if (sid == nullptr)
        return;
    // Protected: nothing is inherited from the temporary folder above.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
    // ACCESS_ALLOWED_ACE already holds the SID's first four bytes, so there is a little room to
    // spare: a 28-byte SID gives 8 + 12 + 28 = 48.
    m_acl.resize(aclSize);
    auto* acl = reinterpret_cast<PACL>(m_acl.data());
    // The chain stops at the first failure and leaves m_ok false.
    m_ok = ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
           ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS, sid) &&
           ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorOwner(&m_descriptor, sid, FALSE) &&
           ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) &&
           ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    m_attributes.nLength = sizeof m_attributes;
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    m_attributes.bInheritHandle = FALSE;
}

} // namespace kv
