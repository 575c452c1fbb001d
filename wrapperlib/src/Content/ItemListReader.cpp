#include "Content/ItemListReader.h"

#include "Content/ContentXml.h"
#include "Params/NumberText.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Quilvane::WrapperLib
{
namespace
{
using Node = rapidxml::xml_node<char>;
using Attribute = rapidxml::xml_attribute<char>;

std::string_view NameOf(const Node& node)
{
    return {node.name(), node.name_size()};
}
std::string_view ValueOf(const Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

const Attribute* FindAttribute(const Node& node, std::string_view name)
{
    return ContentXml::Find(node, name);
}

/** The value of a number attribute: an arithmetic expression over the file's constants. */
double EvaluateAttribute(const Attribute& attribute, const ContentLoader::SPredefinedInfo& info)
{
    ArithmeticExpression::View view{ValueOf(attribute), 0};
    return ArithmeticExpression::Evaluate(view, info.mArithmeticConstants);
}

/** A processor value must be a whole number that single precision holds exactly. */
bool IsWholeProcessorValue(double number, std::int32_t& value)
{
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return false;
    value = static_cast<std::int32_t>(number);
    return static_cast<double>(static_cast<float>(value)) == number;
}

/** The value after the list's last one (0 for an empty list). */
std::int32_t ValueAfterLast(const ParamItemList& list)
{
    return list.mProcessorValues.empty() ? 0 : list.mProcessorValues.back() + 1;
}

/** The most items one generated run may produce. */
constexpr std::uint64_t kMaxGeneratedItems = 100000;

/** Appends `count` numbered items (number = first + i x step) valued from `firstValue`. */
void GenerateRun(ParamItemList& list, std::uint64_t count, double first, double step, std::string_view prefix,
                 std::int32_t firstValue)
{
    list.mTexts.reserve(list.mTexts.size() + count);
    list.mProcessorValues.reserve(list.mProcessorValues.size() + count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        list.mTexts.push_back(std::string(prefix) + FormatShortest(first + static_cast<double>(i) * step));
        list.mProcessorValues.push_back(static_cast<std::int32_t>(firstValue + static_cast<std::int64_t>(i)));
    }
}
} // namespace

ReadItemListChildren::ReadItemListChildren(ContentLoader::SPredefinedInfo& info, const std::string_view& listName,
                                           ParamItemList*& currentList, std::int32_t& nextValue,
                                           const bool& mandatoryValues)
    : mInfo(info), mListName(listName), mCurrentList(currentList), mNextValue(nextValue),
      mMandatoryValues(mandatoryValues)
{
}

void ReadItemListChildren::operator()(const Node& element)
{
    for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string_view name = NameOf(*child);
        if (name == "item")
            ReadItem(*child);
        else if (name == "if")
            ReadCondition(*child);
        else if (name == "item_list")
            ReadReference(*child);
    }
}

void ReadItemListChildren::ReadItem(const Node& item)
{
    if (FindAttribute(item, "from") != nullptr)
    {
        GetPrecomputedFromToList(mCurrentList, item, mListName, mInfo, mNextValue);
        return;
    }

    const Attribute* textAttribute = FindAttribute(item, "text");
    XMLUtils::RequireAttribute(textAttribute, __FILE__, __LINE__, "text");
    std::string_view text = ValueOf(*textAttribute);
    text = text.substr(0, std::min(text.size(), std::strlen(textAttribute->value())));
    if (text.size() > ParamItemList::kMaxTextLength)
        QUILVANE_THROW("Item too long " + std::string(text));

    ParamItemList& list = *mCurrentList;
    const std::string_view nodeName = NameOf(item);
    const Attribute* valueAttribute = FindAttribute(item, "processorvalue");
    std::int32_t value = mNextValue;
    if (valueAttribute != nullptr)
    {
        list.mAutomaticValues = false;
        const double number = ReadLeadingNumber(ValueOf(*valueAttribute));
        if (!IsWholeProcessorValue(number, value))
        {
            const std::string message =
                " uses a non int discrete value, the items should be mapped to int values for the processor";
            CLog::LogParts("description", CLog::kError, "Node ", nodeName, " in ", mListName, message);
            QUILVANE_THROW(std::string(mListName) + message);
        }
    }
    else if (!list.mAutomaticValues)
    {
        CLog::LogParts("description", CLog::kError, "Node ", nodeName, " in ", mListName,
                       " uses item without specifying the value for the processor\n"
                       "If you prefer to have automatic values use just never set the processor value for any of "
                       "the items and values will be starting at zero like an enumeration ");
        // Once one item gave its value, every item of a transmitted parameter must.
        if (mMandatoryValues)
            XMLUtils::RequireAttribute(valueAttribute, __FILE__, __LINE__, "processorvalue");
    }

    list.mTexts.emplace_back(text);
    list.mProcessorValues.push_back(value);
    ++mNextValue;
}

void ReadItemListChildren::ReadCondition(const Node& condition)
{
    const Attribute* constant = FindAttribute(condition, "constant");
    XMLUtils::RequireAttribute(constant, __FILE__, __LINE__, "constant", "if");
    const std::string text = XMLUtils::ReplaceStringConstants(ValueOf(*constant), mInfo.mStringConstants);
    ArithmeticExpression::View view{text, 0};
    const double value = std::trunc(ArithmeticExpression::Evaluate(view, mInfo.mArithmeticConstants));
    if (value == 0.0)
        return;
    if (value != 1.0)
        QUILVANE_THROW("<if>: constant must evaluate to 0 or 1.");
    (*this)(condition);
}

void ReadItemListChildren::ReadReference(const Node& reference)
{
    if (FindAttribute(reference, "version") != nullptr)
        QUILVANE_THROW(std::string(mListName) + ": can't have versionned item_list inside another item_list.");
    const Attribute* name = FindAttribute(reference, "name");
    XMLUtils::RequireAttribute(name, __FILE__, __LINE__, "name");
    const ParamItemList* named = mInfo.mNamedItemLists.Find(ValueOf(*name));
    if (named == nullptr)
        QUILVANE_THROW("Item List " + std::string(ValueOf(*name)) + " not existing");
    ContentLoader::AppendItemList(*mCurrentList, *named);
    mNextValue = ValueAfterLast(*mCurrentList);
}

ParamItemList* GetPrecomputedFromToList(ParamItemList* target, const Node& node, std::string_view listName,
                                        ContentLoader::SPredefinedInfo& info, std::int32_t& nextValue)
{
    const Attribute* from = FindAttribute(node, "from");
    if (from == nullptr)
        QUILVANE_THROW("Internal error in GetPrecomputedFromToList.");
    const Attribute* to = FindAttribute(node, "to");
    const Attribute* nb = FindAttribute(node, "nb");
    const Attribute* step = FindAttribute(node, "step");
    const std::string name(listName);
    if (to == nullptr && nb == nullptr)
        QUILVANE_THROW(name + ": 'from' requires 'to' or 'nb'.");
    if (to != nullptr && nb != nullptr)
        QUILVANE_THROW(name + ": 'to' and 'nb' are mutually exclusive.");
    if (to != nullptr && step != nullptr)
        QUILVANE_THROW(name + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");

    const double first = EvaluateAttribute(*from, info);
    double increment = 1.0;
    std::uint64_t count = 0;
    std::string key = "__From" + FormatShortest(first);
    if (to != nullptr)
    {
        const double last = EvaluateAttribute(*to, info);
        key += "_To" + FormatShortest(last);
        if (!std::isfinite(first) || !std::isfinite(last))
            QUILVANE_THROW(name + ": 'from' and 'to' must be finite numbers.");
        increment = last < first ? -1.0 : 1.0;
        const double span = std::floor(std::fabs(last - first));
        count = span < static_cast<double>(kMaxGeneratedItems) ? static_cast<std::uint64_t>(span) + 1
                                                               : kMaxGeneratedItems + 1;
    }
    else
    {
        if (step != nullptr)
            increment = EvaluateAttribute(*step, info);
        const double items = std::trunc(EvaluateAttribute(*nb, info));
        key += "_Step" + FormatShortest(increment) + "_Nb" + FormatShortest(items);
        if (!std::isfinite(first) || !std::isfinite(increment) || !std::isfinite(items))
            QUILVANE_THROW(name + ": 'from', 'step' and 'nb' must be finite numbers.");
        count = items > 0.0 && items <= 1.0e15 ? static_cast<std::uint64_t>(items) : 0;
        if (items > 1.0e15)
            count = kMaxGeneratedItems + 1;
    }
    // A run longer than any item list a parameter shows is a broken file: it
    // is refused before anything is allocated for it.
    if (count > kMaxGeneratedItems)
        QUILVANE_THROW(name + ": the range gives " + std::to_string(count) + " items, more than " +
                       std::to_string(kMaxGeneratedItems) + ".");

    const Attribute* text = FindAttribute(node, "text");
    const std::string_view prefix = text ? ValueOf(*text) : std::string_view();
    if (!prefix.empty())
        key += "_" + std::string(prefix);
    const Attribute* firstValueAttribute = FindAttribute(node, "first-processor-value");
    std::int32_t firstValue = nextValue;
    if (firstValueAttribute != nullptr)
    {
        firstValue = static_cast<std::int32_t>(ReadLeadingInteger(ValueOf(*firstValueAttribute)));
        // Runs that start their values elsewhere are different lists.
        key += "_First" + std::to_string(firstValue);
    }

    ParamItemList* registered = info.mNamedItemLists.Find(key);
    if (target == nullptr)
    {
        if (registered != nullptr)
        {
            nextValue = ValueAfterLast(*registered);
            return registered;
        }
        target = info.mDescriptors->NewItemList();
        info.mNamedItemLists.Insert(std::move(key), target);
    }
    else if (registered != nullptr)
    {
        ContentLoader::AppendItemList(*target, *registered);
        nextValue = ValueAfterLast(*target);
        return target;
    }
    GenerateRun(*target, count, first, increment, prefix, firstValue);
    nextValue = static_cast<std::int32_t>(firstValue + static_cast<std::int64_t>(count));
    return target;
}
} // namespace Quilvane::WrapperLib
