/*
 * Picks the reader for a payload by the solid archive's signature, taking data without it to be a
 * zip, and passes listing and extraction on to whichever reader the variant holds.
 */
#include "Core.PayloadArchive.h"

namespace Core {

PayloadArchive PayloadArchive::FromMemory(const void* data, size_t size) {
    if (SolidReader::HasSignature(data, size)) return PayloadArchive(SolidReader::FromMemory(data, size));
    return PayloadArchive(ZipReader::FromMemory(data, size));
}

PayloadArchive PayloadArchive::FromHandle(HANDLE file, const std::wstring& origin) {
    // This mapping only serves the look at the signature; the chosen reader is given the handle,
    // not this view, which ends with the function.
    const Extraction::MappedFile mapped = Extraction::MappedFile::FromHandle(file, origin);
    if (SolidReader::HasSignature(mapped.Data, mapped.Size)) return PayloadArchive(SolidReader::FromHandle(file, origin));
    return PayloadArchive(ZipReader::FromHandle(file, origin));
}

std::vector<PayloadItem> PayloadArchive::Items() const {
    std::vector<PayloadItem> items;
    std::visit(
        [&](const auto& reader) {
            for (const auto& entry : reader.Entries()) items.push_back({entry.Name, entry.Size});
        },
        FReader);
    return items;
}

void PayloadArchive::ExtractAll(const std::wstring& targetFolder) const {
    std::visit([&](const auto& reader) { reader.ExtractAll(targetFolder); }, FReader);
}

}  // namespace Core
