#include "Content/ContentXml.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "NumberText.h"
#include "XMLUtils.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Quilvane::WrapperLib::ContentXml
{
const Attribute* Find(const Node& node, std::string_view name)
{
    for (const Attribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        if (std::string_view(attribute->name(), attribute->name_size()) == name)
            return attribute;
    return nullptr;
}

std::string Text(const Attribute* attribute)
{
    return attribute == nullptr ? std::string() : std::string(attribute->value(), attribute->value_size());
}

std::string_view NameOf(const Node& node)
{
    return {node.name(), node.name_size()};
}

std::string Required(const Node& node, std::string_view name, std::string_view context)
{
    const Attribute* attribute = Find(node, name);
    XMLUtils::RequireAttribute(attribute, "ContentLoader", __LINE__, name, context);
    return Text(attribute);
}

double Evaluate(const std::string& text, const ContentLoader::SPredefinedInfo& info)
{
    ArithmeticExpression::View view{text, 0};
    return ArithmeticExpression::Evaluate(view, info.mArithmeticConstants);
}

namespace
{
/** The value evaluated, or `Refuse()`'s text thrown when it is out of range. */
template <class Refuse>
long long EvaluateInRange(const std::string& text, const ContentLoader::SPredefinedInfo& info, Refuse refuse)
{
    const double value = Evaluate(text, info);
    // A count far outside any real content must not reach an allocation.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
        QUILVANE_THROW(refuse() + ": value out of range: " + text);
    return static_cast<long long>(value);
}
} // namespace

long long EvaluateInteger(const std::string& text, const ContentLoader::SPredefinedInfo& info, const std::string& what)
{
    return EvaluateInRange(text, info, [&what] { return what; });
}

long long EvaluateInteger(const std::string& text, const ContentLoader::SPredefinedInfo& info, std::string_view name,
                          std::string_view attribute)
{
    return EvaluateInRange(text, info, [name, attribute] { return std::string(name).append(": ").append(attribute); });
}

double ToDouble(const char* text)
{
    const std::size_t size = std::strspn(text, "0123456789.-eE+");
    if (size != 0 && text[size] == '\0' && text[0] != '+')
    {
        double value = 0.0;
        const std::from_chars_result read = std::from_chars(text, text + size, value);
        if (read.ec == std::errc() && read.ptr == text + size)
            return value;
    }
    return Quilvane::ParseDouble(text);
}

int ToInt(const std::string& text)
{
    std::size_t used = 0;
    const int value = std::stoi(text, &used, 10);
    if (used != text.size())
        throw std::invalid_argument("stoi: not a whole number: " + text);
    return value;
}
} // namespace Quilvane::WrapperLib::ContentXml
