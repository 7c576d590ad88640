#pragma once
// An icon file (.ico) turned into the resources Windows shows a program's icon from.
//
//   .ico: u16 0, u16 type 1, u16 count; count entries of 16 bytes: u8 width, u8 height (0 means 256),
//         u8 colours, u8 0, u16 planes, u16 bits per pixel, u32 bytes of the image, u32 offset of the
//         image in the file; the images (a PNG, or a BITMAPINFOHEADER of 40 bytes and its pixels).
//   RT_ICON (3):        each image as it is, numbered 1, 2, ...
//   RT_GROUP_ICON (14): the header, then per image the first 12 bytes of its entry and u16 its number.
#include "ResourceTree.h"
#include <string>
#include <vector>

namespace Pack {

struct IconResources {
    std::vector<std::string> Images;
    std::string Group;
};

// PackError(Exit::InputFile) naming origin when the bytes are not an icon file.
IconResources ReadIconFile(std::string_view bytes, const std::string& origin);

// Replaces the program's icons (every RT_ICON and RT_GROUP_ICON) with these, as group 1.
void PutIcon(ResourceTree& tree, const IconResources& icon, uint16_t language);

}  // namespace Pack
