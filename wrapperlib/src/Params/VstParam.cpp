#include "Params/VstParam.h"

#include "Params/MusicalText.h"
#include "Params/NumberText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace Quilvane::WrapperLib
{
// Every instance holds some 13,000 host parameters.
static_assert(sizeof(void*) != 8 || sizeof(VstParam) <= 88, "a host parameter stays compact");

namespace
{
/** The value limited to 0 to 1; NaN gives 0. */
double Clamp01(double value)
{
    return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
}

/** Decimals of a displayed plain value, by its magnitude. */
int DecimalsFor(double plain)
{
    const double magnitude = std::fabs(plain);
    if (magnitude >= 100.0)
        return 0;
    if (magnitude >= 10.0)
        return 1;
    if (magnitude >= 1.0)
        return 2;
    return 3;
}

/** The first number that can be read from some position of the text, the first
    comma counting as the decimal point (the host SDK's scan-to-end reading). */
bool ScanFloatToEnd(std::string text, double& value)
{
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos)
        text[comma] = '.';
    const char* const end = text.data() + text.size();
    for (const char* position = text.data(); position != end; ++position)
    {
        if (std::from_chars(position, end, value, std::chars_format::general).ec == std::errc())
            return true;
    }
    return false;
}
/** Whether the text starts with a number. */
bool ReadLeadingNumberFound(std::string_view text)
{
    bool found = false;
    ReadLeadingNumber(text, &found);
    return found;
}

ParamTraits HostTraits(bool isList, InternedText name, InternedText unit, std::int32_t vstFlags,
                       float defaultNormalized, const std::vector<std::string>* items, const KeptMapping& mapping)
{
    ParamTraits traits = ParamTraits::Made(name, unit, items, isList, defaultNormalized);
    traits.mMapping = mapping;
    // A float limited to 0 to 1 stays the same float.
    traits.mHostDefault = static_cast<float>(Clamp01(defaultNormalized));
    traits.mHostFlags = vstFlags;
    return traits;
}
} // namespace

VstParam::VstParam(std::uint32_t id, bool isList, InternedText name, InternedText unit, std::int32_t vstFlags,
                   float defaultNormalized, const std::vector<std::string>* items, std::int32_t unitId,
                   const KeptMapping& mapping, ParamListenerRegistry* registry)
    : BaseParameter(id, HostTraits(isList, name, unit, vstFlags, defaultNormalized, items, mapping), registry)
{
    info.unitId = unitId;
    precision = 4;
    valueNormalized = HostDefault();
    setNormalized(defaultNormalized);
    mValue.SetFloat(static_cast<float>(valueNormalized));
    MirrorForHost();
}

VstParam::~VstParam() = default;

bool VstParam::setNormalized(double value)
{
    return HostParameter::setNormalized(Clamp01(value));
}

double VstParam::toPlain(double normalized) const
{
    const ParamTraits& traits = Traits();
    if (!traits.mIsList)
        return traits.mMapping.GetValue(static_cast<float>(normalized));
    const std::size_t count = ItemCount();
    if (count < 1)
        return 0.0;
    const float scaled = static_cast<float>(count) * static_cast<float>(normalized);
    if (!(scaled > 0.0f))
        return 0.0;
    if (scaled >= static_cast<float>(count))
        return static_cast<double>(count - 1);
    return static_cast<double>(static_cast<std::size_t>(scaled));
}

double VstParam::toNormalized(double plain) const
{
    const ParamTraits& traits = Traits();
    if (!traits.mIsList)
        return Clamp01(traits.mMapping.GetPosition(static_cast<float>(plain)));
    const std::size_t count = ItemCount();
    if (count < 2)
        return 0.0;
    // The index is limited to the list, so the result stays within 0 to 1.
    const double last = static_cast<double>(count - 1);
    const double index = plain > 0.0 ? std::trunc(plain < last ? plain : last) : 0.0;
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

void VstParam::toString(double normalized, String128 text) const
{
    if (text == nullptr)
        return;
    text[0] = 0;
    const double plain = toPlain(normalized);
    const ParamTraits& traits = Traits();
    if (traits.mIsList)
    {
        const std::size_t index = static_cast<std::size_t>(plain);
        if (index < traits.mItems->size())
            CopyToString128((*traits.mItems)[index], text);
        return;
    }
    const MusicalKind kind = Kind();
    CopyToString128(kind != MusicalKind::kPlain ? MusicalText(kind, plain) : FormatFixed(plain, DecimalsFor(plain)),
                    text);
}

bool VstParam::fromString(const TChar* text, double& normalized) const
{
    if (text == nullptr)
        return false;
    const std::string typed = ToUtf8(text, 128);
    const ParamTraits& traits = Traits();
    if (!traits.mIsList)
    {
        double number = 0.0;
        const bool found = ScanFloatToEnd(typed, number);
        double plain = 0.0;
        if (!MusicalValueOf(Kind(), typed, found, number, plain) || !std::isfinite(plain))
            return false;
        normalized = toNormalized(plain);
        return true;
    }

    if (typed.empty())
        return false;
    const std::vector<std::string>& items = *traits.mItems;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (items[i] == typed)
        {
            normalized = toNormalized(static_cast<double>(i));
            return true;
        }
    }
    // A step that reads as a number and its unit ("2 st") is found by its number too.
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const std::size_t space = items[i].rfind(' ');
        if (space != std::string::npos && space > 0 && std::string_view(items[i]).substr(0, space) == typed &&
            ReadLeadingNumberFound(typed))
        {
            normalized = toNormalized(static_cast<double>(i));
            return true;
        }
    }
    bool found = false;
    const long long index = ReadLeadingInteger(typed, &found);
    if (!found || index < 0 || index > HostStepCount())
        return false;
    normalized = toNormalized(static_cast<double>(index));
    return true;
}

void VstParam::SetName(const std::string& name)
{
    BaseParameter::SetName(name.empty() ? std::string("Undefined") : name);
}

MusicalKind VstParam::Kind() const
{
    const ParamTraits& traits = Traits();
    if (traits.mIsList || traits.mUnit.str().empty())
        return MusicalKind::kPlain;
    const MappingTools::PotardMapping& mapping = traits.mMapping.get();
    return MusicalKindOf(traits.mUnit.str(), GetName(), mapping.GetMinimum(), mapping.GetMaximum());
}

const std::string& VstParam::HostUnitsText() const
{
    static const std::string none;
    return TextCarriesUnit(Kind()) ? none : Traits().mUnit.str();
}

void VstParam::SetMapping(const MappingTools::PotardMapping& mapping)
{
    ParamTraits changed = Traits();
    changed.mMapping = mapping;
    ChangeTraits(changed);
}

std::int32_t VstParam::HostStepCount() const
{
    const std::size_t itemCount = ItemCount();
    return itemCount >= 2 ? static_cast<std::int32_t>(itemCount - 1) : 0;
}

void VstParam::SetValue(const ParamValue& value, std::int32_t changeSource)
{
    const float number = value.GetFloat();
    if (changeSource > 1)
        setNormalized(number);
    else
        valueNormalized = Clamp01(number); // the wrapper's own changes reach the host silently
    MirrorForHost();
}

void VstParam::SetNormalizedAndMirror(double normalized)
{
    setNormalized(normalized);
    mValue.SetFloat(static_cast<float>(valueNormalized));
    MirrorForHost();
}
} // namespace Quilvane::WrapperLib
