/*
 * Reads, compares and prints version numbers of four unsigned parts. Parse fills the parts from
 * text, and CompareTo is the one place that defines the order, on which the operators and the
 * newer and older tests rest.
 */
#include "Vel.Version.h"
#include "Core.Strings.h"
#include <vector>

namespace Vel {

TVersion TVersion::Create(uint32_t AMajor, uint32_t AMinor, uint32_t AMaintenance, uint32_t ABuild) {
    return TVersion{AMajor, AMinor, AMaintenance, ABuild};
}

TVersion TVersion::Create(std::wstring_view AString) {
    TVersion result;
    result.Parse(AString);
    return result;
}

void TVersion::Clear() { *this = TVersion{}; }

void TVersion::Parse(std::wstring_view From) {
    wchar_t separator = 0;
    // The order of this list decides, not the position in the text: "1,2.3" is split at the dot,
    // and its piece "1,2" then fails as an integer.
    for (const wchar_t candidate : {L'.', L',', L'-'})
        if (From.find(candidate) != std::wstring_view::npos) { separator = candidate; break; }

    std::vector<std::wstring> pieces;
    if (!From.empty()) {
        if (separator) pieces = Core::Split(From, separator);
        else pieces.emplace_back(From);
    }

    // Parts without a piece stay 0, so "1.3" becomes 1.3.0.0. The old value is gone even if a
    // conversion below throws.
    Clear();
    uint32_t* const parts[] = {&Major, &Minor, &Maintenance, &Build};
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Negative numbers keep their two's-complement bits. The fifth piece is still checked.
        const uint32_t value = static_cast<uint32_t>(Core::StrToInt(pieces[i]));
        if (i == 4) break;
        *parts[i] = value;
    }
}

bool TVersion::IsEmpty() const { return Major == 0 && Minor == 0 && Maintenance == 0 && Build == 0; }

int TVersion::CompareTo(const TVersion& Version) const {
    const uint32_t mine[] = {Major, Minor, Maintenance, Build};
    const uint32_t theirs[] = {Version.Major, Version.Minor, Version.Maintenance, Version.Build};
    for (int i = 0; i < 4; ++i) {
        // The first differing part decides, by number and not as text: 1.10 is newer than 1.9.
        if (mine[i] < theirs[i]) return -1;
        if (mine[i] > theirs[i]) return 1;
    }
    return 0;
}

std::wstring TVersion::ToString(wchar_t Separator) const {
    return std::to_wstring(Major) + Separator + std::to_wstring(Minor) + Separator + std::to_wstring(Maintenance) +
           Separator + std::to_wstring(Build);
}

}  // namespace Vel
