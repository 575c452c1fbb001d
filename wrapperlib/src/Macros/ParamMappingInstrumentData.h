#pragma once
// One page of the mapping description: the destinations a family, an instrument,
// a part slot or a default macro may drive ("dest" elements with their rules,
// ranges and hardware layouts), and the instrument-wide sections read from the
// same element: link rules ("link"), display-parameter names ("names"),
// conditional display names ("display") and bipolar destinations ("bipolar"),
// with the "for" loops that number them.

#include "CException.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
} // namespace rapidxml

namespace Quilvane::WrapperLib
{
/** A destination's range and envelope texts, kept as written (numbers or
    expressions over "_CUR_", the destination's current value). */
struct MappingRange
{
    std::string mMin;
    std::string mMax;
    std::string mEnvYMin;
    std::string mEnvXMid;
    std::string mEnvYMid;
    std::string mEnvYMax;
    /** "env_step1", "env_step2" ...: at most 31 (32 envelope points). */
    std::vector<std::string> mEnvSteps;
};

/** A hardware control a destination is laid out on. */
struct ControllerLayoutEntry
{
    std::string mControllerName;
    std::string mControl;
};

/** One rule of a destination: the parameter it stands for while the tested parameters
    hold their conditions. A float field holds -1 when unset. */
struct DestinationRule
{
    /** The tested parameter's name; "1": the rule always holds. */
    std::string mIfParam;
    float mValue = -1.0f;
    float mGreaterThan = -1.0f;
    float mLessThan = -1.0f;
    float mDiscreteValue = -1.0f;
    float mNotDiscreteValue = -1.0f;
    /** The tested parameter holds an audio sample with a name. */
    bool mSampleActive = false;
    /** The parameter the destination stands for while the rule holds. */
    std::string mParam;
    std::string mDisplayName;
    /** A second tested parameter, empty for none. */
    std::string mAndIfParam;
    float mAndDiscreteValue = -1.0f;
    float mAndNotDiscreteValue = -1.0f;
    float mAndValue = -1.0f;
    float mAndNotValue = -1.0f;
    float mAndGreaterThan = -1.0f;
    float mAndLessThan = -1.0f;
    /** A third tested parameter, empty for none. */
    std::string mAnd2IfParam;
    float mAnd2Value = -1.0f;
    float mAnd2NotValue = -1.0f;
    float mAnd2DiscreteValue = -1.0f;
    float mAnd2NotDiscreteValue = -1.0f;
    /** The parameter the destination stands for while the conditions fail, empty for none. */
    std::string mElseParam;
    std::string mElseDisplayName;
    MappingRange mRange;
};

/** One "dest" element: a destination a row may select. */
struct DestinationDescription
{
    std::string mName;
    std::string mDisplayName;
    /** A parameter whose value is the destination's display text. */
    std::string mDisplayParamName;
    bool mSelectable = true;
    MappingRange mRange;
    /** The element's own rule, then its conditions in document order (a "for" repeats its
        conditions for each value). */
    std::vector<DestinationRule> mRules;
    std::vector<ControllerLayoutEntry> mLayouts;
};

/** One "link" element: when the parameter `mName` changes, `mLinkedParam` takes
    `mLinkedValue` (only while the trigger holds `mLinkedIfValue`, unless that is -1), and
    likewise the second action when `mLinkedParam2` is not empty. */
struct LinkRule
{
    std::string mName;
    std::string mLinkedParam;
    float mLinkedValue = 1.0f;
    float mLinkedIfValue = -1.0f;
    std::string mLinkedParam2;
    float mLinkedValue2 = 1.0f;
    float mLinkedIfValue2 = -1.0f;
};

/** A parameter whose display name is the text another parameter holds. */
struct ParamNameEntry
{
    std::string mName;
    std::string mDisplayParamName;
};

/** A parameter's display name while the condition parameter stands at its step
    (always with an empty condition parameter). */
struct DisplayNameRule
{
    std::string mParam;
    std::string mDisplayName;
    std::string mCondParam;
    std::int32_t mCondStep = -1;
};

/** What an instrument's description gives beyond its destinations. */
struct ParamMappingInstrumentData
{
    std::vector<LinkRule> mLinks;
    std::vector<ParamNameEntry> mParamNames;
    std::vector<DisplayNameRule> mDisplayNames;
    /** The names of the destinations that are bipolar. */
    std::vector<std::string> mBipolarNames;
};

/** An error met while an element of a description was read: `mWhere` points into the
    element's text (its name), so that the reader of the file can name the line. */
class MappingElementError : public CException
{
public:
    MappingElementError(const std::string& message, const char* where, const char* file, int line)
        : CException(message, file, line), mWhere(where)
    {
    }
    const char* mWhere;
};

/** Runs `read` on an element of a description; an error it throws names the element's
    place (a MappingElementError) unless it already names a deeper one. */
template <class Node, class Read>
auto AtMappingElement(const Node& element, Read&& read)
{
    try
    {
        return read();
    }
    catch (const MappingElementError&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        throw MappingElementError(error.what(), element.name(), __FILE__, __LINE__);
    }
}

/** The value of an element's attribute of that name (exact); null when it has none. */
const char* FindMappingAttribute(const rapidxml::xml_node<char>& node, const char* name);
/** The value of an element's attribute; throws CException "Attribute (<name>) required not
    defined" when it has none. */
std::string RequireMappingAttribute(const rapidxml::xml_node<char>& node, const char* name);

/** The text a description was read from, to name the file and line of an element. */
struct MappingSourceText
{
    std::string mPath;
    const char* mBegin = nullptr;
    const char* mEnd = nullptr;
    /** The line (from 1) of a place in the text; 0 for a place outside it. */
    std::size_t LineOf(const char* where) const;
    /** " (file <path>, line <n>)", or " (file <path>)" for a place outside the text. */
    std::string Where(const char* where) const;
};

/** Reads a page element: its "dest" children into `page` and the four sections of `data`
    (each list replaced). True when the page holds a destination. Throws CException for a
    broken element (MappingElementError where the element is known); an incomplete
    section entry is skipped, a top-level "for" without "from" or "to" logged (with the
    file and line when `source` is given) and skipped. */
bool LoadDefaultParams(const rapidxml::xml_node<char>& element, std::vector<DestinationDescription>& page,
                       ParamMappingInstrumentData& data, const MappingSourceText* source = nullptr);
/** Reads an element's range attributes into `range` (texts replaced where present, steps
    appended); the number of steps. Throws beyond 31 steps. */
std::size_t ReadMappingRange(const rapidxml::xml_node<char>& element, MappingRange& range);
/** Fills `rule` from an element ("IDX" and "IDX2" replaced by `idx` and `idx2`, -1 for
    none); false when the element is no rule. */
bool ReadDestinationRule(const rapidxml::xml_node<char>& element, DestinationRule& rule, std::int32_t idx,
                         std::int32_t idx2);
} // namespace Quilvane::WrapperLib
