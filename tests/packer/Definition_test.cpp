// Reading a package definition: every key checked, every problem named by its key.
#include "Definition.h"
#include "Json.h"
#include <gtest/gtest.h>
#include <set>
#include <map>

using Package::Key;

namespace {

// A definition as key -> JSON text of the value.
using Members = std::vector<std::pair<std::string, std::string>>;

// Checks how Pack::ParseDefinition reads a package definition and how it words its refusals.
// Sample is a complete definition that must be accepted; With and Without derive a changed copy,
// and Json turns the result into text. Refusal parses such a text, checks the exit code and hands
// back the message, in which the tests look for key names and reasons. Where VELS_PACKAGE_SCHEMA
// is defined, a further test holds the key table against the JSON schema.
Members Sample() {
    return {
        {"AppName", "\"Kestrel Notes\""},
        {"AppDescription", "\"Notes that keep\""},
        {"AppFullName", "\"Kestrel Notes 2\""},
        {"AppDataPath", "\"%APPDATA%\\\\Kestrel\""},
        {"ExeOfPath", "\"Kestrel.exe\""},
        {"AppModelID", "\"\""},
        {"AppModelCustomIcon", "\"\""},
        {"AppModelShowSettings", "false"},
        {"AppModelUninstallUnregister", "true"},
        {"ProgramVersion", "\"2.1\""},
        {"Publisher", "\"Kestrel Works\""},
        {"HelpLink", "\"https://kestrel.example\""},
        {"UpdateLink", "\"\""},
        {"SupportLink", "\"\""},
        {"InstallPathAll", "\"%PROGRAMFILES%\\\\Kestrel\""},
        {"InstallPathUser", "\"%LOCALAPPDATA%\\\\Kestrel\""},
        {"EnableUninstaller", "true"},
        {"AddRecordToRegistry", "true"},
        {"InstallSupport", "\"Both\""},
        {"CanBeRun", "true"},
        {"HasEULA", "true"},
        {"AllowCreateShortcut", "true"},
        {"AllowCustomPath", "true"},
        {"AllowExtensions", "false"},
        {"AllowOptions", "false"},
        {"Payload", "\"files\""},
        {"License", "\"legal/licence.txt\""},
        {"Logo", "\"/art/logo.png\""},
    };
}

// Writes one member per line after the opening brace, so member i (from 0) stands on line i + 2.
// Values are inserted as they are and must already be JSON text, with their own quotes; keys are
// not escaped.
std::string Json(const Members& members) {
    std::string text = "{\n";
    // The last member gets no comma, since the reader refuses a comma before '}'.
    for (size_t i = 0; i < members.size(); ++i)
        text += "  \"" + members[i].first + "\": " + members[i].second + (i + 1 < members.size() ? ",\n" : "\n");
    return text + "}\n";
}

// Works on its own copy, so the caller's list is unchanged. A key already present keeps its
// position and gets the new value, which avoids a duplicate key; a new key goes to the end. The
// value is JSON text: "\"x\"" is a string, while "null" or "1.2" is not.
Members With(Members members, const std::string& key, const std::string& value) {
    for (auto& member : members)
        if (member.first == key) {
            member.second = value;
            return members;
        }
    members.emplace_back(key, value);
    return members;
}

// A key that is not in the list leaves the copy as it was.
Members Without(Members members, const std::string& key) {
    std::erase_if(members, [&](const auto& m) { return m.first == key; });
    return members;
}

// Handed over along with the text: relative files are resolved against its folder, and messages
// must name it.
const Pack::fs::path File = "/work/kestrel/package.json";

// Returns the message of the expected refusal. A wrong exit code is recorded without stopping, so
// the caller still checks the text. Exceptions other than PackError pass through and fail the test
// in the framework.
std::string Refusal(const Members& members, Pack::Exit expected) {
    try {
        Pack::ParseDefinition(Json(members), File);
    } catch (const Pack::PackError& e) {
        EXPECT_EQ(e.Code, expected) << e.what();
        return e.what();
    }
    // Reached only when parsing threw nothing. The empty message returned next also fails the
    // caller's searches.
    ADD_FAILURE() << "accepted";
    return {};
}

TEST(Definition, TheSampleIsReadWithCanonicalValuesDefaultsAndResolvedFiles) {
    const Pack::Definition d = Pack::ParseDefinition(Json(Sample()), File);
    EXPECT_EQ(d.Values.Text(Key::AppName), "Kestrel Notes");
    // The sample's four backslashes in C++ source are two in the JSON text and one in the value.
    EXPECT_EQ(d.Values.Text(Key::AppDataPath), "%APPDATA%\\Kestrel");
    // The sample says "2.1"; missing parts of a version are filled with zeros up to four.
    EXPECT_EQ(d.Values.Text(Key::ProgramVersion), "2.1.0.0");
    EXPECT_EQ(d.Values.Text(Key::AppModelShowSettings), "false");
    EXPECT_EQ(d.Values.Text(Key::Compression), "deflate") << "an optional key left out holds its default";
    EXPECT_EQ(d.Values.Text(Key::Icon), "");
    EXPECT_EQ(d.Payload, Pack::fs::path("/work/kestrel/files"));
    // A relative file is joined to the definition's folder, whereas the logo below starts with a
    // slash and stays as written.
    EXPECT_EQ(d.License, Pack::fs::path("/work/kestrel/legal/licence.txt"));
    EXPECT_EQ(d.Logo, Pack::fs::path("/art/logo.png"));
    // Icon is not in the sample. Its path must stay empty and not turn into the definition's
    // folder.
    EXPECT_TRUE(d.Icon.empty());
    // Everything the programs read is there: it encodes.
    EXPECT_NO_THROW(Package::Encode(d.Values));
}

TEST(Definition, EveryRequiredKeyIsMissedByName) {
    // Driven by the key table, so a newly required key is covered without a change here, as long
    // as Sample holds it.
    for (const auto& info : Package::Keys()) {
        if (!info.Required()) continue;
        const std::string message = Refusal(Without(Sample(), std::string(info.Name)), Pack::Exit::Definition);
        // The name is searched together with its reason, so a mention of the key elsewhere in the
        // message does not count.
        EXPECT_NE(message.find(std::string(info.Name) + ": missing key"), std::string::npos) << message;
    }
}

TEST(Definition, ProblemsAreNamedByKeyAllAtOnce) {
    const struct { Members members; std::vector<std::string> expected; } cases[] = {
        {With(Sample(), "Publsher", "\"x\""), {"Publsher: unknown key (line 30)"}},
        {With(Sample(), "appname", "\"x\""), {"appname: unknown key", "did you mean AppName?"}},
        {With(Sample(), "ProgramVersion", "\"1.2.3.4.5\""), {"ProgramVersion: must be a version"}},
        {With(Sample(), "ProgramVersion", "1.2"), {"ProgramVersion: must be a string like \"1.3.0.0\", not a number"}},
        {With(Sample(), "AppModelID", "\"Kestrel\\\\..\\\\Notes\""), {"AppModelID: must not hold \"..\""}},
        {With(Sample(), "AppName", "\"\""), {"AppName: must not be empty"}},
        {With(Sample(), "CanBeRun", "\"true\""), {"CanBeRun: must be true or false, not a string"}},
        {With(Sample(), "InstallSupport", "\"Everybody\""), {"InstallSupport: must be one of Both, AllUser, ThisUser"}},
        {With(Sample(), "HelpLink", "\"www.kestrel.example\""), {"HelpLink: must be empty or start with https://"}},
        {With(Sample(), "InstallPathUser", "\"Kestrel\""), {"InstallPathUser: must be an absolute folder"}},
        {With(Sample(), "Compression", "\"zstd\""), {"Compression: must be one of deflate, lzma"}},
        {With(Sample(), "Payload", "\"\""), {"Payload: must not be empty"}},
        {With(Sample(), "License", "\"\""), {"License: HasEULA is true"}},
        {With(With(Sample(), "AppName", "null"), "Logo", "[]"),
         {"AppName: must be a string, not null", "Logo: must be a string, not an array"}},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.members, Pack::Exit::Definition);
        EXPECT_NE(message.find("/work/kestrel/package.json"), std::string::npos) << message;
        for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST(Definition, TheSchemaMemberForEditorsIsNotAKey) {
    // Any other unlisted name is refused as an unknown key, as "Publsher" is above; "$schema" has
    // to be let through.
    const Pack::Definition d = Pack::ParseDefinition(Json(With(Sample(), "$schema", "\"package.schema.json\"")), File);
    EXPECT_EQ(d.Values.Text(Key::AppName), "Kestrel Notes");
}

#ifdef VELS_PACKAGE_SCHEMA
TEST(Definition, TheJsonSchemaForEditorsListsTheKeysOfTheTable) {
    const Pack::JsonValue schema = Pack::ParseJson(Pack::ReadWholeFile(VELS_PACKAGE_SCHEMA, Pack::Exit::NotJson));
    std::set<std::string> properties, required;
    // Looks at the schema's top level only: "properties" is an object whose member keys count,
    // "required" an array whose item texts count.
    for (const auto& [name, value] : schema.Members) {
        if (name == "properties")
            for (const auto& member : value.Members) properties.insert(member.Key);
        if (name == "required")
            for (const auto& item : value.Items) required.insert(item.Text);
    }
    // Sets on both sides, so the order of keys in the schema and in the table does not matter.
    std::set<std::string> keys, requiredKeys;
    for (const auto& info : Package::Keys()) {
        keys.insert(std::string(info.Name));
        if (info.Required()) requiredKeys.insert(std::string(info.Name));
    }
    // Has to go before the comparison below, because the key table does not hold it. The count of
    // 1 also proves that the schema lists it.
    EXPECT_EQ(properties.erase("$schema"), 1u) << "editors may name the schema in a definition";
    EXPECT_EQ(properties, keys);
    EXPECT_EQ(required, requiredKeys);
}
#endif

TEST(Definition, WithoutALicenceNoneIsNeededWhenThereIsNothingToAccept) {
    // The counterpart of the License row above: an empty licence is refused while HasEULA is true,
    // but with false the key may be left out altogether.
    const Pack::Definition d =
        Pack::ParseDefinition(Json(With(Without(Sample(), "License"), "HasEULA", "false")), File);
    EXPECT_TRUE(d.License.empty());
}

TEST(Definition, TextThatIsNotADefinitionObjectIsNotJson) {
    // The array and the bare string are valid JSON, yet they get the same exit code as the empty
    // text and the trailing comma, because a definition must be an object.
    for (const char* text : {"", "[1, 2]", "{\"AppName\": \"x\",}", "\"just text\""}) {
        try {
            Pack::ParseDefinition(text, File);
            ADD_FAILURE() << text << ": accepted";
        } catch (const Pack::PackError& e) {
            EXPECT_EQ(e.Code, Pack::Exit::NotJson) << text;
            EXPECT_NE(std::string(e.what()).find("package.json"), std::string::npos) << e.what();
        }
    }
}

TEST(Definition, AMissingDefinitionFileIsNamed) {
    try {
        // Reads the file itself, unlike ParseDefinition, which is given the text. A file that
        // cannot be found shares the exit code of malformed text.
        Pack::ReadDefinition("/nowhere/at/all/package.json");
        FAIL() << "read a missing file";
    } catch (const Pack::PackError& e) {
        EXPECT_EQ(e.Code, Pack::Exit::NotJson);
        EXPECT_NE(std::string(e.what()).find("/nowhere/at/all/package.json"), std::string::npos) << e.what();
    }
}

}  // namespace
