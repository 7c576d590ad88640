/*
 * Tests the check that decides whether a folder belongs to one account alone, and the code that
 * makes such folders. The first half feeds hand-made security descriptors to the check in memory,
 * so no folder with odd rights has to exist on disk. The second half creates real folders below a
 * scratch folder and asks the same check about their paths. An empty string from the check means
 * private and other text is the reason why not; the tests leave the wording free.
 */
#include "Vel.PrivateFolders.h"
#include "Core.Errors.h"
#include "Core.Strings.h"
#include "TestLinks.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>
#include <cwctype>
#include <memory>
#include <string>

using TestLinks::ScratchFolder;
using Vel::WhyNotPrivate;

namespace {

// Two accounts of the same domain that differ in the last number, 1001 against 1002, so a check
// that compared SIDs loosely would mix them up.
constexpr const wchar_t* Account = L"S-1-5-21-1111-2222-3333-1001";
constexpr const wchar_t* Stranger = L"S-1-5-21-1111-2222-3333-1002";

// The conversion functions used here return memory from LocalAlloc, which must go back through
// LocalFree and not delete; unique_ptr skips the deleter for a null pointer.
struct LocalFreer {
    void operator()(void* p) const noexcept { ::LocalFree(p); }
};

// The rule applied to a descriptor written as SDDL; "ACCT" and "OTHER" stand for the account and
// another user.
std::wstring Verdict(std::wstring sddl) {
    sddl = Core::ReplaceAll(Core::ReplaceAll(sddl, L"ACCT", Account), L"OTHER", Stranger);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                       nullptr))
        << Core::ToUtf8(sddl);
    std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    PSID account = nullptr;
    EXPECT_TRUE(::ConvertStringSidToSidW(Account, &account));
    std::unique_ptr<void, LocalFreer> ownedAccount(account);
    return WhyNotPrivate(descriptor, account);
}

// ---------------------------------------------------------------- the rule

TEST(PrivateFolderRule, WhoMayChangeTheFolderAndWhoOwnsIt) {
    struct Case {
        const wchar_t* name;
        const wchar_t* sddl;
        bool isPrivate;
    };
    // An access entry reads type;flags;rights;object;inherited object;who, so WD means "change
    // permissions" in the third field and "everyone" in the last. The masks 0x1301ff and 0x1301bf
    // differ by 0x40, the right tested alone in the "delete children" row. An entry with IO does
    // not apply to the folder itself, yet such a grant to others is expected to spoil privacy,
    // because files made inside would inherit it.
    const Case cases[] = {
        // What this program makes, without and with administrator rights.
        {L"made for the account", L"O:ACCTD:P(A;OICI;FA;;;ACCT)(A;OICI;FA;;;SY)", true},
        {L"made elevated", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true},
        // What Wine reports for a folder of mode 755: everyone may read and list.
        {L"everyone reads", L"O:ACCTD:(A;OICI;FA;;;SY)(A;OICI;FA;;;ACCT)(A;OICI;0x1200a9;;;WD)", true},
        {L"owned by SYSTEM", L"O:SYD:(A;OICI;FA;;;SY)", true},
        {L"a stranger is denied", L"O:ACCTD:(D;OICI;FA;;;OTHER)(A;OICI;FA;;;ACCT)", true},
        {L"a stranger may read", L"O:ACCTD:(A;OICI;FR;;;OTHER)(A;OICI;FA;;;ACCT)", true},
        // Somebody else may change it.
        {L"everyone writes (Wine, mode 777)", L"O:ACCTD:(A;OICI;FA;;;SY)(A;OICI;FA;;;ACCT)(A;OICI;0x1301ff;;;WD)", false},
        {L"users modify", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;OICI;0x1301bf;;;BU)", false},
        {L"another user full", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;OICI;FA;;;OTHER)", false},
        {L"generic write", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;GW;;;AU)", false},
        {L"add file only", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;0x2;;;WD)", false},
        {L"add subfolder only", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;0x4;;;WD)", false},
        {L"delete only", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;SD;;;WD)", false},
        {L"change permissions", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;WD;;;WD)", false},
        {L"take ownership", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;WO;;;WD)", false},
        {L"delete children", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;0x40;;;WD)", false},
        {L"granted to files made inside only", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;OICIIO;FA;;;WD)", false},
        {L"creator owner", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;OICIIO;FA;;;CO)", false},
        {L"owner rights", L"O:ACCTD:(A;OICI;FA;;;ACCT)(A;;FA;;;OW)", false},
        // Nobody's, or somebody else's.
        {L"no access list", L"O:ACCT", false},
        {L"owned by another user", L"O:OTHERD:P(A;OICI;FA;;;ACCT)", false},
        {L"owned by nobody (Wine: another host user)", L"O:AND:(A;OICI;FA;;;SY)(A;OICI;FA;;;AN)", false},
        {L"owned by users", L"O:BUD:P(A;OICI;FA;;;ACCT)", false},
    };
    for (const Case& c : cases) {
        const std::wstring why = Verdict(c.sddl);
        // Compares emptiness, not text; the reason goes into the failure message.
        EXPECT_EQ(why.empty(), c.isPrivate) << Core::ToUtf8(c.name) << ": " << Core::ToUtf8(why);
    }
}

