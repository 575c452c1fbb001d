#include "Utils/AttributesMap.h"

#include "NumberText.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
template <class... F>
struct Overloaded : F...
{
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

double ParseNumber(const std::string& text)
{
    try
    {
        return Quilvane::StringToDouble(text);
    }
    catch (const std::exception&)
    {
        return 0.0;
    }
}

std::string FloatText(float value)
{
    return Quilvane::FormatGeneral(static_cast<double>(value));
}
} // namespace

bool AttributeValue::ToBool() const
{
    return std::visit(Overloaded{[](bool v) { return v; }, [](int v) { return v != 0; },
                                 [](unsigned v) { return v != 0; }, [](float v) { return v != 0.f; },
                                 [](const std::string& v) { return v == "1" || v == "true"; },
                                 [](Colour v) { return v.mArgb != 0; }},
                      mValue);
}

int AttributeValue::ToInt() const
{
    return std::visit(Overloaded{[](bool v) { return v ? 1 : 0; }, [](int v) { return v; },
                                 [](unsigned v) { return static_cast<int>(v); },
                                 [](float v) { return static_cast<int>(std::lround(v)); },
                                 [](const std::string& v) { return static_cast<int>(std::lround(ParseNumber(v))); },
                                 [](Colour v) { return static_cast<int>(v.mArgb); }},
                      mValue);
}

unsigned AttributeValue::ToUnsigned() const
{
    return std::visit(
        Overloaded{[](bool v) { return v ? 1u : 0u; }, [](int v) { return static_cast<unsigned>(v); },
                   [](unsigned v) { return v; }, [](float v) { return static_cast<unsigned>(std::lround(v)); },
                   [](const std::string& v) { return static_cast<unsigned>(std::lround(ParseNumber(v))); },
                   [](Colour v) { return static_cast<unsigned>(v.mArgb); }},
        mValue);
}

float AttributeValue::ToFloat() const
{
    return std::visit(Overloaded{[](bool v) { return v ? 1.f : 0.f; }, [](int v) { return static_cast<float>(v); },
                                 [](unsigned v) { return static_cast<float>(v); }, [](float v) { return v; },
                                 [](const std::string& v) { return static_cast<float>(ParseNumber(v)); },
                                 [](Colour v) { return static_cast<float>(v.mArgb); }},
                      mValue);
}

std::string AttributeValue::ToString() const
{
    return std::visit(Overloaded{[](bool v) { return std::string(v ? "true" : "false"); },
                                 [](int v) { return std::to_string(v); }, [](unsigned v) { return std::to_string(v); },
                                 [](float v) { return FloatText(v); }, [](const std::string& v) { return v; },
                                 [](Colour v) {
                                     char text[16];
                                     std::snprintf(text, sizeof(text), "%08x", v.mArgb);
                                     return std::string(text);
                                 }},
                      mValue);
}

std::uint32_t AttributeValue::ToColour() const
{
    if (const auto* colour = std::get_if<Colour>(&mValue))
        return colour->mArgb;
    if (const auto* text = std::get_if<std::string>(&mValue))
    {
        try
        {
            return static_cast<std::uint32_t>(std::stoul(*text, nullptr, 16));
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }
    return ToUnsigned();
}

AttributeValue AttributesMap::Entry::Parse(const std::string& text) const
{
    if (mParser)
        return mParser(text);
    const AttributeValue raw(text);
    switch (mKind)
    {
    case Kind::kBool:
        return raw.ToBool();
    case Kind::kInt:
        return raw.ToInt();
    case Kind::kUnsigned:
        return raw.ToUnsigned();
    case Kind::kFloat:
        return raw.ToFloat();
    case Kind::kColour:
        return AttributeValue::Colour{raw.ToColour()};
    case Kind::kText:
        break;
    }
    return raw;
}

AttributesMap::AttributesMap(std::string typeName) : mTypeName(std::move(typeName))
{
    mEntries.max_load_factor(1.0f);
}

AttributesMap::Entry& AttributesMap::GetOrAddEntry(const std::string& name)
{
    return mEntries[name];
}

const AttributesMap::Entry& AttributesMap::FindAttribute(std::string_view name) const
{
    const auto found = mEntries.find(std::string(name));
    if (found == mEntries.end())
        throw std::out_of_range("attribute " + std::string(name) + " not found.");
    return found->second;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
