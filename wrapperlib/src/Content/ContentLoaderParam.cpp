// One `param` element of the contents XML into a parameter descriptor, and the
// mapping attributes shared with the other readers of mappings.

#include "Content/ContentLoader.h"

#include "Content/ContentXml.h"
#include "Content/ProcessorDescriptors.h"
#include "Preset/AudioSample.h"

#include "CException.h"
#include "CLog.h"
#include "PotardMappingUtils.h"
#include "XMLUtils.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Quilvane::WrapperLib
{
using namespace ContentXml;

namespace
{
/** The attribute names a `param` element is read through, in slot order. */
/** The attribute names a `param` element is read through, in slot order:
    X(identifier, name). */
#define QUILVANE_PARAM_ATTRIBUTES(X)                                                                                   \
    X(name, "name")                                                                                                    \
    X(display_name, "display_name")                                                                                    \
    X(short_display_name, "short_display_name")                                                                        \
    X(group_name, "group_name")                                                                                        \
    X(parent_group_name, "parent_group_name")                                                                          \
    X(text_desc, "text_desc")                                                                                          \
    X(processor_instance, "processor_instance")                                                                        \
    X(processor_paramname, "processor_paramname")                                                                      \
    X(unit, "unit")                                                                                                    \
    X(resetable, "resetable")                                                                                          \
    X(resetvalnorm, "resetvalnorm")                                                                                    \
    X(defaultvalnorm, "defaultvalnorm")                                                                                \
    X(defaultvalnormeval, "defaultvalnormeval")                                                                        \
    X(defaultvalmapped, "defaultvalmapped")                                                                            \
    X(default_item, "default_item")                                                                                    \
    X(midiassignable, "midiassignable")                                                                                \
    X(midiprefixname, "midiprefixname")                                                                                \
    X(mappable, "mappable")                                                                                            \
    X(mapping_param, "mapping_param")                                                                                  \
    X(nb_mapping, "nb_mapping")                                                                                        \
    X(mapped_slot, "mapped_slot")                                                                                      \
    X(map_assignable, "map_assignable")                                                                                \
    X(is_mapping_param, "is_mapping_param")                                                                            \
    X(is_mapping_amount_param, "is_mapping_amount_param")                                                              \
    X(is_mapping_amount_env_param, "is_mapping_amount_env_param")                                                      \
    X(is_mapping_basevalue_param, "is_mapping_basevalue_param")                                                        \
    X(is_mapping_totalvalue_param, "is_mapping_totalvalue_param")                                                      \
    X(is_mapping_minvalue_param, "is_mapping_minvalue_param")                                                          \
    X(is_mapping_maxvalue_param, "is_mapping_maxvalue_param")                                                          \
    X(mappable_param, "mappable_param")                                                                                \
    X(mapping_index, "mapping_index")                                                                                  \
    X(is_macro_name_param, "is_macro_name_param")                                                                      \
    X(ignoreonload, "ignoreonload")                                                                                    \
    X(resetonload, "resetonload")                                                                                      \
    X(notsetmodified, "notsetmodified")                                                                                \
    X(sendatendloading, "sendatendloading")                                                                            \
    X(singleid, "singleid")                                                                                            \
    X(enginelistener, "enginelistener")                                                                                \
    X(can_lose_message_from_processor, "can-lose-message-from-processor")                                              \
    X(stream, "stream")                                                                                                \
    X(optimizesave, "optimizesave")                                                                                    \
    X(optimizeload, "optimizeload")                                                                                    \
    X(optimizesaveload, "optimizesaveload")                                                                            \
    X(hide_on_mono, "hide-on-mono")                                                                                    \
    X(datasize, "datasize")                                                                                            \
    X(variablesize, "variablesize")                                                                                    \
    X(datainitval, "datainitval")                                                                                      \
    X(datainittype, "datainittype")                                                                                    \
    X(vstnoflag, "vstnoflag")                                                                                          \
    X(bypass, "bypass")                                                                                                \
    X(automatable, "automatable")                                                                                      \
    X(midicc, "midicc")                                                                                                \
    X(ismetervalue, "ismetervalue")                                                                                    \
    X(isprogramchange, "isprogramchange")                                                                              \
    X(savedinstate, "savedinstate")                                                                                    \
    X(savedinpreset, "savedinpreset")                                                                                  \
    X(savedinpreffile, "savedinpreffile")                                                                              \
    X(savedinpresetifuserchangemacro, "savedinpresetifuserchangemacro")                                                \
    X(transmittedtoprocessor, "transmittedtoprocessor")                                                                \
    X(updatepresetchangefromengine, "updatepresetchangefromengine")                                                    \
    X(historyignorefromUI, "historyignorefromUI")                                                                      \
    X(historyignorefromprocessor, "historyignorefromprocessor")                                                        \
    X(is_file_indexer, "is_file_indexer")                                                                              \
    X(indexer_max_paths_count, "indexer_max_paths_count")                                                              \
    X(is_audio_sample_object, "is_audio_sample_object")                                                                \
    X(default_sample_path, "default_sample_path")                                                                      \
    X(is_audio_sample_path, "is_audio_sample_path")                                                                    \
    X(is_sample_file, "is_sample_file")                                                                                \
    X(rpnscalefactor, "rpnscalefactor")                                                                                \
    X(realtimemidi, "realtimemidi")                                                                                    \
    X(mapping, "mapping")                                                                                              \
    X(mapping_min, "mapping-min")                                                                                      \
    X(mapping_max, "mapping-max")                                                                                      \
    X(mapping_precision, "mapping-precision")                                                                          \
    X(mapping_precision_finetune, "mapping-precision-finetune")                                                        \
    X(mapping_flipped, "mapping-flipped")                                                                              \
    X(mapping_table, "mapping-table")                                                                                  \
    X(param_transfer_target, "param-transfer-target")                                                                  \
    X(preprocessor, "preprocessor")                                                                                    \
    X(shared_by_pre_and_processor, "shared_by_pre_and_processor")                                                      \
    X(send_to_prepro_during_transition, "send_to_prepro_during_transition")                                            \
    X(trigger_transition, "trigger_transition")

/** A `param` attribute, named as in the XML (a '-' written '_'). */
enum class Attr : std::uint8_t
{
#define QUILVANE_PARAM_ATTRIBUTE_ID(id, text) id,
    QUILVANE_PARAM_ATTRIBUTES(QUILVANE_PARAM_ATTRIBUTE_ID)
#undef QUILVANE_PARAM_ATTRIBUTE_ID
};

constexpr std::array<std::string_view, 82> kParamAttributes = {
#define QUILVANE_PARAM_ATTRIBUTE_TEXT(id, text) text,
    QUILVANE_PARAM_ATTRIBUTES(QUILVANE_PARAM_ATTRIBUTE_TEXT)
#undef QUILVANE_PARAM_ATTRIBUTE_TEXT
};
#undef QUILVANE_PARAM_ATTRIBUTES

/** The attribute's name in the XML. */
std::string_view AttrName(Attr attribute)
{
    return kParamAttributes[static_cast<std::size_t>(attribute)];
}

/** The largest data block a parameter may declare (16 MiB). */
constexpr long long kMaxDataSize = 16LL * 1024 * 1024;

/** The slot of each attribute name. Tens of thousands of parameters are
    read at start-up: every attribute of an element finds its slot once, in
    an open-addressed table under a hash of the name's length and three of
    its characters (a few instructions and one comparison); the readers then
    ask for attributes by slot. */
class AttributeSlotTable
{
public:
    static constexpr std::size_t kNone = ~std::size_t(0);

    AttributeSlotTable()
    {
        static_assert(kParamAttributes.size() < kEmpty, "slot numbers fit a byte");
        mEntries.fill(kEmpty);
        for (std::size_t i = 0; i < kParamAttributes.size(); ++i)
        {
            // A repeated name keeps its first slot.
            if (Find(kParamAttributes[i]) != kNone)
                continue;
            std::size_t at = Hash(kParamAttributes[i]);
            while (mEntries[at] != kEmpty)
                at = (at + 1) & kMask;
            mEntries[at] = static_cast<std::uint8_t>(i);
        }
    }

    /** The slot of `name`, or kNone for a name that is not an attribute. */
    std::size_t Find(std::string_view name) const
    {
        for (std::size_t at = Hash(name);; at = (at + 1) & kMask)
        {
            const std::uint8_t slot = mEntries[at];
            if (slot == kEmpty)
                return kNone;
            if (kParamAttributes[slot] == name)
                return slot;
        }
    }

private:
    static constexpr std::size_t kTableSize = 256;
    static constexpr std::size_t kMask = kTableSize - 1;
    static constexpr std::uint8_t kEmpty = 0xFF;

    static std::size_t Hash(std::string_view name)
    {
        const std::size_t n = name.size();
        if (n == 0)
            return 0;
        const auto at = [&name](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(name[i]));
        };
        return (n * 131 + at(0) * 31 + at(n / 2) * 7 + at(n - 1)) & kMask;
    }

    std::array<std::uint8_t, kTableSize> mEntries{};
};

const AttributeSlotTable& AttributeSlots()
{
    static const AttributeSlotTable slots;
    return slots;
}

/** The element's attributes sorted into the slots (a repeated name: the later one). */
class ParamAttributes
{
public:
    explicit ParamAttributes(const Node& element)
    {
        mSlots.fill(nullptr);
        const auto& slots = AttributeSlots();
        for (const Attribute* attribute = element.first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute())
        {
            const std::size_t slot = slots.Find(std::string_view(attribute->name(), attribute->name_size()));
            if (slot != AttributeSlotTable::kNone)
                mSlots[slot] = attribute;
        }
    }
    const Attribute* Get(Attr name) const { return mSlots[static_cast<std::size_t>(name)]; }
    bool Has(Attr name) const { return Get(name) != nullptr; }
    std::string TextOf(Attr name) const { return Text(Get(name)); }
    /** The value in the parsed text (empty for none). */
    std::string_view View(Attr name) const
    {
        const Attribute* attribute = Get(name);
        return attribute == nullptr ? std::string_view()
                                    : std::string_view(attribute->value(), attribute->value_size());
    }
    /** The value as a NUL-terminated text (the parser ends every value so); "" for none. */
    const char* CString(Attr name) const
    {
        const Attribute* attribute = Get(name);
        return attribute == nullptr ? "" : attribute->value();
    }

private:
    std::array<const Attribute*, kParamAttributes.size()> mSlots{};
};

/** The seven mapping attributes, each looked up through `find`. */
template <class FindAttribute>
ContentLoader::SMappingAttributes CollectMappingAttributes(FindAttribute find)
{
    ContentLoader::SMappingAttributes a;
    a.mMapping = find(Attr::mapping);
    a.mMin = find(Attr::mapping_min);
    a.mMax = find(Attr::mapping_max);
    a.mPrecision = find(Attr::mapping_precision);
    a.mPrecisionFinetune = find(Attr::mapping_precision_finetune);
    a.mFlipped = find(Attr::mapping_flipped);
    a.mTable = find(Attr::mapping_table);
    return a;
}

void SetBit(FlagWord& bits, std::uint64_t bit, bool on)
{
    bits = on ? (bits | bit) : (bits & ~bit);
}

/** A required attribute out of the slots ("Attribute (<name>) required not defined"). */
std::string_view RequiredView(const ParamAttributes& attributes, Attr name, std::string_view context = {})
{
    XMLUtils::RequireAttribute(attributes.Get(name), "ContentLoader", __LINE__, AttrName(name), context);
    return attributes.View(name);
}

std::string RequiredSlot(const ParamAttributes& attributes, Attr name, std::string_view context = {})
{
    return std::string(RequiredView(attributes, name, context));
}

/** The attribute's text with its block indices replaced (ReplaceBlockIndices),
    kept straight from the parsed text when it names no block. */
InternedText IndexedText(const ParamAttributes& attributes, Attr name, const std::string& context, int offset)
{
    const std::string_view text = attributes.View(name);
    if (text.find("IDX_") == std::string_view::npos)
        return InternedText(text);
    return InternedText(ContentLoader::ReplaceBlockIndices(std::string(text), context, offset));
}

bool ParseBool(const ParamAttributes& attributes, Attr name, const std::string& paramName)
{
    return xml_tools::ParseBool(attributes.View(name), paramName, AttrName(name));
}

bool ParseBoolConstants(const ParamAttributes& attributes, Attr name, const std::string& paramName,
                        const ContentLoader::SPredefinedInfo& info)
{
    return xml_tools::ParseBoolWithConstants(attributes.View(name), paramName, AttrName(name),
                                             info.mArithmeticConstants);
}

/** A boolean-with-constants flag: present sets or clears the bit. */
void ReadFlag(const ParamAttributes& attributes, Attr name, std::uint64_t bit, ParameterDescriptor& d,
              const ContentLoader::SPredefinedInfo& info)
{
    if (attributes.Has(name))
        SetBit(d.mFlags, bit, ParseBoolConstants(attributes, name, d.mName, info));
}

std::string JoinPrefix(const std::string& prefix, const std::string& separator, const std::string& text)
{
    return text.empty() ? prefix : prefix + separator + text;
}

void ReadDataDefault(const ParamAttributes& attributes, ParameterDescriptor& d, std::string_view type,
                     const ContentLoader::SPredefinedInfo& info)
{
    const long long size = EvaluateInteger(attributes.TextOf(Attr::datasize), info, d.mName, "datasize");
    if (size < 0 || size > kMaxDataSize)
        QUILVANE_THROW(d.mName + ": datasize " + std::to_string(size) + " out of range (0 to " +
                       std::to_string(kMaxDataSize) + " bytes)");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    if (attributes.Has(Attr::datainitval))
    {
        const std::string value = attributes.TextOf(Attr::datainitval);
        if (type == "byte")
        {
            const int v = std::atoi(value.c_str());
            if (v < 0 || v > 255)
                QUILVANE_THROW(d.mName + ": byte datainitval must be between 0 and 255.");
            std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(v));
        }
        else if (type == "float")
        {
            if (size % 4 != 0)
                QUILVANE_THROW(d.mName + ": When using datainitval, the datasize should be a multiple of " + "4");
            const float v = static_cast<float>(ToDouble(value.c_str()));
            for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
                std::memcpy(&bytes[i], &v, 4);
        }
        else if (type == "bytes")
        {
            std::vector<std::string> parts;
            stlutils::Split(value, parts, ",", true);
            if (static_cast<long long>(parts.size()) != size)
                QUILVANE_THROW(d.mName +
                               ": you need to provide as many values as there are bytes in the data. "
                               "Expected `" +
                               std::to_string(size) + "` but found `" + std::to_string(parts.size()) + "`");
            for (std::size_t i = 0; i < parts.size(); ++i)
            {
                const int v = std::atoi(parts[i].c_str());
                if (v < 0 || v > 255)
                    QUILVANE_THROW(d.mName + ": bytes datainitval must be between 0 and 255.");
                bytes[i] = static_cast<std::uint8_t>(v);
            }
        }
        else
            QUILVANE_THROW(d.mName + ": unknown value `" + std::string(type) + "` for attribute `datainittype`");
    }
    d.mDefaultValue.SetData(bytes.data(), bytes.size());
}

