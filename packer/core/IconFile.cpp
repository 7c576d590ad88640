/*
 * Splits an .ico file into separate images and a group directory, then stores both in a resource
 * tree. Bounds are checked before an image is copied, and the numbers written into the group match
 * those PutIcon gives the images.
 */
#include "IconFile.h"
#include "Binary.h"
#include <cstring>

namespace Pack {

namespace {


}  // namespace

IconResources ReadIconFile(std::string_view bytes, const std::string& origin) {
    const auto fail = [&](const std::string& what) -> void {
        throw PackError(Exit::InputFile, "Icon: " + origin + " is not an icon file (" + what + ")");
    };
    if (bytes.size() < 6 || Get16(bytes, 0) != 0 || Get16(bytes, 2) != 1) fail("no .ico header");
    const size_t count = Get16(bytes, 4);
    if (count == 0) fail("it holds no images");
    // Two images, for example, need at least 6 + 2 * 16 = 38 bytes.
    if (bytes.size() < 6 + count * 16) fail("cut short");
    IconResources icon;
    icon.Group.assign(bytes.substr(0, 6));
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + i * 16;
        const uint32_t size = Get32(bytes, entry + 8), offset = Get32(bytes, entry + 12);
        // The offset is tested before it is subtracted, so the difference cannot wrap below zero.
        // The minimum of 8 bytes leaves room for the PNG signature.
        if (size < 8 || offset > bytes.size() || size > bytes.size() - offset) fail("an image lies outside the file");
        const std::string_view image = bytes.substr(offset, size);
        const bool png = image.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
        const bool bitmap = size >= 40 && Get32(image, 0) == 40;
        if (!png && !bitmap) fail("image " + std::to_string(i + 1) + " is neither PNG nor a bitmap");
        icon.Images.emplace_back(image);
        // Drops the entry's 4-byte file offset, which the 2-byte image number below replaces,
        // making 14 bytes per image.
        icon.Group.append(bytes.substr(entry, 12));
        const uint16_t id = static_cast<uint16_t>(i + 1);
        icon.Group.push_back(static_cast<char>(id & 0xFF));
        icon.Group.push_back(static_cast<char>(id >> 8));
    }
    return icon;
}

void PutIcon(ResourceTree& tree, const IconResources& icon, uint16_t language) {
    // The old icons go first, or surplus images with higher numbers would remain beside the new
    // ones.
    tree.RemoveType(ResourceType::Icon);
    tree.RemoveType(ResourceType::GroupIcon);
    for (size_t i = 0; i < icon.Images.size(); ++i)
        tree.Put(ResourceType::Icon, ResourceId::Numbered(static_cast<uint16_t>(i + 1)), language,
                 ResourceData::Of(icon.Images[i]));
    tree.Put(ResourceType::GroupIcon, ResourceId::Numbered(1), language, ResourceData::Of(icon.Group));
}

}  // namespace Pack
