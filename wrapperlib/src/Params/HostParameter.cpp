#include "Params/HostParameter.h"

#include "Params/NumberText.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::size_t kString128Units = 128;
} // namespace

HostParameter::HostParameter() = default;
HostParameter::~HostParameter() = default;

HostParameterInfo HostParameter::getInfo() const
{
    HostParameterInfo record;
    fillInfo(record);
    return record;
}

void HostParameter::WriteInfoTexts(TChar* title, TChar* shortTitle, TChar* units) const
{
    const std::size_t titleLength = CopyToString128(Title(), title);
    std::fill(title + titleLength + 1, title + kString128Units, TChar(0));
    std::copy(title, title + kString128Units, shortTitle);
    const std::size_t unitsLength = CopyToString128(HostUnitsText(), units);
    std::fill(units + unitsLength + 1, units + kString128Units, TChar(0));
}

bool HostParameter::setNormalized(double value)
{
    if (value > 1.0)
        value = 1.0;
    else if (value < 0.0)
        value = 0.0;
    if (value == valueNormalized)
        return false;
    valueNormalized = value;
    changed();
    return true;
}

void HostParameter::toString(double normalized, String128 text) const
{
    if (text == nullptr)
        return;
    CopyToString128(FormatFixed(toPlain(normalized), precision), text);
}

bool HostParameter::fromString(const TChar* /*text*/, double& /*normalized*/) const
{
    return false;
}

double HostParameter::toPlain(double normalized) const
{
    return normalized;
}

double HostParameter::toNormalized(double plain) const
{
    return plain;
}

void HostParameter::changed(std::int32_t /*message*/)
{
}

std::size_t CopyToString128(std::string_view utf8, String128 out)
{
    // Plain ASCII (every parameter name and unit of the contents) is one unit
    // per byte: copied directly, as the general path below would.
    // The bytes are checked and copied in one pass, eight at a time; a text
    // found not to be plain ASCII is written again whole by the general path,
    // over the same places.
    const std::size_t asciiCount = std::min(utf8.size(), kString128Units - 1);
    const char* const bytes = utf8.data();
    std::size_t copied = 0;
    for (; copied + 8 <= asciiCount; copied += 8)
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, bytes + copied, sizeof eight);
        if ((eight & 0x8080808080808080u) != 0)
            break;
        for (std::size_t k = 0; k < 8; ++k)
            out[copied + k] = static_cast<unsigned char>(bytes[copied + k]);
    }
    for (; copied < asciiCount && static_cast<unsigned char>(bytes[copied]) < 0x80; ++copied)
        out[copied] = static_cast<unsigned char>(bytes[copied]);
    if (copied == asciiCount && std::all_of(utf8.begin() + static_cast<std::ptrdiff_t>(asciiCount), utf8.end(),
                                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
        out[asciiCount] = 0;
        return asciiCount;
    }
    std::string valid;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    std::u16string wide;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    std::size_t count = std::min(wide.size(), kString128Units - 1);
    // Never cut a surrogate pair in half.
    if (count > 0 && count < wide.size() && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF)
        --count;
    wide.copy(out, count);
    out[count] = 0;
    return count;
}

std::string ToUtf8(const TChar* text, std::size_t maxUnits)
{
    std::string result;
    if (text == nullptr)
        return result;
    std::size_t length = 0;
    while (length < maxUnits && text[length] != 0)
        ++length;
    for (std::size_t i = 0; i < length; ++i)
    {
        std::uint32_t codePoint = text[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            codePoint = 0xFFFD;
        utf8::append(codePoint, std::back_inserter(result));
    }
    return result;
}
} // namespace Quilvane::WrapperLib