void ReadDiscrete(const Node& element, const ParamAttributes& attributes, ParameterDescriptor& d,
                  ContentLoader::SPredefinedInfo& info)
{
    d.mIsList = true;
    d.mItemList = nullptr;
    d.mVersionedMappings.clear();
    bool versioned = false;
    bool mixed = false;
    for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        const bool isList = child->type() == rapidxml::node_element && NameOf(*child) == "item_list";
        if (isList && Find(*child, "version") != nullptr)
            versioned = true;
        else
            mixed = true;
    }
    if (versioned && mixed)
        QUILVANE_THROW(d.mName + ": can't have versionned item_list and normal items in the same param.");
    if (versioned)
    {
        // Every version's list is kept; the newest one is the parameter's current list.
        for (const Node* child = element.first_node("item_list"); child != nullptr;
             child = child->next_sibling("item_list"))
        {
            const std::string listName = Required(*child, "name");
            ParamItemList* list = info.mNamedItemLists.Find(listName);
            if (list == nullptr)
                QUILVANE_THROW("Item List " + listName + " not existing");
            const stlutils::Version version(
                XMLUtils::ReplaceStringConstants(Required(*child, "version"), info.mStringConstants));
            if (!d.mVersionedMappings.empty() && version < d.mVersionedMappings.back().mVersion)
                QUILVANE_THROW("Versionned item lists must be ordered by version number");
            d.mVersionedMappings.push_back({version, MappingTools::PotardMapping{}, list});
            d.mItemList = list;
        }
    }
    else
        d.mItemList = ContentLoader::ReadUnversionnedItemList(element, info, d.mName, d.IsTransmitted(), true);

    const Attribute* defaultItem = Find(element, "default_item");
    const std::size_t count = d.mItemList != nullptr ? d.mItemList->Size() : 0;
    if (defaultItem == nullptr || count == 0)
    {
        d.mDefaultValue.SetFloat(0.0f);
        return;
    }
    const long long index = EvaluateInteger(Text(defaultItem), info, d.mName, "default_item");
    if (index < 0 || index >= static_cast<long long>(count))
        QUILVANE_THROW(d.mName + ": default_item " + std::to_string(index) + " invalid. Parameter has " +
                       std::to_string(count) + " discrete values.");
    const float position = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    d.mDefaultValue.SetFloat(position);
    d.mResetValue = position;
}

