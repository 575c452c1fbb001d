#include "VST3/NKSInterfaces.h"

namespace nks
{
const Steinberg::FUID INKS1Plugin::iid(0x4E93AF45, 0xA4904C68, 0xBF41B535, 0x443028AE);
const Steinberg::FUID INKSMetadataPlugin::iid(0x5F2E1675, 0x46C24B61, 0x87684487, 0x53E4FD07);
} // namespace nks

namespace Quilvane::WrapperLib
{
namespace
{
constexpr Steinberg::uint32 Word(char a, char b, char c, char d)
{
    return (static_cast<Steinberg::uint32>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(c)) << 8) |
           static_cast<Steinberg::uint32>(static_cast<unsigned char>(d));
}
} // namespace

const Steinberg::FUID kNKSHostNotificationIid(0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61);
const Steinberg::FUID kProcessorClassId(Word('Q', 'l', 'v', 'n'), Word('D', 'U', 'Z', 'I'), Word('Z', 'Q', 'R', 'T'),
                                        Word('P', 'r', 'o', 'c'));
} // namespace Quilvane::WrapperLib
