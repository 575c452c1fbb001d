#include "Opcode.h"

#include "TextUtils.h"

#include <absl/strings/numbers.h>

#include <ostream>

namespace sfz
{
namespace
{
constexpr uint64_t kFnvPrime = 16777619u;

void foldByte(uint64_t& hash, unsigned char b)
{
    hash = (hash ^ b) * kFnvPrime;
}

struct CategorySuffix
{
    std::string_view suffix;
    NameCategory category;
};

// "_cc" shares OnCc with "_oncc"; the first entry of a category is the one written back.
constexpr CategorySuffix kSuffixes[] = {
    {"_oncc", NameCategory::OnCc},     {"_cc", NameCategory::OnCc},           {"_curvecc", NameCategory::CurveCc},
    {"_stepcc", NameCategory::StepCc}, {"_smoothcc", NameCategory::SmoothCc},
};

std::string_view suffixFor(NameCategory category)
{
    for (const auto& entry : kSuffixes)
        if (entry.category == category)
            return entry.suffix;
    return {};
}

/** The digits at the end of `name`. */
std::string_view trailingDigits(std::string_view name)
{
    std::size_t start = name.size();
    while (start > 0 && isDigit(name[start - 1]))
        --start;
    return name.substr(start);
}
} // namespace

NameCategory classifyName(std::string_view name)
{
    const std::string_view digits = trailingDigits(name);
    if (digits.empty() || digits.size() == name.size())
        return NameCategory::Plain;
    const std::string_view stem = name.substr(0, name.size() - digits.size());
    for (const auto& entry : kSuffixes)
        if (endsWith(stem, entry.suffix))
            return entry.category;
    return NameCategory::Plain;
}

Opcode::Opcode(std::string_view rawName, std::string_view rawValue)
    : name(trimWhiteSpace(rawName)), value(trimWhiteSpace(rawValue)), letterHash(textHash({})),
      category(classifyName(rawName))
{
    const std::string_view text = name;
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t runStart = i;
        if (!isDigit(text[i]))
        {
            for (; i < text.size() && !isDigit(text[i]); ++i)
                if (text[i] != '&')
                    foldByte(letterHash, static_cast<unsigned char>(text[i]));
            continue;
        }
        while (i < text.size() && isDigit(text[i]))
            ++i;
        uint32_t number = 0;
        if (absl::SimpleAtoi(absl::string_view(text.data() + runStart, i - runStart), &number))
        {
            foldByte(letterHash, '&');
            nameNumbers.push_back(static_cast<uint16_t>(number));
        }
    }
}

std::string Opcode::letterPattern() const
{
    std::string pattern;
    pattern.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (!isDigit(name[i]))
            pattern.push_back(name[i]);
        else if (i == 0 || !isDigit(name[i - 1]))
            pattern.push_back('&');
    }
    return pattern;
}

std::string Opcode::nameForCategory(NameCategory newCategory, uint32_t number) const
{
    std::string result = name;
    if (category != NameCategory::Plain)
    {
        // A CC-suffixed name always holds an underscore; should one not, the
        // name is kept whole instead of being cut at a position that isn't there.
        const std::size_t pos = result.rfind('_');
        if (pos != std::string::npos)
            result.erase(pos);
    }
    const std::string_view suffix = newCategory == NameCategory::Plain ? std::string_view{} : suffixFor(newCategory);
    if (suffix.empty())
        return result;
    result.append(suffix);
    if (number == kNoNumber)
        result.append(trailingDigits(name));
    else
        result.append(std::to_string(number));
    return result;
}

std::ostream& operator<<(std::ostream& os, const Opcode& opcode)
{
    return os << opcode.name << '=' << '"' << opcode.value << '"';
}
} // namespace sfz
