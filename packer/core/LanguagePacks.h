#pragma once
// A publisher's own texts: language sources compiled into the language pack a program carries (its
// resource LOCALIZATIONS), checked against the pack the stub brings, whose English pages name every page
// and key the program looks up.
//
// Sources: <folder>/<code>.json per language (two lower-case letters; en.json is required), each an
// object of pages, each page an object of key -> text: {"DIALOGS": {"error": "Error", ...}, ...}.
// Every language carries exactly the stub's English pages and keys, with the same format specifiers
// (%s, %d, ...) in the same order.
//
// The pack: a zip archive with, per language in code order, one entry per page "<code>/<page>.locbin"
// (pages and keys in the order of the stub's English), then an empty marker "<code>.locbin". A page is
// a run of entries: u32 key length, the key in UTF-16LE, u32 text length, the text in UTF-16LE (lengths
// in UTF-16 units, little-endian), no header, no terminator.
#include "Files.h"
#include <string>
#include <utility>
#include <vector>

namespace Pack {

using LanguagePage = std::vector<std::pair<std::string, std::string>>;  // key, text (UTF-8), in order
using LanguagePages = std::vector<std::pair<std::string, LanguagePage>>;  // page name, page

// The English pages of a language pack (the stub's own). PackError(Exit::Stub) naming origin when the
// pack is damaged or has no English.
LanguagePages EnglishPages(std::string_view pack, const std::string& origin);

// The pack compiled from the sources in folder, checked against reference; the archive is written
// through temporary (removed again). PackError(Exit::InputFile) listing every fault, each naming its
// file, page and key.
std::string CompileLanguagePack(const fs::path& folder, const LanguagePages& reference, const fs::path& temporary);

// The format specifiers of a text, in order ("%s", "%-5d", "%%").
std::vector<std::string> FormatSpecifiers(std::string_view text);

}  // namespace Pack
