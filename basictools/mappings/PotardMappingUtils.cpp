#include "PotardMappingUtils.h"

#include "CException.h"

#include <charconv>
#include <system_error>

namespace Quilvane
{
namespace MappingTools
{
namespace
{
using Builder = void (*)(PotardMapping& holder, float order, float center);

struct MappingType
{
    // The word of the text form; null for the id that has none.
    const char* word;
    // True when the text form ignores the parentheses.
    bool ignoresParameters;
    Builder build;
};

template <class Mapping>
void BuildWithoutParameters(PotardMapping& holder, float, float)
{
    holder.SetMapping(Mapping());
}

template <class Mapping>
void BuildWithOrder(PotardMapping& holder, float order, float)
{
    holder.SetMapping(Mapping(order));
}

template <class Mapping>
void BuildWithOrderAndCenter(PotardMapping& holder, float order, float center)
{
    holder.SetMapping(Mapping(order, center));
}

// A fixed exponential curve, given bit for bit.
void BuildPotA(PotardMapping& holder, float, float)
{
    holder.SetMapping(ExponentialPotardMapping(4.429489f, 0.012064393f));
}

void BuildSemiToneToFreq(PotardMapping& holder, float base, float center)
{
    holder.SetMapping(SemiToneToFreqMapping(base, center - 1.0f));
}

// Indexed by type id.
const MappingType kTypes[] = {
    {nullptr, false, &BuildWithoutParameters<LinearPotardMapping>},
    {"linear", false, &BuildWithoutParameters<LinearPotardMapping>},
    {"X", false, &BuildWithOrder<PolynomialPotardMapping>},
    {"InvX", false, &BuildWithOrder<InvPolynomialPotardMapping>},
    {"Exp", false, &BuildWithOrder<ExponentialPotardMapping>},
    {"BipolarExp", false, &BuildWithOrder<BipolarExpPotardMapping>},
    {"BipolarX", false, &BuildWithOrder<BipolarPolynomialPotardMapping>},
    {"BipolarVariableCenterInvPow", false, &BuildWithOrderAndCenter<BipolarVariableCenterInvPowPotardMapping>},
    {"PotA", true, &BuildPotA},
    {"EnveloppeTime", true, &BuildWithoutParameters<EnveloppeTimeMapping>},
    {"MixerTime", true, &BuildWithoutParameters<MixerTimeMapping>},
    {"VuMeter", true, &BuildWithoutParameters<VuMeterMapping>},
    {"Harmonic", false, &BuildWithOrder<HarmonicMapping>},
    {"reverse", false, &BuildWithoutParameters<ReversePotardMapping>},
    {"PiecewiseLinear", false, &BuildWithOrder<PiecewiseLinearPotardMapping>},
    {"Inverse", false, &BuildWithOrderAndCenter<InversePotardMapping>},
    {"StToFreq", false, &BuildSemiToneToFreq},
};
constexpr std::uint32_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

const MappingType* FindType(const std::string& word)
{
    for (const MappingType& type : kTypes)
        if (type.word && word == type.word)
            return &type;
    return nullptr;
}

// Builds the mapping, then sets what every new holder starts with. The
// holder is local, so a failing mapping constructor leaves nothing behind.
PotardMapping Build(const MappingType& type, std::int32_t userValue, float minimum, float maximum,
                    const MappingParameters& parameters)
{
    PotardMapping holder;
    type.build(holder, parameters.order, parameters.center);
    holder.SetRange(minimum, maximum);
    holder.SetUserValues(userValue, userValue);
    holder.SetInverted(false);
    return holder;
}

// The standard string-to-float reading (leading white space skipped, the
// number ends where it can no longer continue), but independent of the
// process locale, which a host may have changed.
bool ReadFloat(const std::string& text, float& result)
{
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin != end && isSpace(*begin))
        ++begin;
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-' && begin[1] != '+')
        ++begin;
    const std::from_chars_result read = std::from_chars(begin, end, result);
    return read.ec == std::errc();
}

[[noreturn]] void ThrowMalformed(const std::string& text)
{
    QUILVANE_THROW("Not well formed mapping tag " + text +
                   " - Expected: Type(Order,Center), where order is a float and type can be "
                   "X,InvX,Exp,BipolarExp,BipolarX");
}
} // namespace

PotardMapping CreatePotardMapping(std::uint32_t typeId, std::int32_t userValue, float minimum, float maximum,
                                  float order, float center)
{
    if (typeId >= kTypeCount)
        QUILVANE_THROW("Potard Mapping not found.");
    PotardMapping holder = Build(kTypes[typeId], userValue, minimum, maximum, MappingParameters{order, center});
    if (typeId == 0)
        holder.SetRange(0.0f, 1.0f);
    return holder;
}

PotardMapping CreatePotardMappingFromText(const std::string& text, std::int32_t userValue, float minimum, float maximum)
{
    const std::string word = text.substr(0, text.rfind('('));
    const MappingType* type = FindType(word);
    if (type && type->ignoresParameters)
        return Build(*type, userValue, minimum, maximum, MappingParameters());

    // Read before the word is looked up: a malformed list is reported first.
    const MappingParameters parameters = ParseMappingParameters(text);
    if (!type)
        QUILVANE_THROW("Potard Mapping not found " + text);
    return Build(*type, userValue, minimum, maximum, parameters);
}

MappingParameters ParseMappingParameters(const std::string& text)
{
    MappingParameters parameters;
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos)
        return parameters;

    // From after the "(" to the end, less the last character (the ")").
    const std::size_t innerBegin = open + 1;
    const std::size_t innerEnd = text.size() - 1;
    const std::string inner = innerEnd > innerBegin ? text.substr(innerBegin, innerEnd - innerBegin) : std::string();

    const std::size_t comma = inner.rfind(',');
    const std::string orderText = comma == std::string::npos ? inner : inner.substr(0, comma);
    if (!ReadFloat(orderText, parameters.order))
        ThrowMalformed(text);
    if (comma != std::string::npos && !ReadFloat(inner.substr(comma + 1), parameters.center))
        ThrowMalformed(text);
    return parameters;
}
} // namespace MappingTools
} // namespace Quilvane
