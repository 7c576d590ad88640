/*
 * Turns the JSON text of a package definition into checked, canonical values and resolved file
 * paths. The file is read and parsed first, and failures there end the run at once. Each member is
 * then matched to a key, converted by Canonical and checked, while problems collect in one list.
 * Defaults fill the optional keys left out, and only when the list is empty are the file paths
 * resolved.
 */
#include "Definition.h"
#include "Json.h"
#include <algorithm>

namespace Pack {

namespace {

using Package::Key;
using Package::Type;

// A File value: '/' or '\' between the parts, relative to the definition's folder unless absolute.
fs::path Resolve(const fs::path& folder, const std::string& value) {
    std::string text = value;
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary character in a file name, so "img\logo.png" has
    // to become "img/logo.png" to name a file in a folder.
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    const fs::path path = PathFromUtf8(text);
    // Normalising works on the text alone, without touching the disk: folder "/work/app" with
    // "../logo.png" gives "/work/logo.png".
    return path.is_absolute() ? path : (folder / path).lexically_normal();
}

// The canonical text of a JSON value for the key, or a problem.
std::string Canonical(const Package::KeyInfo& info, const JsonValue& value, std::string& problem) {
    // Returns an empty string, which can also be a valid value, so the caller has to test problem
    // and not the result.
    const auto wrongType = [&](const char* wanted) {
        problem = std::string("must be ") + wanted + ", not " + JsonValue::KindName(value.Type);
        return std::string();
    };
    switch (info.ValueType) {
        case Type::Boolean:
            if (value.Type != JsonValue::Kind::Boolean) return wrongType("true or false");
            return value.Flag ? "true" : "false";
        case Type::Version: {
            if (value.Type != JsonValue::Kind::String) return wrongType("a string like \"1.3.0.0\"");
            const auto version = Package::ParseVersion(value.Text);
            if (!version) return value.Text;  // the value check says why
            return version->Text();
        }
        case Type::Choice:
        case Type::Text:
        case Type::Path:
        case Type::File:
            if (value.Type != JsonValue::Kind::String) return wrongType("a string");
            return value.Text;
    }
    return value.Text;
}

}  // namespace

Definition ReadDefinition(const fs::path& file) {
    std::string text;
    try {
        text = ReadWholeFile(file, Exit::NotJson);
    } catch (const PackError& e) {
        throw PackError(Exit::NotJson, std::string("the package definition: ") + e.what());
    }
    return ParseDefinition(text, file);
}

// Takes the file's path for two purposes: naming it in messages and finding the folder that
// relative paths start from. The file itself is not read here.
Definition ParseDefinition(std::string_view text, const fs::path& file) {
    const std::string name = PathToUtf8(file);
    JsonValue root;
    try {
        root = ParseJson(text);
    } catch (const JsonError& e) {
        throw PackError(Exit::NotJson, name + " is not JSON: " + e.what());
    }
    if (root.Type != JsonValue::Kind::Object)
        throw PackError(Exit::NotJson, name + " must hold one JSON object ({ \"AppName\": ..., ... }), not " +
                                           JsonValue::KindName(root.Type));

    Definition definition;
    definition.File = file;
    std::vector<std::string> problems;
    // Indexed by the key's number; it separates keys that were left out from those that were
    // present.
    std::vector<bool> given(Package::KeyCount, false);
    for (const auto& [keyName, value] : root.Members) {
        // Editors find the JSON Schema through this member; it is not a key of the package.
        if (keyName == "$schema" && value.Type == JsonValue::Kind::String) continue;
        const auto key = Package::FindKey(keyName);
        if (!key) {
            std::string hint;
            for (const auto& info : Package::Keys()) {
                std::string a(info.Name), b(keyName);
                // Both names are lowered only for the hint; a key in the wrong case, such as
                // "appname" for "AppName", is still reported as unknown.
                std::transform(a.begin(), a.end(), a.begin(), ::tolower);
                std::transform(b.begin(), b.end(), b.begin(), ::tolower);
                if (a == b) hint = " (did you mean " + std::string(info.Name) + "?)";
            }
            problems.push_back(keyName + ": unknown key (line " + std::to_string(value.Line) + ")" + hint);
            continue;
        }
        const Package::KeyInfo& info = Package::Info(*key);
        // Marked before the value is checked, so a key with a bad value is not reported as missing
        // too.
        given[static_cast<size_t>(*key)] = true;
        std::string problem;
        std::string canonical = Canonical(info, value, problem);
        // The value is checked only if its type was right; otherwise the empty text from Canonical
        // could replace the type message with a misleading one.
        if (problem.empty()) problem = Package::ValueProblem(*key, canonical);
        if (!problem.empty()) {
            problems.push_back(std::string(info.Name) + ": " + problem + " (line " + std::to_string(value.Line) + ")");
            continue;
        }
        definition.Values.Set(*key, std::move(canonical));
    }
    // Uses i both as position in Keys() and as the number of the Key, so the table and the enum
    // must keep the same order.
    for (size_t i = 0; i < Package::KeyCount; ++i) {
        const auto& info = Package::Keys()[i];
        if (given[i]) continue;
        if (info.Required())
            problems.push_back(std::string(info.Name) + ": missing key");
        else
            definition.Values.Set(static_cast<Key>(i), info.Default);
    }
    // This rule spans two keys, so it waits until each key has passed by itself; before that, a
    // rejected or missing value would not have been set.
    if (problems.empty() && definition.Values.Boolean(Key::HasEULA) && definition.Values.Text(Key::License).empty())
        problems.push_back("License: HasEULA is true, so the definition must name the licence file");
    if (!problems.empty()) {
        std::string message = "the package definition " + name + " is not valid:";
        for (const std::string& problem : problems) message += "\n  " + problem;
        throw PackError(Exit::Definition, message);
    }

    const fs::path folder = file.parent_path();
    const auto resolve = [&](Key key) {
        const std::string& value = definition.Values.Text(key);
        // An empty value must stay an empty path, since resolving it would give the definition's
        // folder and look like a file that was named.
        return value.empty() ? fs::path() : Resolve(folder, value);
    };
    definition.Payload = resolve(Key::Payload);
    definition.License = resolve(Key::License);
    definition.Logo = resolve(Key::Logo);
    definition.Icon = resolve(Key::Icon);
    definition.Languages = resolve(Key::Languages);
    return definition;
}

}  // namespace Pack
