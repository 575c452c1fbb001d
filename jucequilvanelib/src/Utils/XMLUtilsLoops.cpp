#include "Utils/XMLUtilsLoops.h"

#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace XMLUtils
{
namespace
{
using Node = rapidxml::xml_node<>;

std::string SetSuffix(int set)
{
    return set == 1 ? std::string() : std::to_string(set);
}

bool IsLetter(const std::string& text)
{
    return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

/** The pieces of a text split at every separator; an empty text has none. */
std::vector<std::string> SplitUnlessEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    std::size_t begin = 0;
    while (true)
    {
        const std::size_t end = text.find(separator, begin);
        pieces.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return pieces;
        begin = end + 1;
    }
}

/** Every character of every value is a digit, '-' or '.'. */
bool AllNumeric(const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        for (const char c : value)
            if (std::isdigit(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '.')
                return false;
    return true;
}

/** The text read as a real number when the whole text is one. */
bool ReadWholeNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = Quilvane::ParseDouble(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

double NumberOf(const std::string& text)
{
    return Quilvane::ParseDouble(text.c_str(), nullptr);
}

using TextPieces::SixDecimals;

/** A loop bound evaluated over the numeric constants and truncated; values
    outside the integer range are refused (they cannot be counted). */
long long LoopInteger(const rapidxml::xml_attribute<>* attribute, const std::string& attributeName,
                      const SShared& shared)
{
    const double value = GetDoubleConstant(TextOf(attribute), shared);
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(INT_MAX))
        QUILVANE_THROW("<for>: " + attributeName + " is out of range: " + TextOf(attribute));
    return static_cast<long long>(std::trunc(value));
}

std::string RangeText(const ForVariable& variable, long long value)
{
    return variable.mLetters ? std::string(1, static_cast<char>(value)) : std::to_string(value);
}

void SetRange(ForVariable& variable, long long from, long long to, long long step)
{
    variable.mFrom = from;
    variable.mTo = to;
    variable.mStep = static_cast<int>(step);
    variable.mDescending = to < from;
    variable.mFirst = RangeText(variable, from);
    variable.mLast = RangeText(variable, to);
    variable.mCount = std::llabs(to - from) / step + 1;
}

void RemoveConstants(ForVariable& variable, SShared& shared)
{
    shared.mStringConstants.erase(variable.mName);
    if (variable.mHasNumericConstant)
        shared.mNumericConstants.erase(variable.mName);
    variable.mHasNumericConstant = false;
    variable.mFinished = true;
}

/** Moves a started variable to its next value; false when it is done. */
bool Advance(ForVariable& variable)
{
    if (variable.mIsList)
    {
        if (++variable.mPosition >= variable.mValues.size())
            return false;
        variable.mCurrent = variable.mValues[variable.mPosition];
        return true;
    }
    if (variable.mValue == variable.mTo)
        return false;
    const long long next = variable.mDescending ? variable.mValue - variable.mStep : variable.mValue + variable.mStep;
    // A step that does not land on "to" ends after the last value before it.
    if (variable.mDescending ? next < variable.mTo : next > variable.mTo)
        return false;
    if (!variable.mInclusive && next == variable.mTo)
        return false;
    variable.mValue = next;
    variable.mCurrent = RangeText(variable, next);
    return true;
}

/** Puts a variable on its first value; false when it has none. */
bool Start(ForVariable& variable)
{
    variable.mStarted = true;
    if (variable.mIsList)
    {
        if (variable.mValues.empty())
            return false;
        variable.mPosition = 0;
        variable.mCurrent = variable.mValues.front();
        return true;
    }
    if (!variable.mInclusive && variable.mFrom == variable.mTo)
        return false;
    variable.mValue = variable.mFrom;
    variable.mCurrent = variable.mFirst;
    return true;
}

/** The values of one replacement column of a legacy array; an open column
    (a "from" without "to") follows the other columns' length. */
struct ArrayColumn
{
    std::string mName;
    std::vector<std::string> mValues;
    bool mOpen = false;
    std::string mFrom;
};

std::string ArrayName(const Node* array)
{
    if (const auto* title = array->first_attribute("title"))
        return TextOf(title);
    return std::string(array->name(), array->name_size());
}

void ReadReplaceColumns(const Node* replace, std::vector<ArrayColumn>& columns)
{
    for (int set = 1;; ++set)
    {
        const std::string suffix = SetSuffix(set);
        const auto* src = replace->first_attribute(("src" + suffix).c_str());
        if (src == nullptr)
            return;
        const auto* dest = replace->first_attribute(("dest" + suffix).c_str());
        const auto* from = replace->first_attribute(("from" + suffix).c_str());
        const auto* to = replace->first_attribute(("to" + suffix).c_str());
        ArrayColumn column;
        column.mName = TextOf(src);
        if (dest != nullptr)
            column.mValues = SplitUnlessEmpty(TextOf(dest), ',');
        else if (from != nullptr && to != nullptr && IsLetter(TextOf(from)) && IsLetter(TextOf(to)))
        {
            const char first = TextOf(from)[0];
            const char last = TextOf(to)[0];
            for (int c = first; first <= last ? c <= last : c >= last; c += first <= last ? 1 : -1)
                column.mValues.emplace_back(1, static_cast<char>(c));
        }
        else if (from != nullptr && to != nullptr)
        {
            const long long first = std::atoll(from->value());
            const long long last = std::atoll(to->value());
            for (long long v = first; first <= last ? v <= last : v >= last; v += first <= last ? 1 : -1)
                column.mValues.push_back(std::to_string(v));
        }
        else if (from != nullptr)
        {
            column.mOpen = true;
            column.mFrom = TextOf(from);
        }
        else
            QUILVANE_THROW("<replace>: src" + suffix + " needs dest" + suffix + " or from" + suffix + ".");
        columns.push_back(std::move(column));
    }
}

void FillOpenColumn(ArrayColumn& column, std::size_t count)
{
    if (IsLetter(column.mFrom))
    {
        const char first = column.mFrom[0];
        const char last = std::isupper(static_cast<unsigned char>(first)) != 0 ? 'Z' : 'z';
        if (static_cast<std::size_t>(last - first) + 1 < count)
            QUILVANE_THROW("Can't use letters in array node because it would go after Z.");
        for (std::size_t i = 0; i < count; ++i)
            column.mValues.emplace_back(1, static_cast<char>(first + static_cast<int>(i)));
        return;
    }
    const long long first = std::atoll(column.mFrom.c_str());
    for (std::size_t i = 0; i < count; ++i)
        column.mValues.push_back(std::to_string(first + static_cast<long long>(i)));
}
} // namespace

// ---------------------------------------------------------------- "for"

std::vector<ForVariable> ReadForValues(const rapidxml::xml_node<>* forNode, SShared& shared)
{
    std::vector<ForVariable> variables;
    const bool inclusive = GetBoolAttribute("inclusive", forNode, nullptr, shared, true);
    for (int set = 1;; ++set)
    {
        const std::string suffix = SetSuffix(set);
        const std::string srcName = "src" + suffix;
        const std::string fromName = "from" + suffix;
        const std::string toName = "to" + suffix;
        const std::string inName = "in" + suffix;
        const std::string incName = "inc" + suffix;
        const auto* src = forNode->first_attribute(srcName.c_str());
        if (src == nullptr)
            break;
        const auto* from = forNode->first_attribute(fromName.c_str());
        const auto* to = forNode->first_attribute(toName.c_str());
        const auto* in = forNode->first_attribute(inName.c_str());
        if (in != nullptr && (from != nullptr || to != nullptr))
            QUILVANE_THROW("<for>: " + srcName + " can't have both '" + inName + "' and '" + fromName + "'/'" + toName +
                           "' for the same src.");
        if (in == nullptr && (from == nullptr || to == nullptr))
            QUILVANE_THROW("<for>: " + srcName + " needs '" + fromName + "' and '" + toName + "', or '" + inName +
                           "'.");

        ForVariable variable;
        variable.mName = TextOf(src);
        variable.mInclusive = inclusive;
        if (in != nullptr)
        {
            variable.mIsList = true;
            variable.mValues = SplitUnlessEmpty(shared.ExpandText(TextOf(in)), ',');
            variable.mNumeric = AllNumeric(variable.mValues);
            variable.mCount = static_cast<long long>(variable.mValues.size());
            variable.mInclusive = true;
        }
        else
        {
            long long step = 1;
            if (const auto* inc = forNode->first_attribute(incName.c_str()))
                step = LoopInteger(inc, incName, shared);
            // A step of 0 or less would never reach "to".
            if (step < 1)
                QUILVANE_THROW("<for>: " + incName + " must be a positive integer (" + std::to_string(step) + ").");
            const std::string fromText = shared.Substitute(TextOf(from));
            std::string toText = shared.Substitute(TextOf(to));
            if (IsLetter(fromText) && IsLetter(toText))
            {
                variable.mLetters = true;
                const bool upper = std::isupper(static_cast<unsigned char>(fromText[0])) != 0;
                const unsigned char toLetter = static_cast<unsigned char>(toText[0]);
                toText[0] = static_cast<char>(upper ? std::toupper(toLetter) : std::tolower(toLetter));
                SetRange(variable, static_cast<unsigned char>(fromText[0]), static_cast<unsigned char>(toText[0]),
                         step);
            }
            else
            {
                variable.mNumeric = true;
                SetRange(variable, LoopInteger(from, fromName, shared), LoopInteger(to, toName, shared), step);
            }
        }
        if (!variables.empty() && variable.mCount != variables.back().mCount)
            QUILVANE_THROW("<for>: All src must have the same number of values (" + std::to_string(variable.mCount) +
                           " values for " + srcName + " conflicts with " + std::to_string(variables.back().mCount) +
                           " for previous srcs.");
        variables.push_back(std::move(variable));
    }
    if (variables.empty())
        QUILVANE_THROW("<for>: requires at least one src.");
    if (const auto* index = forNode->first_attribute("index"))
    {
        ForVariable counter;
        counter.mName = shared.Substitute(TextOf(index));
        counter.mNumeric = true;
        if (variables.front().mCount > 0)
            SetRange(counter, 1, variables.front().mCount, 1);
        else
            counter.mIsList = true; // no values: nothing to count

        variables.push_back(std::move(counter));
    }
    return variables;
}

bool StepForVariable(ForVariable& variable, SShared& shared, bool numericConstants)
{
    if (variable.mFinished)
        return false;
    if (!variable.mStarted)
    {
        if (!Start(variable))
        {
            variable.mFinished = true;
            return false;
        }
        AddStringConstant(shared, variable.mName, variable.mCurrent, false);
        if (variable.mNumeric && numericConstants)
        {
            AddDoubleConstant(shared, variable.mName, NumberOf(variable.mCurrent), false);
            variable.mHasNumericConstant = true;
        }
        return true;
    }
    if (!Advance(variable))
    {
        RemoveConstants(variable, shared);
        return false;
    }
    shared.mStringConstants[variable.mName] = variable.mCurrent;
    if (variable.mHasNumericConstant)
        shared.mNumericConstants[variable.mName] = NumberOf(variable.mCurrent);
    return true;
}

void EndForVariable(ForVariable& variable, SShared& shared)
{
    if (variable.mStarted && !variable.mFinished)
        RemoveConstants(variable, shared);
}

bool StepForVariables(std::vector<ForVariable>& variables, SShared& shared, bool numericConstants)
{
    bool finished = false;
    for (ForVariable& variable : variables)
        finished = !StepForVariable(variable, shared, numericConstants) || finished;
    if (!finished)
        return true;
    for (ForVariable& variable : variables)
        EndForVariable(variable, shared);
    return false;
}

// ---------------------------------------------------------------- "with"

void ApplyWithConstants(const WithRecord& record, SShared& shared)
{
    for (const auto& [name, text] : record.mStrings)
        AddStringConstant(shared, name, text, false);
    for (const auto& [name, value] : record.mNumbers)
    {
        AddDoubleConstant(shared, name, value, false);
        AddStringConstant(shared, name, SixDecimals(value), false);
    }
    for (const auto& [name, colour] : record.mColours)
        AddColourConstant(shared, name, colour, false);
}

void RemoveWithConstants(const WithRecord& record, SShared& shared)
{
    for (const auto& entry : record.mStrings)
        shared.mStringConstants.erase(entry.first);
    for (const auto& entry : record.mNumbers)
    {
        shared.mNumericConstants.erase(entry.first);
        shared.mStringConstants.erase(entry.first);
    }
    for (const auto& entry : record.mColours)
        shared.mColourConstants.erase(entry.first);
}

// ---------------------------------------------------------------- legacy arrays

std::vector<ArrayItem> ReplaceNodeGetListOfAliasMap(rapidxml::xml_node<>* array)
{
    std::vector<ArrayItem> items;
    if (array->first_node("group") != nullptr)
    {
        for (Node* child = array->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            if (std::string_view(child->name(), child->name_size()) != "group")
                QUILVANE_THROW("Group failed in " + ArrayName(array) +
                               ": as soon as there is a group, we cant have different children - move it to a group "
                               "wihtout replace");
            for (ArrayItem& item : ReplaceNodeGetListOfAliasMap(child))
                items.push_back(std::move(item));
        }
        return items;
    }

    std::vector<ArrayColumn> columns;
    for (const Node* replace = array->first_node("replace"); replace != nullptr;
         replace = replace->next_sibling("replace"))
        ReadReplaceColumns(replace, columns);

    // Closed columns fix the number of items; open ones follow it.
    std::size_t count = 1;
    const ArrayColumn* counted = nullptr;
    for (const ArrayColumn& column : columns)
    {
        if (column.mOpen)
            continue;
        if (counted != nullptr && column.mValues.size() != count)
            QUILVANE_THROW("Array " + ArrayName(array) + ": " + column.mName + " has " +
                           std::to_string(column.mValues.size()) + " values where " + counted->mName + " has " +
                           std::to_string(count) + ".");
        counted = &column;
        count = column.mValues.size();
    }
    for (ArrayColumn& column : columns)
        if (column.mOpen)
            FillOpenColumn(column, count);

    for (std::size_t i = 0; i < count; ++i)
    {
        ArrayItem item;
        item.mElement = array;
        for (const ArrayColumn& column : columns)
            item.mReplacements[column.mName] = column.mValues[i];
        items.push_back(std::move(item));
    }
    return items;
}

void ApplyArrayItem(const ArrayItem& item, SShared& shared, bool numericConstants)
{
    for (const auto& [name, value] : item.mReplacements)
    {
        const auto constant = shared.mStringConstants.find(name);
        if (constant == shared.mStringConstants.end())
            QUILVANE_THROW("Constant " + name + " has not been defined in string constants");
        constant->second = shared.Substitute(value);
        double number = 0.0;
        if (numericConstants && ReadWholeNumber(constant->second, number))
            shared.mNumericConstants[name] = number;
    }
}

} // namespace XMLUtils
