#pragma once
// What the bundle's two entries (VST3 and VST2) tell hosts about the product.

#include "pluginterfaces/base/funknown.h"

#include <cstdint>

namespace Quilvane::Vornak::Identity
{
/** A four-character code as the SDK's 32-bit ids spell it. */
constexpr Steinberg::uint32 FourCC(char a, char b, char c, char d)
{
    return (static_cast<Steinberg::uint32>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(c)) << 8) |
           static_cast<Steinberg::uint32>(static_cast<unsigned char>(d));
}

inline constexpr char kProductName[] = "Orvella";
inline constexpr char kVendorName[] = "Quilvane";
inline constexpr char kSdkVersion[] = "VST 3.7.5";
inline constexpr char kSubCategories[] = "Instrument|Synth";
/** The product code that the VST2 entry uses as the plug-in's unique id. */
inline constexpr Steinberg::uint32 kVst2UniqueId = FourCC('Z', 'Q', 'R', 'T');

/** The controller class id: maker "Qlvn", "DUZI", product "ZQRT", "Proc". */
inline const Steinberg::FUID gControllerClassId(FourCC('Q', 'l', 'v', 'n'), FourCC('D', 'U', 'Z', 'I'),
                                                FourCC('Z', 'Q', 'R', 'T'), FourCC('P', 'r', 'o', 'c'));
} // namespace Quilvane::Vornak::Identity
