// rand_s: random numbers from the system's cryptographic generator.
#define _CRT_RAND_S
#include "Vel.PrivateFolders.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include <aclapi.h>
#include <sddl.h>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

namespace Vel {

namespace {

// Deleter for memory that Windows hands out to be released with LocalFree: the SID texts, SIDs and
// security descriptors obtained below. unique_ptr doesn't call it for a null pointer.
struct LocalFreer {
    void operator()(void* p) const noexcept { ::LocalFree(p); }
};
// Takes the pointer type as Windows names it (LPWSTR, PSID) and strips the pointer, since
// unique_ptr adds its own.
template <typename T>
using local_ptr = std::unique_ptr<std::remove_pointer_t<T>, LocalFreer>;

// A SID that cannot be converted reads as "?", which is enough for a message. Where the text is
// parsed again, as with CurrentUserSid, "?" is no valid SID, so that conversion fails instead of
// naming some other account.
std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
    local_ptr<LPWSTR> owned(text);
    // The result is copied into a wstring before owned frees the buffer.
    return text;
}

// Every right that changes a folder, its files or who may use them.
constexpr ACCESS_MASK ChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                       FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                       GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return sid && ::IsWellKnownSid(sid, type); }

// A null SID is never trusted, which the access list check relies on for entries whose SID it does
// not locate. With a null account only SYSTEM and Administrators remain.
bool IsTrusted(PSID sid, PSID account) {
    return sid && ((account && ::EqualSid(sid, account)) || IsWellKnown(sid, WinLocalSystemSid) ||
                   IsWellKnown(sid, WinBuiltinAdministratorsSid));
}

// 128 bits from the system's cryptographic generator, in hexadecimal.
std::wstring RandomName() {
    static constexpr wchar_t Digits[] = L"0123456789abcdef";
    std::wstring text;
    // Each round adds 32 bits as eight digits, highest four bits first, so leading zeros stay:
    // 0x00A1B2C3 gives "00a1b2c3", and the name is always 32 characters long.
    for (int i = 0; i < 4; ++i) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) throw Core::EInOutError(ERROR_GEN_FAILURE, L"No random name for a folder");
        for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
    }
    return text;
}

}  // namespace

std::wstring CurrentUserSid() {
    Core::unique_handle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        throw Core::EInOutError(::GetLastError(), L"Cannot read the account of this process");
    // The first call has no buffer and is expected to fail; it only reports the size needed. If it
    // leaves size at 0, the check below throws.
    DWORD size = 0;
    ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size))
        throw Core::EInOutError(::GetLastError(), L"Cannot read the account of this process");
    // User.Sid points into buffer, so the text has to be made while buffer still exists.
    return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

std::wstring PrivateFolderSddl(bool elevated) {
    // P: the list is protected, nothing of the folder above is inherited. OICI: files and folders made
    // inside inherit the same entries. FA: full access.
    if (elevated) return L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    // The same SID serves as owner and in the first entry, giving
    // "O:S-1-5-21-...D:P(A;OICI;FA;;;S-1-5-21-...)(A;OICI;FA;;;SY)".
    const std::wstring user = CurrentUserSid();
    return L"O:" + user + L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;SY)";
}

std::wstring CreatePrivateFolder(const std::wstring& parent, bool elevated) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(PrivateFolderSddl(elevated).c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        throw Core::EInOutError(::GetLastError(), L"Cannot describe the access to a private folder");
    local_ptr<PSECURITY_DESCRIPTOR> owned(descriptor);
    // The access list goes in with the creation itself, so the folder never exists with inherited
    // permissions. attributes only points to the descriptor, which owned must keep alive until
    // CreateDirectoryW returns.
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const std::wstring folder = Core::IncludeTrailingPathDelimiter(parent) + RandomName();
    // Fails with ERROR_ALREADY_EXISTS rather than use a folder someone else made under that name.
    if (!::CreateDirectoryW(folder.c_str(), &attributes)) {
        // Read at once, because building the message makes further calls that could replace the
        // last error.
        const DWORD error = ::GetLastError();
        throw Core::EInOutError(error, L"Cannot create the folder " + folder + L": " + Core::SysErrorMessage(error));
    }
    return folder;
}

std::wstring WhyNotPrivate(PSECURITY_DESCRIPTOR descriptor, PSID account) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!descriptor || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner)
        return L"it has no owner";
    // The owner is checked before the list because an owner can normally rewrite the access list,
    // whatever its entries say.
    if (!IsTrusted(owner, account)) return L"it belongs to " + SidText(owner);

    BOOL present = FALSE;
    PACL acl = nullptr;
    // A missing or null list grants everyone full access. An empty one is different: it grants
    // nothing, so the loop finds no entry to object to.
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present || !acl)
        return L"it has no access list, so anyone may change it";
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(acl, i, &ace)) return L"its access list cannot be read";
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        const UCHAR type = header->AceType;
        if (type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
            type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE)
            continue;  // taking rights away never opens a folder up
        // Every kind of entry starts with its header and its mask.
        const ACCESS_MASK mask = static_cast<const ACCESS_ALLOWED_ACE*>(ace)->Mask;
        // Read and execute access, mask 0x1200A9, shares no bit with ChangingRights, so any
        // account may hold it.
        if ((mask & ChangingRights) == 0) continue;
        // Only the plain kinds keep the SID right after the mask; any other kind that grants a change
        // counts as granting it to someone else.
        PSID sid = (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
                       ? reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart)
                       : nullptr;
        if (!IsTrusted(sid, account)) return L"its access list lets " + (sid ? SidText(sid) : L"others") + L" change it";
    }
    return L"";
}

std::wstring WhyNotPrivate(const std::wstring& path) {
    // Backup semantics are needed to open a folder at all, and the reparse point flag opens a link
    // itself instead of its target.
    Core::unique_file file(::CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return L"it cannot be opened: " + Core::SysErrorMessage(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info)) return L"it cannot be read";
    // Asked by name too: Wine marks its host's links so only there.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // Either source is enough to report a link. A failed query by name counts as 0, since
    // INVALID_FILE_ATTRIBUTES has every bit set and would look like a link.
    if ((info.dwFileAttributes | (attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes)) & FILE_ATTRIBUTE_REPARSE_POINT)
        return L"it is a link to somewhere else";

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Owner and list are read through the open handle, so they belong to the object whose
    // attributes were queried by handle above.
    const DWORD error = ::GetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                          nullptr, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return L"its permissions cannot be read: " + Core::SysErrorMessage(error);
    local_ptr<PSECURITY_DESCRIPTOR> owned(descriptor);

    PSID account = nullptr;
    // CurrentUserSid throws when the process token cannot be read, so that failure reaches the
    // caller as an exception, not as a reason in words.
    if (!::ConvertStringSidToSidW(CurrentUserSid().c_str(), &account)) return L"the account of this process is unknown";
    local_ptr<PSID> ownedAccount(account);
    return WhyNotPrivate(descriptor, account);
}

}  // namespace Vel
