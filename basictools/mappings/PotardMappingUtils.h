#pragma once

#include "PotardMapping.h"

#include <cstdint>
#include <string>

namespace Quilvane
{
namespace MappingTools
{
/** The two numeric parameters of a mapping's text form "Type(Order,Center)". */
struct MappingParameters
{
    float order = 1.0f;
    float center = 0.5f;
};

/** Builds a holder from a type id (0 to 16), the creator's user value (stored
    in both user values), the range and the order and centre parameters.
    Type 0 is linear over 0 to 1 whatever range is given. Throws CException
    for an id above 16 and for an Inverse range that crosses 0 or is empty. */
PotardMapping CreatePotardMapping(std::uint32_t typeId, std::int32_t userValue, float minimum, float maximum,
                                  float order, float center);

/** Builds a holder from the text form "Type(Order,Center)" (for example
    "Exp(4)", "BipolarVariableCenterInvPow(3,0.25)", "VuMeter"). Throws
    CException for an unknown type word or a parameter list that cannot be read. */
PotardMapping CreatePotardMappingFromText(const std::string& text, std::int32_t userValue, float minimum,
                                          float maximum);

/** Reads the order and centre of a text form: order 1 and centre 0.5 unless
    given. Throws CException when a given number cannot be read. */
MappingParameters ParseMappingParameters(const std::string& text);
} // namespace MappingTools
} // namespace Quilvane
