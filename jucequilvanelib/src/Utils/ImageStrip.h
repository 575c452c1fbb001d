#pragma once
// Image strip files (".qstr"): the images of a multi-frame image packed into
// one file. All numbers are unsigned 32-bit little-endian:
//   0 "QSTR", 4 (not interpreted), 8 count N, 12 width, 16 height,
//   20 N offsets (from the start of the file) of the encoded images
//   (PNG, JPEG or GIF, each recognised by its own signature).
// Only one image is read per request; decoded images are shared through the
// toolkit's image cache under a hash of the path text and the index.

#include <cstdint>
#include <string>

namespace juce
{
class Image;
}

namespace Quilvane::JuceQuilvaneLib::ImageStrip
{
/** Image `index` (0-based) of the strip file at `path`; the null image when it
    cannot be read (logged under "gui", except for a file of another format
    and undecodable data). */
juce::Image ReadImage(const std::string& path, std::uint32_t index);

/** The toolkit's cache key of one strip image: the hash of "<path>:<index>". */
std::int64_t CacheKey(const std::string& path, std::uint32_t index);
} // namespace Quilvane::JuceQuilvaneLib::ImageStrip
