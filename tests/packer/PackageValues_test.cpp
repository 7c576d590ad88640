// The value checks shared by VelsPack and the programs, and the PACKAGE resource format.
#include "PackageValues.h"
#include <gtest/gtest.h>
#include <zlib.h>

using Package::Key;

namespace {

// Gives every key a text that fits its type, then replaces the ones whose keys have stricter
// rules. The result has to pass every check in Package::Encode, because the round trip and the
// damage cases both start from it. A new key with its own rules needs a line after the loop.
Package::Values Sample() {
    Package::Values values;
    for (size_t i = 0; i < Package::KeyCount; ++i) {
        const auto& info = Package::Keys()[i];
        // Index and enum value are taken as the same number, which holds while the enum follows
        // the order of Package::Keys(). EveryKeyIsFoundByItsExactName checks that pairing.
        const Key key = static_cast<Key>(i);
        switch (info.ValueType) {
            case Package::Type::Boolean: values.Set(key, "true"); break;
            // The four parts all differ, so a mixed up order would show when the version is read
            // back.
            case Package::Type::Version: values.Set(key, "2.5.0.17"); break;
            // The last choice is taken because its index is not 0; a reader that always answered 0
            // would otherwise go unnoticed.
            case Package::Type::Choice: values.Set(key, std::string(info.Choices.back())); break;
            default: values.Set(key, "Text of " + std::string(info.Name)); break;
        }
    }
    values.Set(Key::AppName, "Kestrel Notes \xC3\xA9t\xC3\xA9");
    values.Set(Key::ExeOfPath, "bin\\Kestrel.exe");
    values.Set(Key::AppModelID, "Kestrel.Notes");
    values.Set(Key::HelpLink, "https://kestrel.example/help");
    values.Set(Key::UpdateLink, "");
    values.Set(Key::SupportLink, "mailto:help@kestrel.example");
    values.Set(Key::InstallPathAll, "%PROGRAMFILES%\\Kestrel");
    values.Set(Key::InstallPathUser, "C:\\Apps\\Kestrel\\");
    return values;
}

TEST(PackageValues, EveryKeyIsFoundByItsExactName) {
    for (size_t i = 0; i < Package::KeyCount; ++i) {
        const auto& info = Package::Keys()[i];
        ASSERT_EQ(Package::FindKey(info.Name), static_cast<Key>(i)) << info.Name;
    }
    // Letter case counts: "appname" differs from the real name in case alone and is still unknown.
    EXPECT_FALSE(Package::FindKey("appname"));
    EXPECT_FALSE(Package::FindKey(""));
}

TEST(PackageValues, VersionsHaveOneToFourPartsOfSixteenBits) {
    const struct { const char* text; bool valid; const char* canonical; } cases[] = {
        {"1", true, "1.0.0.0"},           {"1.3", true, "1.3.0.0"},     {"1.3.0.0", true, "1.3.0.0"},
        {"65535.0.0.65535", true, "65535.0.0.65535"},                  {"65536", false, ""},
        {"1.2.3.4.5", false, ""},         {"1..2", false, ""},          {"", false, ""},
        {"1.2.", false, ""},              {"v1.2", false, ""},          {"1.2-beta", false, ""},
        {" 1.2", false, ""},              {"000001", false, ""},
    };
    for (const auto& c : cases) {
        const auto version = Package::ParseVersion(c.text);
        ASSERT_EQ(version.has_value(), c.valid) << c.text;
        // Refused texts have no version to print, so the canonical form is compared for the
        // accepted ones alone.
        if (version) {
            EXPECT_EQ(version->Text(), c.canonical);
        }
    }
}

TEST(PackageValues, EachCheckRefusesWhatWindowsOrThePackageCannotUse) {
    // The third field is a fragment that the message must contain, and an empty one means that the
    // value must be accepted. The long texts sit one step past their limits: 129 characters
    // against 128, and MaxValueBytes + 1. In "\xC3\x28" the first byte announces a two-byte
    // character, but the second cannot continue it.
    const struct { Key key; std::string text; const char* problem; } cases[] = {
        {Key::AppName, "Kestrel", ""},
        {Key::AppName, "", "must not be empty"},
        {Key::AppName, "   ", "must not be empty"},
        {Key::AppName, "Kestrel/Notes", "cannot hold the character '/'"},
        {Key::AppName, "Kestrel: Notes", "cannot hold the character ':'"},
        {Key::AppName, " Kestrel", "blank"},
        {Key::AppName, "Kes\ttrel", "control characters"},
        {Key::AppFullName, "", "must not be empty"},
        {Key::Publisher, " ", "must not be empty"},
        {Key::ExeOfPath, "Kestrel.exe", ""},
        {Key::ExeOfPath, "bin/Kestrel.exe", ""},
        {Key::ExeOfPath, "..\\Kestrel.exe", "\"..\""},
        {Key::ExeOfPath, "C:\\Kestrel.exe", "':'"},
        {Key::ExeOfPath, "\\Kestrel.exe", "relative"},
        {Key::ExeOfPath, "bin\\\\Kestrel.exe", "empty part"},
        {Key::ExeOfPath, "CON.exe", "reserved device name CON"},
        {Key::ExeOfPath, "Kestrel.exe.", "ends with a dot"},
        {Key::AppModelID, "", ""},
        {Key::AppModelID, "Kestrel.Notes.Main", ""},
        {Key::AppModelID, "Kestrel..Notes", "\"..\""},
        {Key::AppModelID, "Kestrel\\Notes", "'\\'"},
        {Key::AppModelID, "Kestrel Notes", "blanks"},
        {Key::AppModelID, std::string(129, 'k'), "128"},
        {Key::HelpLink, "", ""},
        {Key::HelpLink, "https://kestrel.example/a%20b", ""},
        {Key::HelpLink, "HTTP://kestrel.example", ""},
        {Key::HelpLink, "kestrel.example", "https://"},
        {Key::HelpLink, "https://", "no address"},
        {Key::HelpLink, "https://kestrel.example/a b", "blanks"},
        {Key::HelpLink, "javascript:alert(1)", "https://"},
        {Key::InstallPathAll, "%PROGRAMFILES%\\Kestrel", ""},
        {Key::InstallPathAll, "shell:ProgramFiles\\Kestrel", ""},
        {Key::InstallPathAll, "D:\\Apps\\Kestrel", ""},
        {Key::InstallPathAll, "Kestrel", "absolute folder"},
        {Key::InstallPathAll, "\\Apps\\Kestrel", "absolute folder"},
        {Key::InstallPathAll, "C:", "absolute folder"},
        {Key::InstallPathAll, "%PROGRAMFILES%\\..\\Windows", "\"..\""},
        {Key::InstallPathAll, "%PROGRAMFILES%\\Kes|trel", "'|'"},
        {Key::InstallPathAll, "", "must not be empty"},
        {Key::AppModelShowSettings, "true", ""},
        {Key::AppModelShowSettings, "True", "true or false"},
        {Key::AppModelShowSettings, "1", "true or false"},
        {Key::ProgramVersion, "1.3", ""},
        {Key::ProgramVersion, "1.3.0.70000", "65535"},
        {Key::InstallSupport, "ThisUser", ""},
        {Key::InstallSupport, "thisuser", "one of Both, AllUser, ThisUser"},
        {Key::Compression, "deflate", ""},
        {Key::Compression, "lzma", ""},
        {Key::Compression, "LZMA", "one of deflate, lzma"},
        {Key::AppDescription, "\xC3\x28", "UTF-8"},
        {Key::AppDescription, std::string(Package::MaxValueBytes + 1, 'x'), "longer than"},
    };
    for (const auto& c : cases) {
        const std::string problem = Package::ValueProblem(c.key, c.text);
        // The text is cut to 40 bytes because the last case is longer than MaxValueBytes and would
        // flood the test log.
        SCOPED_TRACE(std::string(Package::Info(c.key).Name) + " = " + c.text.substr(0, 40));
        // Accepted values need their own branch: find("") succeeds in any string, so the search
        // below would pass even when a good value was refused.
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(PackageValues, WindowsNamesRefuseDevicesTrailingDotsAndForbiddenCharacters) {
    // A device name is recognised in any letter case and with an extension or a blank behind it,
    // so "Nul .log" is reported as NUL. COM0 and CONSOLE merely resemble device names and pass.
    // The escape in "a\x01z" ends before the z, because z is not a hexadecimal digit.
    const struct { const char* name; const char* problem; } cases[] = {
        {"readme.txt", ""},        {"CON", "CON"},          {"con.txt", "CON"},     {"Nul .log", "NUL"},
        {"COM1", "COM1"},          {"lpt9.dat", "LPT9"},    {"COM0", ""},           {"CONSOLE", ""},
        {"name.", "dot"},          {"name ", "blank"},      {"a:b", "':'"},         {"a*b", "'*'"},
        {"a?b", "'?'"},            {"a\"b", "'\"'"},        {"a<b", "'<'"},         {"a|b", "'|'"},
        {"a\x01z", "control"},     {"", "empty"},           {".hidden", ""},        {"\xE2\x82\xAC.txt", ""},
    };
    for (const auto& c : cases) {
        const std::string problem = Package::WindowsNameProblem(c.name);
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
}

TEST(PackageValues, AResourceGivesBackEveryStoredValue) {
    const Package::Values values = Sample();
    const Package::Values back = Package::Decode(Package::Encode(values));
    for (size_t i = 0; i < Package::KeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        // Keys that are not stored were set in the sample as well, so their absence here shows
        // that Encode left them out.
        if (Package::Info(key).Stored())
            EXPECT_EQ(back.Text(key), values.Text(key)) << Package::Info(key).Name;
        else
            EXPECT_FALSE(back.Has(key)) << Package::Info(key).Name << " is VelsPack's and not stored";
    }
    EXPECT_TRUE(back.Boolean(Key::CanBeRun));
    EXPECT_EQ(back.VersionOf(Key::ProgramVersion).Parts, (std::array<uint32_t, 4>{2, 5, 0, 17}));
    // Choice answers with an index into the key's list: Both is 0, AllUser 1 and ThisUser 2, the
    // last one, which Sample picked.
    EXPECT_EQ(back.Choice(Key::InstallSupport), 2u);
}

TEST(PackageValues, EncodingRefusesAMissingOrInvalidValueByName) {
    Package::Values values = Sample();
    // This is the one bad value in an otherwise valid set, so the error has to name this key and
    // no other.
    values.Set(Key::AppModelID, "a\\b");
    try {
        Package::Encode(values);
        FAIL() << "encoded an invalid value";
    } catch (const Package::Error& e) {
        EXPECT_NE(std::string(e.what()).find("AppModelID"), std::string::npos) << e.what();
    }
    // With a single key set, the refusal comes from the keys that are missing.
    Package::Values partial;
    partial.Set(Key::AppName, "Kestrel");
    EXPECT_THROW(Package::Encode(partial), Package::Error);
}

// A resource whose header and CRC are made right again after a change, so that the checks behind them
// are reached.
std::string Resealed(std::string bytes) {
    // The total size sits in bytes 8 to 11, lowest byte first: 300 is 0x12C and is written as 2C
    // 01 00 00. The input must hold the full 16-byte header, or the subtraction below would wrap
    // around.
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    // The CRC covers what follows the header, from byte 16 on. Neither the size nor the CRC field
    // is part of it, so the order of the two writes does not matter.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 16), static_cast<uInt>(bytes.size() - 16)));
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(PackageValues, DamagedResourcesAreRefusedWithTheirReason) {
    const std::string good = Package::Encode(Sample());
    // Each change works on a fresh copy of the good resource, so no case inherits the damage of
    // another.
    const auto changed = [&](auto change) {
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    // This is the byte just before the name, so nameAt + 1 is its first letter and the renamed key
    // reads "ZppName".
    const size_t nameAt = good.find("AppName") - 1;
    const size_t valueAt = good.find("Kestrel Notes");
    // Changes that are not resealed must be caught by the magic, the format, the size or the CRC.
    // The resealed ones get past those and reach the reading of keys and values. The same kind of
    // cut therefore gives two reasons: a wrong length when the header is left alone, and a value
    // cut short when it is made to agree.
    const struct { const char* label; std::string bytes; const char* reason; } cases[] = {
        {"empty", "", "not a package"},
        {"another magic", changed([](std::string& b) { b[0] = 'X'; }), "not a package"},
        {"a newer format", changed([](std::string& b) { b[4] = 2; }), "format 2"},
        {"cut short", good.substr(0, good.size() - 3), "bytes long"},
        {"one bit flipped", changed([&](std::string& b) { b[valueAt] ^= 1; }), "CRC-32"},
        {"bytes after the values", Resealed(good + "x"), "more than the keys"},
        {"a key renamed", Resealed(changed([&](std::string& b) { b[nameAt + 1] = 'Z'; })), "where AppName belongs"},
        {"a value cut", Resealed(good.substr(0, good.size() - 2)), "cut short"},
        {"an invalid value", Resealed(changed([&](std::string& b) { b[valueAt] = '/'; })), "AppName:"},
        {"a count that lies", Resealed(changed([](std::string& b) { b[6] = 1; })), "lacks the key"},
    };
    for (const auto& c : cases) {
        try {
            Package::Decode(c.bytes);
            // ADD_FAILURE lets the loop go on, where FAIL would leave the test and hide the
            // remaining cases.
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Package::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
    }
}

TEST(PackageValues, TypedReadsOfTheWrongTypeThrow) {
    const Package::Values values = Sample();
    EXPECT_THROW(values.Boolean(Key::AppName), Package::Error);
    EXPECT_THROW(values.VersionOf(Key::CanBeRun), Package::Error);
    EXPECT_THROW(values.Choice(Key::ProgramVersion), Package::Error);
    // A key that was never set throws too, rather than reading as an empty text.
    EXPECT_THROW(Package::Values().Text(Key::AppName), Package::Error);
}

TEST(PackageValues, Utf16LengthCountsSurrogatePairsTwice) {
    EXPECT_EQ(Package::Utf16Length("abc"), 3u);
    // Five bytes but three characters, so the length is not a byte count.
    EXPECT_EQ(Package::Utf16Length("\xC3\xA9t\xC3\xA9"), 3u);
    // One character of four bytes lies beyond U+FFFF and takes two UTF-16 units.
    EXPECT_EQ(Package::Utf16Length("\xF0\x9F\x8E\xB5"), 2u);
    EXPECT_FALSE(Package::IsUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(Package::IsUtf8("\xC0\xAF"));      // overlong
    EXPECT_TRUE(Package::IsUtf8("\xF0\x9F\x8E\xB5"));
}

}  // namespace
