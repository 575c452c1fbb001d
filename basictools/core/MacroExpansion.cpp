// The scan of "${NAME}" references shared by the lenient and the strict
// expansion of macros.

#include "stlutils.h"

#include "CException.h"

#include <algorithm>
#include <vector>

namespace Quilvane::stlutils
{
namespace
{
using Constants = std::map<std::string, std::string>;

/** Where the name of a reference ends, scanning from `from`: at its closing
    "}", or at the "{" of an inner reference that begins first. */
std::size_t FindNameEnd(const std::string& text, std::size_t from, const std::string& input)
{
    for (std::size_t i = from; i < text.size(); ++i)
    {
        if (text[i] == '}')
            return i;
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{')
            return i + 1;
    }
    QUILVANE_THROW("Brackets mismatch in string: " + input);
}

/** A stretch of the text that came from expanding macros, with the names whose
    values produced it. A reference found inside it to one of those names would
    expand into itself again, so it ends the expansion with an error. */
struct InsertedText
{
    std::size_t mBegin;
    std::size_t mEnd;
    std::vector<std::string> mNames;
};

std::vector<std::string> NamesAt(const std::vector<InsertedText>& inserted, std::size_t position)
{
    std::vector<std::string> names;
    for (const InsertedText& stretch : inserted)
        if (stretch.mBegin <= position && position < stretch.mEnd)
            names.insert(names.end(), stretch.mNames.begin(), stretch.mNames.end());
    return names;
}

/** Replaces text[begin, end) by the value, keeping the inserted stretches on
    the characters they cover. */
void ReplaceReference(std::string& text, std::size_t begin, std::size_t end, const std::string& value,
                      std::vector<InsertedText>& inserted)
{
    text.replace(begin, end - begin, value);
    const std::size_t valueEnd = begin + value.size();
    for (InsertedText& stretch : inserted)
    {
        if (stretch.mEnd <= begin)
            continue;
        const std::size_t shiftedEnd = stretch.mEnd >= end ? stretch.mEnd - end + valueEnd : valueEnd;
        stretch.mBegin = stretch.mBegin >= end ? stretch.mBegin - end + valueEnd : std::min(stretch.mBegin, begin);
        stretch.mEnd = std::max(shiftedEnd, stretch.mBegin);
    }
}

/** Expands the reference whose "{" stands at `open`, inner references first
    (from the inside out, without recursion), and answers the position where
    scanning goes on: after the inserted value, or after a reference left as it
    stands. */
std::size_t ExpandReferenceAt(std::string& text, std::size_t open, const Constants& constants, bool strict,
                              const std::string& input)
{
    std::vector<std::size_t> opens{open};
    std::vector<InsertedText> inserted;
    std::size_t end = FindNameEnd(text, open + 1, input);
    while (true)
    {
        if (text[end] == '{')
        {
            // An inner reference begins here: it is expanded first.
            opens.push_back(end);
            end = FindNameEnd(text, end + 1, input);
            continue;
        }
        const std::size_t brace = opens.back();
        opens.pop_back();
        const std::string name = text.substr(brace + 1, end - brace - 1);
        std::size_t next = end + 1;
        if (const auto found = constants.find(name); found != constants.end())
        {
            const std::size_t dollar = brace - 1;
            std::vector<std::string> names = NamesAt(inserted, dollar);
            if (std::find(names.begin(), names.end(), name) != names.end())
                QUILVANE_THROW("In string \"" + input + "\", macro " + name + " expands into a reference to itself");
            ReplaceReference(text, dollar, end + 1, found->second, inserted);
            names.push_back(name);
            inserted.push_back({dollar, dollar + found->second.size(), std::move(names)});
            next = dollar + found->second.size();
        }
        else if (strict)
        {
            QUILVANE_THROW("In string \"" + input + "\", constant not found: " + name);
        }
        if (opens.empty())
            return next;
        // The outer name goes on after the inner reference's "$".
        end = FindNameEnd(text, brace, input);
    }
}

std::string ExpandReferences(const std::string& input, const Constants& constants, bool strict)
{
    std::size_t position = input.find("${");
    if (position == std::string::npos)
        return input;
    std::string text;
    text.reserve(2 * input.size());
    text = input;
    while (position != std::string::npos)
    {
        position = ExpandReferenceAt(text, position + 1, constants, strict, input);
        position = text.find("${", position);
    }
    return text;
}
} // namespace

std::string ExpandMacros(std::string_view text, const std::map<std::string, std::string>& macros)
{
    return ExpandReferences(std::string(text), macros, false);
}

std::string ExpandMacrosStrict(std::string_view text, const std::map<std::string, std::string>& macros)
{
    return ExpandReferences(std::string(text), macros, true);
}
} // namespace Quilvane::stlutils