// Descriptors SDDL cannot write everywhere (Wine reads "NO_ACCESS_CONTROL" as an empty list and knows no
// object entries): a null access list, which lets anyone do anything, and an object entry for everyone.
TEST(PrivateFolderRule, ANullListOrAnObjectEntryForOthersIsNotPrivate) {
    PSID account = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(Account, &account));
    std::unique_ptr<void, LocalFreer> ownedAccount(account);
    PSID everyone = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-1-0", &everyone));
    std::unique_ptr<void, LocalFreer> ownedEveryone(everyone);

    // This descriptor is in absolute form: it keeps pointers to the owner SID and the list, not
    // copies, so both must live until the last check.
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&descriptor, account, FALSE));
    // Present is TRUE while the list pointer is null, which differs from a present but empty list:
    // that one grants nothing.
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_NE(WhyNotPrivate(&descriptor, account), L"");

    alignas(DWORD) BYTE buffer[512] = {};
    auto* acl = reinterpret_cast<PACL>(buffer);
    ASSERT_TRUE(::InitializeAcl(acl, sizeof(buffer), ACL_REVISION_DS));
    ASSERT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION_DS, FILE_ALL_ACCESS, account));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
    // A baseline: the list passes with the account's entry alone, so the refusal further down can
    // come from nothing but the added entry.
    EXPECT_EQ(WhyNotPrivate(&descriptor, account), L"") << "the account alone";
    // An object entry without object types: header, mask, flags, then the SID.
    alignas(DWORD) BYTE entry[64] = {};
    const DWORD sidLength = ::GetLengthSid(everyone);
    auto* object = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(entry);
    object->Header.AceType = ACCESS_ALLOWED_OBJECT_ACE_TYPE;
    // For S-1-1-0 the SID takes 12 bytes, so the size is 4 + 8 + 12 = 24, well inside the 64-byte
    // buffer.
    object->Header.AceSize = static_cast<WORD>(sizeof(ACE_HEADER) + 2 * sizeof(DWORD) + sidLength);
    object->Mask = FILE_GENERIC_WRITE;
    // With no flags set neither GUID is present, and the SID starts where ObjectType would be;
    // hence the copy to that field's address.
    object->Flags = 0;
    ASSERT_TRUE(::CopySid(sidLength, &object->ObjectType, everyone));
    // MAXDWORD appends at the end. The descriptor points at this same buffer, so it shows the new
    // entry without being set again.
    ASSERT_TRUE(::AddAce(acl, ACL_REVISION_DS, MAXDWORD, entry, object->Header.AceSize));
    EXPECT_NE(WhyNotPrivate(&descriptor, account), L"");
}

// ---------------------------------------------------------------- real folders

TEST(PrivateFolder, TheSddlNamesTheAccountOrAdministrators) {
    const std::wstring user = Vel::CurrentUserSid();
    ASSERT_EQ(user.rfind(L"S-1-5-", 0), 0u) << Core::ToUtf8(user);
    EXPECT_EQ(Vel::PrivateFolderSddl(false), L"O:" + user + L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;SY)");
    EXPECT_EQ(Vel::PrivateFolderSddl(true), L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)");
}

TEST(PrivateFolder, IsMadeFreshWithARandomNameAndCountsAsPrivate) {
    ScratchFolder scratch(L"private");
    for (bool elevated : {false, true}) {
        const std::wstring a = Vel::CreatePrivateFolder(scratch.Path(), elevated);
        // The second call passes the parent with a trailing backslash; the path compared below
        // must still hold a single one.
        const std::wstring b = Vel::CreatePrivateFolder(scratch.Path() + L"\\", elevated);
        EXPECT_NE(a, b);
        for (const std::wstring& folder : {a, b}) {
            const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
            EXPECT_EQ(folder, scratch.Path() + L"\\" + name);
            EXPECT_EQ(name.size(), 32u) << Core::ToUtf8(name);
            for (wchar_t c : name) EXPECT_TRUE(std::iswxdigit(c)) << Core::ToUtf8(name);
            EXPECT_TRUE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
            EXPECT_EQ(WhyNotPrivate(folder), L"") << Core::ToUtf8(folder);
        }
    }
}

// Two levels are missing, so the call would have to make a parent first; it must throw instead.
TEST(PrivateFolder, FailsWhenTheParentIsMissing) {
    ScratchFolder scratch(L"parent");
    EXPECT_THROW(Vel::CreatePrivateFolder(scratch.Path() + L"\\missing\\deeper", false), Core::EInOutError);
}

// (A folder that everyone may write to is tried end to end: Wine keeps access as host file modes, which
// a Windows program cannot widen.)
TEST(PrivateFolder, AMissingPathOrALinkIsNotPrivate) {
    ScratchFolder scratch(L"open");
    EXPECT_NE(WhyNotPrivate(scratch / L"missing"), L"");

    // The target is a private folder itself, so the refusal below can come only from the link in
    // the path.
    const std::wstring target = Vel::CreatePrivateFolder(scratch.Path(), false);
    const std::wstring link = scratch / L"link";
    const TestLinks::LinkKind kind = TestLinks::MakeLink(link, target, true);
    if (kind == TestLinks::LinkKind::None) GTEST_SKIP() << "no way to make a link here";
    EXPECT_NE(WhyNotPrivate(link), L"") << TestLinks::KindName(kind);
}

}  // namespace
