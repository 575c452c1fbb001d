#pragma once
// The GUI builder's control elements as constants: the variables of a "for"
// loop and their steps, the scoped constants of a "with" element, and the
// items of a legacy replacement "array". Each puts its current values into the
// build's constant tables while the elements inside it are read.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace XMLUtils
{
using Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared;

/** One variable of a "for" loop: a range of integers or letters, or a list of
    values. Its current value is a constant of its name while the loop runs. */
struct ForVariable
{
    std::string mName;
    std::string mFirst;
    std::string mLast;
    std::string mCurrent;
    bool mDescending = false;
    bool mInclusive = true;
    int mStep = 1;
    bool mNumeric = false;
    bool mLetters = false;
    bool mIsList = false;
    std::vector<std::string> mValues;
    std::size_t mPosition = 0;
    /** Integer ranges and letter ranges (character codes) step these. */
    long long mFrom = 0;
    long long mTo = 0;
    long long mValue = 0;
    bool mStarted = false;
    bool mFinished = false;
    bool mHasNumericConstant = false;
    /** How many values the variable counts (the loops' consistency check). */
    long long mCount = 0;
};

/** Reads the numbered variable sets of a "for" element ("src", "from", "to",
    "inc", "in", then "src2" ... ; "inclusive" and "index" once). */
std::vector<ForVariable> ReadForValues(const rapidxml::xml_node<>* forNode, SShared& shared);

/** Moves the variable to its next value and sets it as a string constant (and,
    when it is numeric and numericConstants is set, as a numeric constant).
    Answers false, after removing those constants, when the variable is done. */
bool StepForVariable(ForVariable& variable, SShared& shared, bool numericConstants);

/** Removes the constants of a variable that is not done yet (a loop ends as
    soon as one of its variables is done, and the others must not stay). */
void EndForVariable(ForVariable& variable, SShared& shared);

/** Steps every variable of a loop (all of them, even when one is done);
    false when any is done, after ending the others. */
bool StepForVariables(std::vector<ForVariable>& variables, SShared& shared, bool numericConstants);

/** The constants of a "with" element: texts, numbers and colours by name. */
struct WithRecord
{
    std::vector<std::pair<std::string, std::string>> mStrings;
    std::vector<std::pair<std::string, double>> mNumbers;
    std::vector<std::pair<std::string, std::uint32_t>> mColours;
};

/** Adds the record's constants (a number also as a string constant written
    with six decimals); an existing name fails. */
void ApplyWithConstants(const WithRecord& record, SShared& shared);
/** Removes the constants that ApplyWithConstants added. */
void RemoveWithConstants(const WithRecord& record, SShared& shared);

/** One item of a legacy replacement array: the values its replacements take
    and the element whose children are read with them. */
struct ArrayItem
{
    std::map<std::string, std::string> mReplacements;
    rapidxml::xml_node<>* mElement = nullptr;
};

/** Turns a legacy array into its items in order. Each "replace" child gives
    columns in numbered sets ("src", then "src2" ...): the constant's name and
    its values, a comma list in "dest", a range of integers or letters from
    "from" to "to", or, with "from" alone, values counted up from it for as
    many items as the other columns have. An array of "group" children (and
    nothing else) is the items of each group, each group an array of its own;
    without "replace" an array is one item without replacements. */
std::vector<ArrayItem> ReplaceNodeGetListOfAliasMap(rapidxml::xml_node<>* array);

/** Assigns the item's replacement values (substituted) to the existing string
    constants of their names; with numericConstants, a value that reads as a
    real number also sets the numeric constant of that name. */
void ApplyArrayItem(const ArrayItem& item, SShared& shared, bool numericConstants);

} // namespace XMLUtils
