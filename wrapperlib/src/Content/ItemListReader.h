#pragma once
// Reading the items of an unversioned item list of the contents XML: plain
// items, generated runs of numbered items, conditional groups and references to
// named lists.

#include "Content/ContentLoader.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string_view>

namespace Quilvane::WrapperLib
{
/** Reads the children of an item-list element into the current list. One
    reading shares its state (the predefined record, the list name used in
    messages, the current list, the next automatic value and whether explicit
    processor values must then be given on every item) with every level of
    nested "if" elements. Errors throw CException. */
class ReadItemListChildren
{
public:
    ReadItemListChildren(ContentLoader::SPredefinedInfo& info, const std::string_view& listName,
                         ParamItemList*& currentList, std::int32_t& nextValue, const bool& mandatoryValues);

    void operator()(const rapidxml::xml_node<char>& element);

private:
    void ReadItem(const rapidxml::xml_node<char>& item);
    void ReadCondition(const rapidxml::xml_node<char>& condition);
    void ReadReference(const rapidxml::xml_node<char>& reference);

    ContentLoader::SPredefinedInfo& mInfo;
    const std::string_view& mListName;
    ParamItemList*& mCurrentList;
    std::int32_t& mNextValue;
    const bool& mMandatoryValues;
};

/** Generates a run of numbered items described by an element with a `from`
    attribute (`to`, or `nb` with `step`; optional `text` and
    `first-processor-value`). Without a target the run is a list of its own,
    shared through the registry under a key naming the run; with a target the
    items are appended to it. `nextValue` ends after the last value. Returns the
    list that received the items. */
ParamItemList* GetPrecomputedFromToList(ParamItemList* target, const rapidxml::xml_node<char>& node,
                                        std::string_view listName, ContentLoader::SPredefinedInfo& info,
                                        std::int32_t& nextValue);
} // namespace Quilvane::WrapperLib
