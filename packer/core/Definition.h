#pragma once
// The package definition: a JSON object with one member per key of shared/PackageKeys.h (and, for
// editors, an optional "$schema" naming packer/package.schema.json). Reading it checks every key
// (missing, unknown, type, value) and reports all problems at once, each naming its key.
#include "Files.h"
#include "PackageValues.h"
#include <string>

namespace Pack {

struct Definition {
    fs::path File;           // the definition itself
    Package::Values Values;  // every key, canonical; optional keys left out hold their defaults
    // The files of the File keys, resolved against the definition's folder; empty when not given.
    fs::path Payload, License, Logo, Icon, Languages;
};

// PackError: Exit::NotJson when the file cannot be read or is not JSON; Exit::Definition for a missing
// or unknown key or a bad value.
Definition ReadDefinition(const fs::path& file);

// The same from the text of a definition; folder is where relative file paths start.
Definition ParseDefinition(std::string_view text, const fs::path& file);

}  // namespace Pack
