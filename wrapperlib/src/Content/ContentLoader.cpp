#include "Content/ContentLoader.h"

#include "Content/ItemListReader.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "CException.h"
#include "PotardMappingUtils.h"
#include "XMLUtils.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
namespace
{
/** Buckets of the parameter readers' table, made ready before a section is read. */
constexpr std::size_t kParsingEntriesBuckets = 101;

std::string_view NameOf(const rapidxml::xml_node<char>& node)
{
    return {node.name(), node.name_size()};
}

/** The required `name` attribute of an item-list element. */
std::string_view RequiredName(const rapidxml::xml_node<char>& node, const char* file, int line)
{
    const rapidxml::xml_attribute<char>* name = XMLUtils::FindAttribute(&node, "name").first;
    XMLUtils::RequireAttribute(name, file, line, "name");
    return {name->value(), name->value_size()};
}
} // namespace

// ------------------------------------------------------------ SPredefinedInfo

ContentLoader::SPredefinedInfo::SPredefinedInfo()
{
    mArithmeticConstants.max_load_factor(0.8f);
}

// ------------------------------------------------------------ ParametersParsingHelper

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(ParameterDescriptors& descriptors, bool vstParameters,
                                                                bool midiCCHelpersEnabled,
                                                                bool allowAssignableInternalParam,
                                                                bool midiAssignableByDefault)
    : mDescriptors(&descriptors), mVstParameters(vstParameters), mMidiCCHelpersEnabled(midiCCHelpersEnabled),
      mAllowAssignableInternalParam(allowAssignableInternalParam), mMidiAssignableByDefault(midiAssignableByDefault)
{
    mEntries.max_load_factor(1.0f);
    mEntries.rehash(kParsingEntriesBuckets);
}

ContentLoader::ParametersParsingHelper::~ParametersParsingHelper() = default;

void ContentLoader::ParametersParsingHelper::OnParameterParsed(ParameterDescriptor& /*descriptor*/,
                                                               const rapidxml::xml_node<char>& /*element*/)
{
}

void ContentLoader::ParametersParsingHelper::AddParameter(ParameterDescriptor&& descriptor)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    if (!mVstParameters)
    {
        const auto id = static_cast<std::uint32_t>(mDescriptors->GetInternalParamCount()) | kInternalParamFlag;
        mDescriptors->AddDescriptor(ParameterDescriptors::TargetList::kInternal, std::move(descriptor), id);
        return;
    }
    // Hosts expect the automatable parameters first: one after a
    // non-automatable parameter is a content error.
    const bool automatable = (descriptor.mVstFlags & ParameterDescriptor::kVstCanAutomate) != 0;
    if (automatable && !mPreviousAutomatable && !mHostOrderGiven)
        QUILVANE_THROW("Parameter " + descriptor.mName +
                       " can't be automatable because the previous parameter  is non automatable.");
    if (!automatable)
        mPreviousAutomatable = false;
    const auto id = static_cast<std::uint32_t>(mDescriptors->GetVstParamCount());
    mDescriptors->AddDescriptor(ParameterDescriptors::TargetList::kVst, std::move(descriptor), id);
}

// ------------------------------------------------------------ ContentLoader

ContentLoader::ContentLoader(std::uint32_t instrumentIndex, std::int32_t mode, std::vector<std::string> controllerNames)
    : mInstrumentIndex(instrumentIndex), mMode(mode), mReading(ProcessorDescriptors::NewReading()),
      mControllerNames(std::move(controllerNames))
{
    mInfo.mDescriptors = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(instrumentIndex);
    mInfo.mLoader = this;
}

ContentLoader::~ContentLoader() = default;

MappingTools::PotardMapping ContentLoader::CreatePotardMapping(const std::string& text)
{
    return MappingTools::CreatePotardMappingFromText(text, -1, 0.0f, 1.0f);
}

void ContentLoader::AfterTablesRead(SPredefinedInfo& /*info*/)
{
}

void ContentLoader::AfterConstantsRead(ConstantsTable& /*constants*/)
{
}

std::unique_ptr<ContentLoader::ParametersParsingHelper>
ContentLoader::CreateParametersParsingHelper(ParameterDescriptors& descriptors, bool vstParameters,
                                             bool midiCCHelpersEnabled, bool allowAssignableInternalParam,
                                             bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(descriptors, vstParameters, midiCCHelpersEnabled,
                                                     allowAssignableInternalParam, midiAssignableByDefault);
}

ContentLoader::ItemList* ContentLoader::ReadUnversionnedItemList(const rapidxml::xml_node<char>& element,
                                                                 SPredefinedInfo& info, std::string_view listName,
                                                                 bool mandatoryValues, bool shareEqual)
{
    std::size_t childCount = 0;
    bool hasListReference = false;
    bool hasRun = false;
    for (const rapidxml::xml_node<char>* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        ++childCount;
        if (NameOf(*child) == "item_list")
            hasListReference = true;
        else if (child->first_attribute("from", 4, true) != nullptr)
            hasRun = true;
    }

    if (childCount == 1 && hasListReference)
    {
        // A list that is only a reference is the named list itself, shared.
        const std::string_view name = RequiredName(*element.first_node(), __FILE__, __LINE__);
        ItemList* named = info.mNamedItemLists.Find(name);
        if (named == nullptr)
            QUILVANE_THROW("Item List " + std::string(name) + " not existing");
        return named;
    }
    if (childCount == 1 && hasRun)
    {
        std::int32_t nextValue = 0;
        return GetPrecomputedFromToList(nullptr, *element.first_node(), listName, info, nextValue);
    }

    ItemList* list = info.mDescriptors->NewItemList();
    list->mTexts.reserve(std::max<std::size_t>(childCount, 1));
    list->mProcessorValues.reserve(std::max<std::size_t>(childCount, 1));
    std::int32_t nextValue = 0;
    ReadItemListChildren reader(info, listName, list, nextValue, mandatoryValues);
    reader(element);
    // Many parameters offer the same choices: their lists are kept once.
    return shareEqual ? info.mDescriptors->ShareItemList(list) : list;
}

void ContentLoader::ReadItemLists(const rapidxml::xml_node<char>& root, SPredefinedInfo& info, bool clearFirst)
{
    if (clearFirst && !info.mNamedItemLists.Empty())
        info.mNamedItemLists.Clear();
    for (const rapidxml::xml_node<char>* child = root.first_node("item_list"); child != nullptr;
         child = child->next_sibling("item_list"))
    {
        const std::string_view name = RequiredName(*child, __FILE__, __LINE__);
        if (info.mNamedItemLists.Find(name) != nullptr)
            QUILVANE_THROW("Duplicated Item List name " + std::string(name));
        ItemList* list = ReadUnversionnedItemList(*child, info, name, false);
        info.mNamedItemLists.Insert(std::string(name), list);
    }
}

void ContentLoader::AppendItemList(ItemList& target, const ItemList& source)
{
    if (!target.mAutomaticValues || !source.mAutomaticValues)
        QUILVANE_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    // Copied first: a list may be appended to itself.
    const std::vector<std::string> texts = source.mTexts;
    const std::vector<std::int32_t> values = source.mProcessorValues;
    const auto offset = static_cast<std::int32_t>(target.mProcessorValues.size());
    target.mTexts.insert(target.mTexts.end(), texts.begin(), texts.end());
    target.mProcessorValues.reserve(target.mProcessorValues.size() + values.size());
    for (const std::int32_t value : values)
        target.mProcessorValues.push_back(value + offset);
}
} // namespace Quilvane::WrapperLib
