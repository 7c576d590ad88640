#pragma once
// Four-part version numbers (1.3.0.0) as the uninstall record and the package identity hold them.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Vel {

struct TVersion {
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Maintenance = 0;
    uint32_t Build = 0;

    static TVersion Empty() { return {}; }
    static TVersion Create(uint32_t AMajor, uint32_t AMinor, uint32_t AMaintenance, uint32_t ABuild);
    // Throws Core::EConvertError like Parse.
    static TVersion Create(std::wstring_view AString);

    void Clear();
    // Pieces split at '.', else ',', else '-'; each piece must be a strict integer, else
    // Core::EConvertError escapes and the parts read before it are kept.
    void Parse(std::wstring_view From);
    bool IsEmpty() const;

    int CompareTo(const TVersion& Version) const;  // -1, 0 or 1; parts compare unsigned
    bool NewerThan(const TVersion& Version) const { return CompareTo(Version) == 1; }
    bool OlderThan(const TVersion& Version) const { return CompareTo(Version) == -1; }

    std::wstring ToString(wchar_t Separator = L'.') const;

    friend bool operator==(const TVersion& a, const TVersion& b) { return a.CompareTo(b) == 0; }
    friend std::strong_ordering operator<=>(const TVersion& a, const TVersion& b) { return a.CompareTo(b) <=> 0; }
};

}  // namespace Vel