void ReadTransmission(const ParamAttributes& attributes, ParameterDescriptor& d, const ContentLoader::SBlockContext& c)
{
    const std::string separator = c.mUseUnderscore ? "_" : "";
    if (attributes.Has(Attr::transmittedtoprocessor) && !ParseBool(attributes, Attr::transmittedtoprocessor, d.mName))
        d.mTarget = ParameterDescriptor::kTargetNotTransmitted;
    else
    {
        if (attributes.Has(Attr::processor_paramname))
        {
            const std::string text = attributes.TextOf(Attr::processor_paramname);
            if (!c.mProcessorNamePrefix.empty())
                d.mProcessorParamName = JoinPrefix(c.mProcessorNamePrefix, separator, text);
            else if (!c.mKeepProcessorNameUnprefixed && !c.mNamePrefix.empty())
                d.mProcessorParamName = JoinPrefix(c.mNamePrefix, separator, text);
            else
                d.mProcessorParamName = text;
        }
        else
            d.mProcessorParamName = d.mName;
        if (attributes.Has(Attr::updatepresetchangefromengine))
            d.mUpdatePresetChangeFromEngine = ParseBool(attributes, Attr::updatepresetchangefromengine, d.mName);
    }
    const bool notSent = d.mTarget == ParameterDescriptor::kTargetNotTransmitted;
    if (attributes.Has(Attr::preprocessor))
    {
        if (notSent)
            QUILVANE_THROW(d.mName + ": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (ParseBool(attributes, Attr::preprocessor, d.mName))
            d.mTarget = ParameterDescriptor::kTargetPreProcessor;
    }
    if (attributes.Has(Attr::shared_by_pre_and_processor))
    {
        if (notSent)
            QUILVANE_THROW(d.mName + ": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (ParseBool(attributes, Attr::shared_by_pre_and_processor, d.mName))
        {
            if (d.mTarget == ParameterDescriptor::kTargetPreProcessor)
                QUILVANE_THROW(d.mName + ": `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive");
            d.mTarget = ParameterDescriptor::kTargetSharedByPreAndProcessor;
        }
    }
    if (attributes.Has(Attr::send_to_prepro_during_transition))
    {
        if (d.mTarget != ParameterDescriptor::kTargetPreProcessor &&
            d.mTarget != ParameterDescriptor::kTargetSharedByPreAndProcessor)
            QUILVANE_THROW(d.mName + ": `send_to_prepro_during_transition=\"1\"` requires to have "
                                     "`preprocessor=\"1\"` or `shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreprocessorDuringTransition = true;
    }
    if (attributes.Has(Attr::trigger_transition))
    {
        if (d.mTarget == ParameterDescriptor::kTargetNotTransmitted)
            QUILVANE_THROW(d.mName + ": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = true;
    }
}

void ReadHostFlags(const ParamAttributes& attributes, ParameterDescriptor& d, bool inHostList,
                   const ContentLoader::SPredefinedInfo& info)
{
    int exclusive = 0;
    for (const Attr name : {Attr::vstnoflag, Attr::bypass, Attr::midicc, Attr::ismetervalue, Attr::isprogramchange})
        exclusive += attributes.Has(name) ? 1 : 0;
    if (attributes.Has(Attr::automatable) && std::atoi(attributes.CString(Attr::automatable)) == 1)
        ++exclusive;
    if (exclusive > 1)
        QUILVANE_THROW("Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive.");
    if (!inHostList)
    {
        if (exclusive != 0)
            QUILVANE_THROW("Internal parameter " + d.mName + " can't have vst flags.");
        d.mVstFlags = ParameterDescriptor::kVstNoFlags;
    }
    if (attributes.Has(Attr::vstnoflag))
    {
        if (attributes.View(Attr::vstnoflag) != "1")
            QUILVANE_THROW("Useless parameters vstnoflag");
        d.mVstFlags = ParameterDescriptor::kVstNoFlags;
    }
    if (attributes.Has(Attr::bypass))
    {
        if (attributes.View(Attr::bypass) != "1")
            QUILVANE_THROW("Useless parameters bypass");
        d.mVstFlags = ParameterDescriptor::kVstIsBypass;
    }
    if (attributes.Has(Attr::automatable))
    {
        if (Evaluate(attributes.TextOf(Attr::automatable), info) != 0.0)
            CLog::LogParts("description", CLog::kNotice, "Useless parameters CanAutomate for param ", d.mName);
        else
            d.mVstFlags = ParameterDescriptor::kVstIsReadOnly; // no host detection here: not Studio One
    }
    if (attributes.Has(Attr::midicc))
    {
        if (attributes.View(Attr::midicc) == "0")
            QUILVANE_THROW("Useless parameters IsMidiCCHelper");
        d.mVstFlags = ParameterDescriptor::kVstMidiCCHelper;
    }
    if (attributes.Has(Attr::ismetervalue))
    {
        if (attributes.View(Attr::ismetervalue) == "0")
            QUILVANE_THROW("Useless parameters metervalue");
        d.SetMeterValue();
    }
    if (attributes.Has(Attr::isprogramchange) && ParseBool(attributes, Attr::isprogramchange, d.mName))
        d.mVstFlags = ParameterDescriptor::kVstIsProgramChange;
}

void ReadMappingRole(const ParamAttributes& attributes, Attr role, std::uint64_t bit, ParameterDescriptor& d,
                     const ContentLoader::SPredefinedInfo& info)
{
    if (!attributes.Has(role))
        return;
    const bool on = ParseBool(attributes, role, d.mName);
    SetBit(d.mMappingFlags, bit, on);
    if (on && (d.mMappingFlags & ParameterDescriptor::kIsMappingParam) != 0)
        QUILVANE_THROW("Param " + d.mName + " can't have is_mapping_param and " + std::string(AttrName(role)) +
                       " at the same time.");
    d.mMappableParam = ContentLoader::ReplaceBlockIndices(RequiredSlot(attributes, Attr::mappable_param), d.mName, 0);
    d.mMappingIndex = static_cast<std::int32_t>(
        EvaluateInteger(ContentLoader::ReplaceBlockIndices(RequiredSlot(attributes, Attr::mapping_index), d.mName, 0),
                        info, d.mName, "mapping_index"));
}

void ReadMappings(const Node& element, const ParamAttributes& attributes, ParameterDescriptor& d,
                  ContentLoader::SPredefinedInfo& info)
{
    const ContentLoader::SMappingAttributes mapping =
        CollectMappingAttributes([&](Attr name) { return attributes.Get(name); });
    if (auto own = ContentLoader::ReadMappingAttributes(NameOf(element), mapping, d.mName, info))
    {
        d.mMapping = *own;
        if (element.first_node("mapping") != nullptr)
            QUILVANE_THROW(d.mName + ": can't have <mapping> child node if the param already has mapping attributes");
        return;
    }
    for (const Node* child = element.first_node("mapping"); child != nullptr; child = child->next_sibling("mapping"))
    {
        const stlutils::Version version(
            XMLUtils::ReplaceStringConstants(Required(*child, "version", d.mName), info.mStringConstants));
        auto versioned = ContentLoader::ReadMappingNode(*child, d.mName, info);
        if (!versioned)
            QUILVANE_THROW(d.mName + ": missing mapping info in <mapping> child node.");
        if (!d.mVersionedMappings.empty() && version < d.mVersionedMappings.back().mVersion)
            QUILVANE_THROW("Versionned mappings must be ordered by version number");
        d.mVersionedMappings.push_back({version, *versioned});
        d.mMapping = *versioned;
    }
}

void ReadDefault(const ParamAttributes& attributes, ParameterDescriptor& d, const ContentLoader::SPredefinedInfo& info)
{
    const bool norm = attributes.Has(Attr::defaultvalnorm);
    const bool eval = attributes.Has(Attr::defaultvalnormeval);
    const bool mapped = attributes.Has(Attr::defaultvalmapped);
    if (norm && eval)
        QUILVANE_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalnormeval.");
    if ((norm || eval) && mapped)
        QUILVANE_THROW("Param " + d.mName + ": can't have both defaultvalnorm and defaultvalmapped.");
    float value = 0.0f;
    if (norm)
        value = static_cast<float>(ToDouble(attributes.CString(Attr::defaultvalnorm)));
    else if (eval)
        value = static_cast<float>(Evaluate(attributes.TextOf(Attr::defaultvalnormeval), info));
    else if (mapped)
    {
        // The holder clamps into the range, normalises, inverts and clamps to [0, 1].
        value = d.mMapping.GetPosition(static_cast<float>(ToDouble(attributes.CString(Attr::defaultvalmapped))));
    }
    else
        return;
    d.mDefaultValue.SetFloat(value);
    d.mResetValue = value;
}

void ReadOptionFlags(const ParamAttributes& attributes, ParameterDescriptor& d,
                     const ContentLoader::SPredefinedInfo& info)
{
    if (attributes.Has(Attr::savedinpreffile))
    {
        if (ParseBoolConstants(attributes, Attr::savedinpreffile, d.mName, info))
            d.SetSavedInPrefFile();
        else
            SetBit(d.mFlags, ParameterDescriptor::kSavedInPrefFile, false);
    }
    if (attributes.Has(Attr::notsetmodified))
    {
        if (ParseBoolConstants(attributes, Attr::notsetmodified, d.mName, info))
            d.SetNotSetModified();
        else
            SetBit(d.mFlags, ParameterDescriptor::kNotSetModified, false);
    }
    static constexpr std::pair<Attr, std::uint64_t> kFlags[] = {
        {Attr::savedinstate, ParameterDescriptor::kSavedInState},
        {Attr::savedinpreset, ParameterDescriptor::kSavedInPreset},
        {Attr::savedinpresetifuserchangemacro, ParameterDescriptor::kSavedInPresetIfUserChangeMacro},
        {Attr::historyignorefromUI, ParameterDescriptor::kHistoryIgnoreFromUI},
        {Attr::historyignorefromprocessor, ParameterDescriptor::kHistoryIgnoreFromProcessor}};
    for (const auto& [name, bit] : kFlags)
        ReadFlag(attributes, name, bit, d, info);
    if (attributes.Has(Attr::ignoreonload))
        SetBit(d.mFlags, ParameterDescriptor::kIgnoreOnLoad, ParseBool(attributes, Attr::ignoreonload, d.mName));
    if (attributes.Has(Attr::resetonload))
        SetBit(d.mFlags, ParameterDescriptor::kResetOnLoad, ParseBool(attributes, Attr::resetonload, d.mName));
    if (attributes.Has(Attr::enginelistener))
        d.mEngineListener = ParseBool(attributes, Attr::enginelistener, d.mName);
    if (attributes.Has(Attr::can_lose_message_from_processor))
        d.mCanLoseMessageFromProcessor = ParseBool(attributes, Attr::can_lose_message_from_processor, d.mName);

    const bool ignoreOnLoad = (d.mFlags & ParameterDescriptor::kIgnoreOnLoad) != 0;
    if (attributes.Has(Attr::optimizesaveload))
    {
        if (attributes.Has(Attr::optimizesave) || attributes.Has(Attr::optimizeload))
            QUILVANE_THROW(d.mName + ": Can't have " +
                           (attributes.Has(Attr::optimizesave) ? "optimizesave" : "optimizeload") + " if " +
                           "optimizesaveload" + " is present.");
        if (ignoreOnLoad)
            QUILVANE_THROW(d.mName + ": Can't have optimizeload and ignoreonload on a parameter.");
        const bool on = ParseBool(attributes, Attr::optimizesaveload, d.mName);
        SetBit(d.mFlags, ParameterDescriptor::kOptimizeSave | ParameterDescriptor::kOptimizeLoad, on);
    }
    else
    {
        if (attributes.Has(Attr::optimizesave))
            SetBit(d.mFlags, ParameterDescriptor::kOptimizeSave, ParseBool(attributes, Attr::optimizesave, d.mName));
        if (attributes.Has(Attr::optimizeload))
        {
            if (ignoreOnLoad)
                QUILVANE_THROW(d.mName + ": Can't have optimizeload and ignoreonload on a parameter.");
            SetBit(d.mFlags, ParameterDescriptor::kOptimizeLoad, ParseBool(attributes, Attr::optimizeload, d.mName));
        }
    }
}
} // namespace

std::optional<MappingTools::PotardMapping> ContentLoader::ReadMappingAttributes(std::string_view tagName,
                                                                                const SMappingAttributes& a,
                                                                                const std::string& contextName,
                                                                                SPredefinedInfo& info)
{
    std::optional<MappingTools::PotardMapping> result;
    if (a.mMapping != nullptr || a.mMin != nullptr || a.mMax != nullptr)
    {
        if (a.mTable != nullptr)
            QUILVANE_THROW("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        const std::string kind = a.mMapping != nullptr ? Text(a.mMapping) : "linear";
        result = info.mLoader != nullptr ? info.mLoader->CreatePotardMapping(kind)
                                         : MappingTools::CreatePotardMappingFromText(kind, -1, 0.0f, 1.0f);
        if (!result->IsRaw())
        {
            XMLUtils::RequireAttribute(a.mMin, "ContentLoader", __LINE__, "mapping-min", contextName);
            XMLUtils::RequireAttribute(a.mMax, "ContentLoader", __LINE__, "mapping-max", contextName);
            result->SetRange(static_cast<float>(Evaluate(Text(a.mMin), info)),
                             static_cast<float>(Evaluate(Text(a.mMax), info)));
        }
    }
    else if (a.mTable != nullptr)
    {
        const std::string name = Text(a.mTable);
        const MappingTools::IPotardMappingCustom* table =
            info.mDescriptors != nullptr ? info.mDescriptors->FindCustomMapping(name) : nullptr;
        if (table == nullptr)
            QUILVANE_THROW("mapping-table '" + name + "' not found.");
        result.emplace();
        result->SetCustomMapping(*table);
        result->SetRange(table->Map(0.0f), table->Map(1.0f));
    }
    else
        return result;

    if (a.mPrecision != nullptr)
    {
        const int precision = std::atoi(a.mPrecision->value());
        int fine = precision;
        if (a.mPrecisionFinetune != nullptr && std::atoi(a.mPrecisionFinetune->value()) != -1)
            fine = std::atoi(a.mPrecisionFinetune->value());
        result->SetUserValues(precision, fine);
    }
    if (a.mFlipped != nullptr)
        result->SetInverted(xml_tools::ParseBool(Text(a.mFlipped), tagName, "mapping-flipped"));
    return result;
}

std::optional<MappingTools::PotardMapping> ContentLoader::ReadMappingNode(const rapidxml::xml_node<char>& element,
                                                                          const std::string& contextName,
                                                                          SPredefinedInfo& info)
{
    const SMappingAttributes a = CollectMappingAttributes([&](Attr name) { return Find(element, AttrName(name)); });
    return ReadMappingAttributes(NameOf(element), a, contextName, info);
}

ParameterDescriptor ContentLoader::ReadParamTag(const rapidxml::xml_node<char>& element, SPredefinedInfo& info,
                                                bool inHostList, const SBlockContext& c,
                                                const std::string& defaultProcessor, bool internalMayBeMidiAssignable,
                                                bool midiAssignableByDefault)
{
    ParameterDescriptor d;
    const ParamAttributes attributes(element);
    const std::string separator = c.mUseUnderscore ? "_" : "";

    const std::string_view name = RequiredView(attributes, Attr::name);
    if (c.mNamePrefix.empty())
        d.mName = name;
    else
        d.mName = JoinPrefix(c.mNamePrefix, separator, std::string(name));
    // Without a display name of its own a parameter shows its name as written:
    // unprefixed, that text is already kept as the name.
    if (attributes.Has(Attr::display_name))
        d.mDisplayName = IndexedText(attributes, Attr::display_name, d.mName, 0);
    else if (c.mNamePrefix.empty())
        d.mDisplayName = d.mName;
    else
        d.mDisplayName = name;
    if (!c.mDisplayNamePrefix.empty())
        d.mDisplayName = JoinPrefix(c.mDisplayNamePrefix, " ", d.mDisplayName);
    if (attributes.Has(Attr::short_display_name))
        d.mShortDisplayName = IndexedText(attributes, Attr::short_display_name, d.mName, 0);

    d.mParentGroupName = attributes.View(Attr::parent_group_name);
    d.mGroupName = attributes.View(Attr::group_name);
    if (d.mParentGroupName.empty())
        d.mParentGroupName = c.mDefaultParentGroup;
    if (d.mGroupName.empty())
        d.mGroupName = c.mDefaultGroup;
    d.mTextDesc = attributes.View(Attr::text_desc);

    const std::string_view instance = attributes.Has(Attr::processor_instance) || defaultProcessor.empty()
                                          ? RequiredView(attributes, Attr::processor_instance)
                                          : std::string_view(defaultProcessor);
    const std::int32_t processor =
        ProcessorDescriptors::GetInstance()->GetIndexByInstance(instance, info.mProcessorMemo);
    if (processor < 0)
        QUILVANE_THROW("Processor name not defined " + std::string(instance));
    d.mProcessorIndex = static_cast<std::uint32_t>(processor);

    ReadTransmission(attributes, d, c);

    const std::string_view type = attributes.Has(Attr::datainittype) ? attributes.View(Attr::datainittype) : "float";
    bool dataKind = false;
    if (type == "string")
    {
        if (inHostList)
            QUILVANE_THROW("Param Data not allowed in vst params " + d.mName);
        const std::string value = attributes.TextOf(Attr::datainitval);
        d.mDefaultValue.SetData(value.data(), value.size());
        dataKind = true;
    }
    else if (!attributes.Has(Attr::datasize))
    {
        if (element.first_node("item") != nullptr || element.first_node("item_list") != nullptr)
            ReadDiscrete(element, attributes, d, info);
    }
    else
    {
        if (inHostList)
            QUILVANE_THROW("Param Data not allowed in vst params " + d.mName);
        ReadDataDefault(attributes, d, type, info);
        dataKind = true;
    }
    if (dataKind && attributes.Has(Attr::variablesize) && ParseBool(attributes, Attr::variablesize, d.mName))
    {
        if (d.mTarget != ParameterDescriptor::kTargetNotTransmitted)
            QUILVANE_THROW(d.mName + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
        d.mFlags |= ParameterDescriptor::kVariableSize;
    }

    if (attributes.Has(Attr::singleid))
        d.mSingleId = ToInt(ReplaceBlockIndices(attributes.TextOf(Attr::singleid), d.mName, -1));

    if (inHostList || internalMayBeMidiAssignable)
    {
        if (attributes.Has(Attr::midiassignable))
            SetBit(d.mFlags, ParameterDescriptor::kMidiAssignable,
                   ParseBool(attributes, Attr::midiassignable, d.mName));
        else if (!midiAssignableByDefault)
            SetBit(d.mFlags, ParameterDescriptor::kMidiAssignable, false);
    }
    else
    {
        if (attributes.Has(Attr::midiassignable))
            QUILVANE_THROW("An internal parameter cannot be midiassignable : " + d.mName);
        SetBit(d.mFlags, ParameterDescriptor::kMidiAssignable, false);
    }
    d.mMidiPrefixName = attributes.View(Attr::midiprefixname);

    if (attributes.Has(Attr::mappable))
    {
        SetBit(d.mMappingFlags, ParameterDescriptor::kMappable, ParseBool(attributes, Attr::mappable, d.mName));
        d.mMappingParam = ReplaceBlockIndices(RequiredSlot(attributes, Attr::mapping_param), d.mName, 0);
        if (attributes.Has(Attr::nb_mapping))
            d.mMappingCount = EvaluateInteger(attributes.TextOf(Attr::nb_mapping), info, d.mName, "nb_mapping");
        if (attributes.Has(Attr::mapped_slot))
            d.mMappedSlot = ToInt(ReplaceBlockIndices(attributes.TextOf(Attr::mapped_slot), d.mName, 0));
        SetBit(d.mMappingFlags, ParameterDescriptor::kMapAssignable,
               !attributes.Has(Attr::map_assignable) || ParseBool(attributes, Attr::map_assignable, d.mName));
    }
    if (attributes.Has(Attr::is_mapping_param))
    {
        if (ParseBool(attributes, Attr::is_mapping_param, d.mName))
            d.SetMappingParam();
        else
            SetBit(d.mMappingFlags, ParameterDescriptor::kIsMappingParam, false);
        d.mMappableParam = ReplaceBlockIndices(RequiredSlot(attributes, Attr::mappable_param), d.mName, 0);
    }
    // The six roles, bit 3 first.
    static constexpr std::pair<Attr, std::uint64_t> kRoles[] = {
        {Attr::is_mapping_amount_param, ParameterDescriptor::kIsMappingAmountParam},
        {Attr::is_mapping_amount_env_param, ParameterDescriptor::kIsMappingAmountEnvParam},
        {Attr::is_mapping_basevalue_param, ParameterDescriptor::kIsMappingBaseValueParam},
        {Attr::is_mapping_totalvalue_param, ParameterDescriptor::kIsMappingTotalValueParam},
        {Attr::is_mapping_minvalue_param, ParameterDescriptor::kIsMappingMinValueParam},
        {Attr::is_mapping_maxvalue_param, ParameterDescriptor::kIsMappingMaxValueParam}};
    // Most parameters have none of them: the test is made here, without a call.
    for (const auto& [role, bit] : kRoles)
        if (attributes.Has(role))
            ReadMappingRole(attributes, role, bit, d, info);
    if (attributes.Has(Attr::is_macro_name_param))
    {
        const bool on = ParseBool(attributes, Attr::is_macro_name_param, d.mName);
        SetBit(d.mMappingFlags, ParameterDescriptor::kIsMacroNameParam, on);
        if (on && (d.mMappingFlags &
                   (ParameterDescriptor::kIsMappingParam | ParameterDescriptor::kIsMappingAmountParam)) != 0)
            QUILVANE_THROW("Param " + d.mName +
                           " can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the "
                           "same time.");
        if (!d.IsData())
            QUILVANE_THROW("Parameter with is_macro_name_param must be a data parameter. (requires attribute "
                           "datasize)");
    }

    ReadMappings(element, attributes, d, info);
    ReadDefault(attributes, d, info);
    if (attributes.Has(Attr::resetable))
        d.mResetable = ParseBool(attributes, Attr::resetable, d.mName);
    if (attributes.Has(Attr::resetvalnorm))
        d.mResetValue = static_cast<float>(ToDouble(attributes.CString(Attr::resetvalnorm)));
    ReadHostFlags(attributes, d, inHostList, info);
    d.mUnit = attributes.View(Attr::unit) == "noUnit" ? std::string_view() : attributes.View(Attr::unit);
    ReadOptionFlags(attributes, d, info);

    if (attributes.Has(Attr::stream))
    {
        d.mHasStream = true;
        d.mStreamId = ToInt(attributes.TextOf(Attr::stream));
    }
    if (attributes.Has(Attr::hide_on_mono))
        SetBit(d.mFlags, ParameterDescriptor::kHideOnMono, ParseBool(attributes, Attr::hide_on_mono, d.mName));

    if (attributes.Has(Attr::is_audio_sample_object) && ParseBool(attributes, Attr::is_audio_sample_object, d.mName))
    {
        // The default is a sample reference: the default path when one is
        // given (first number 0), else an empty one (-1).
        const bool hasDefaultPath = attributes.Has(Attr::default_sample_path);
        const std::string defaultPath = hasDefaultPath ? attributes.TextOf(Attr::default_sample_path) : std::string();
        const std::string stored =
            ISamplesManager::AudioSample(defaultPath.c_str(), hasDefaultPath ? 0 : -1, -1).SaveToString();
        d.mDefaultValue.SetData(stored.data(), stored.size());
        d.SetAudioSampleObject();
        if (d.mTarget != ParameterDescriptor::kTargetNotTransmitted)
            QUILVANE_THROW(d.mName +
                           ": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
    }
    else if (attributes.Has(Attr::is_audio_sample_path) && ParseBool(attributes, Attr::is_audio_sample_path, d.mName))
    {
        if (attributes.Has(Attr::default_sample_path))
            QUILVANE_THROW(d.mName +
                           ": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        d.SetAudioSamplePath();
    }

    // A file a samples manager handles: a data parameter holding the file's path.
    if (attributes.Has(Attr::is_sample_file) && ParseBool(attributes, Attr::is_sample_file, d.mName))
    {
        if (!d.IsData())
            QUILVANE_THROW(d.mName + ": is_sample_file must be on a data parameter (requires attribute datasize)");
        d.mFlags |= ParameterDescriptor::kSampleFile;
    }

    if (attributes.Has(Attr::rpnscalefactor))
    {
        const float scale = static_cast<float>(ToDouble(attributes.CString(Attr::rpnscalefactor)));
        if (scale != 0.0f)
            d.mRpnScaleFactor = scale;
    }
    ReadFlag(attributes, Attr::realtimemidi, ParameterDescriptor::kRealtimeMidi, d, info);
    ReadFlag(attributes, Attr::param_transfer_target, ParameterDescriptor::kParamTransferTarget, d, info);
    return d;
}
} // namespace Quilvane::WrapperLib
