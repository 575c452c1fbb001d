#pragma once
// The contents-XML loader of an instrument: parses the contents file once per
// process and fills the instrument's descriptor set. This header gives the
// loader's shape: its record of what the file predefines, the object shared by
// the parameter readers, the item-list readers and the extension points a
// derived loader overrides, with their defaults and the teardown.

#include "Content/ProcessorDescriptors.h"
#include "Params/NamedItemLists.h"
#include "Params/ParameterDescriptors.h"

#include "ContentConstants.h"
#include "MultiThreadLoader.h"
#include "ParsedXmlDocument.h"
#include "PotardMapping.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
class ContentLoader : public Quilvane::MultiThreadLoader
{
public:
    using ItemList = ParameterDescriptors::ItemList;

    /** What the contents file predefines, alive for the loader's lifetime.
        Members are released in the reverse of their order here: the contents
        path, the remaining parsed documents, the string constants, the
        arithmetic constants and the item-list registry (the lists themselves
        belong to the descriptor set). */
    struct SPredefinedInfo
    {
        /** Item-list name to list (owned by `mDescriptors`). */
        NamedItemLists mNamedItemLists;
        /** Arithmetic constants, read before any expression of the file. */
        ConstantsTable mArithmeticConstants;
        /** String constants, applied to attribute texts before evaluation. */
        std::map<std::string, std::string> mStringConstants;
        /** Included parameter files by path, each with the text it was parsed from. */
        std::map<std::string, std::unique_ptr<ParsedXmlDocument>> mParsedDocuments;
        /** The path of the contents file. */
        std::string mContentsPath;
        /** The instrument's set, which owns every item list. */
        ParameterDescriptors* mDescriptors = nullptr;
        /** The owning loader. */
        ContentLoader* mLoader = nullptr;
        /** The processor the parameter read last named, and its index. */
        ProcessorIndexMemo mProcessorMemo;

        SPredefinedInfo();
    };

    /** The object the parameter readers of one "vst" section share. */
    class ParametersParsingHelper
    {
    public:
        /** Entries the parameter-block readers keep while a section is read. */
        using Entries = std::unordered_map<std::uint32_t, std::uint32_t>;

        ParametersParsingHelper(ParameterDescriptors& descriptors, bool vstParameters, bool midiCCHelpersEnabled,
                                bool allowAssignableInternalParam, bool midiAssignableByDefault);
        virtual ~ParametersParsingHelper();
        ParametersParsingHelper(const ParametersParsingHelper&) = delete;
        ParametersParsingHelper& operator=(const ParametersParsingHelper&) = delete;

        /** Called for every parameter element once it is read into its
            descriptor, just before the descriptor is added; whatever the hook
            leaves in the descriptor is what is added. Does nothing by default. */
        virtual void OnParameterParsed(ParameterDescriptor& descriptor, const rapidxml::xml_node<char>& element);

        /** Completes the descriptor (display name from the name when empty),
            checks that no automatable VST parameter follows a non-automatable
            one (CException) and adds it to the VST list, or to the internal list
            with the index marked by the top bit. With `mHostOrderGiven` the VST
            list is not the order a host sees, and the check waits for that order
            (OrderHostParameters). */
        void AddParameter(ParameterDescriptor&& descriptor);

        ParameterDescriptors* mDescriptors;
        Entries mEntries;
        bool mVstParameters;
        bool mMidiCCHelpersEnabled;
        bool mPreviousAutomatable = true;
        /** The contents give the host order ("hostorder"). */
        bool mHostOrderGiven = false;
        bool mAllowAssignableInternalParam;
        bool mMidiAssignableByDefault;
        std::string mMainProcessorName;
    };

    /** A loader for an instrument; `mode` and the hardware-controller names are
        kept for the section readers. */
    ContentLoader(std::uint32_t instrumentIndex, std::int32_t mode, std::vector<std::string> controllerNames);
    ~ContentLoader() override;
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    /** Drops the processor descriptors this loader's last read added (and no others). */
    void RemoveAddedProcessors();

    /** A potard mapping from its text form ("Exp(4)"), over 0 to 1. */
    virtual MappingTools::PotardMapping CreatePotardMapping(const std::string& text);
    /** Called once after the top-level item lists and the mapping tables are
        read, just before the "vst" section. Does nothing by default. */
    virtual void AfterTablesRead(SPredefinedInfo& info);
    /** Called once right after the arithmetic constants are read; what the map
        holds on return is what every later expression sees. Does nothing by default. */
    virtual void AfterConstantsRead(ConstantsTable& constants);
    /** The object the parameter readers of a "vst" section share. */
    virtual std::unique_ptr<ParametersParsingHelper>
    CreateParametersParsingHelper(ParameterDescriptors& descriptors, bool vstParameters, bool midiCCHelpersEnabled,
                                  bool allowAssignableInternalParam, bool midiAssignableByDefault);

    /** Reads an unversioned item list: a single nested "item_list" reference is
        the named list itself, a single generated run is the run's list, anything
        else a new list of the set filled by ReadItemListChildren. With `shareEqual`,
        a new list equal to one read so before is dropped for that one (a
        parameter's own list: nothing changes it after). */
    static ItemList* ReadUnversionnedItemList(const rapidxml::xml_node<char>& element, SPredefinedInfo& info,
                                              std::string_view listName, bool mandatoryValues, bool shareEqual = false);
    /** Registers every top-level "item_list" of the contents root by its name. */
    static void ReadItemLists(const rapidxml::xml_node<char>& root, SPredefinedInfo& info, bool clearFirst);
    /** Appends the source's items to the target, shifting the source's values by
        the target's value count. Both lists must have automatic values. */
    static void AppendItemList(ItemList& target, const ItemList& source);

    /** What a block passes down to the parameters it contains. */
    struct SBlockContext
    {
        std::string mNamePrefix;
        std::string mDisplayNamePrefix;
        std::string mProcessorNamePrefix;
        bool mUseUnderscore = true;
        bool mKeepProcessorNameUnprefixed = false;
        std::string mDefaultParentGroup;
        std::string mDefaultGroup;
    };

    /** The seven mapping attributes of an element (each may be absent). */
    struct SMappingAttributes
    {
        const rapidxml::xml_attribute<char>* mMapping = nullptr;
        const rapidxml::xml_attribute<char>* mMin = nullptr;
        const rapidxml::xml_attribute<char>* mMax = nullptr;
        const rapidxml::xml_attribute<char>* mPrecision = nullptr;
        const rapidxml::xml_attribute<char>* mPrecisionFinetune = nullptr;
        const rapidxml::xml_attribute<char>* mFlipped = nullptr;
        const rapidxml::xml_attribute<char>* mTable = nullptr;
    };

    /** Loads the contents file once per process (MultiThreadLoader::Load). A
        failed read is forgotten after it is reported, so that a later instance
        can try again; the stores it had begun to fill are emptied. */
    std::int32_t Load(const std::string& fileName, const std::string& hostName);

    /** The descriptor set of the loader's instrument; throws std::out_of_range when absent. */
    ParameterDescriptors& GetParamDescriptors() const;

    /** Reads the node's "constants" element; false at an element it does not
        support (logged), true otherwise. Errors throw CException. */
    static bool ParseConstants(const rapidxml::xml_node<char>& node, SPredefinedInfo& info);
    /** Inserts a numeric constant when the name is new; reports whether it did. */
    static bool InsertNumericConstant(SPredefinedInfo& info, const std::string& name, double value);
    /** The document named by the element's `filename`, resolved against the
        current file and parsed once per read; `canonicalPath` receives its path. */
    static ParsedXmlDocument& LoadReferencedXmlFile(const rapidxml::xml_node<char>& element, SPredefinedInfo& info,
                                                    std::string& canonicalPath);
    /** Reads the node's "mapping-table" children into the descriptor set. */
    static void ReadMappingTables(const rapidxml::xml_node<char>& node, SPredefinedInfo& info);
    /** Replaces every "IDX_<block>" of the text by that block's repetition
        number in `context` plus `offset`. */
    static std::string ReplaceBlockIndices(const std::string& text, const std::string& context, int offset);
    /** Reads a parameter list (param, block, if, xmlfile_parameters) into the helper's list. */
    static void ReadAndInsertParamsTags(const rapidxml::xml_node<char>& list, SPredefinedInfo& info,
                                        ParametersParsingHelper& helper, const SBlockContext& context);
    /** The number of parameters ReadAndInsertParamsTags will produce from the list. */
    static std::uint64_t CountParamsTags(const rapidxml::xml_node<char>& list, SPredefinedInfo& info);
    /** One `param` element as a descriptor. */
    static ParameterDescriptor ReadParamTag(const rapidxml::xml_node<char>& element, SPredefinedInfo& info,
                                            bool inHostList, const SBlockContext& context,
                                            const std::string& defaultProcessor, bool internalMayBeMidiAssignable,
                                            bool midiAssignableByDefault);
    /** The mapping the attributes declare, or none. */
    static std::optional<MappingTools::PotardMapping> ReadMappingAttributes(std::string_view tagName,
                                                                            const SMappingAttributes& attributes,
                                                                            const std::string& contextName,
                                                                            SPredefinedInfo& info);
    /** ReadMappingAttributes over the element's own attributes. */
    static std::optional<MappingTools::PotardMapping>
    ReadMappingNode(const rapidxml::xml_node<char>& element, const std::string& contextName, SPredefinedInfo& info);
    /** Fills the n-th program-change host parameter. */
    static void CreateProgramChangeParam(ParameterDescriptor& descriptor, ParametersParsingHelper& helper, int n);

    SPredefinedInfo& GetPredefinedInfo() { return mInfo; }
    std::uint32_t GetInstrumentIndex() const { return mInstrumentIndex; }

protected:
    /** The parse of the contents file (through MultiThreadLoader::Load with the host name). */
    std::int32_t Run(const std::string& hostName) override;

    /** The reading sequence of Run; errors throw. Returns the outcome. */
    std::int32_t ReadContent();
    // The steps of ReadContent, in the order it takes them.
    /** The contents version and the generated instrument version. */
    void ReadVersion(const rapidxml::xml_node<char>& root, ParameterDescriptors& set);
    /** The root's switches (Patchwell parameters, assignable internal
        parameters, MIDI assignable by default). */
    void ReadRootOptions(const rapidxml::xml_node<char>& root);
    /** The `processor` elements (read in mode 1 only) and the main processor's name. */
    void ReadProcessors(const rapidxml::xml_node<char>& root);
    /** The constants, the mapping tables, the item lists and the host parameters. */
    void ReadDefinitions(const rapidxml::xml_node<char>& root, ParameterDescriptors& set);
    /** One `processor` element into the process-wide processor descriptors. */
    void ReadProcessorNode(const rapidxml::xml_node<char>& element, bool onlyProcessor);
    /** The `vst` and `internal` lists with the reserved and automatic parameters. */
    void ReadHostParameterNode(const rapidxml::xml_node<char>& root);
    /** The parameters every instrument carries at the end of its internal list. */
    void AddAutomaticInternalParams(ParametersParsingHelper& helper);
    /** The mandatory-parameter checks after reading; false when one fails. */
    bool CheckMandatoryParameters();

    std::uint32_t mInstrumentIndex;
    std::int32_t mMode;
    /** The number the last read's processor descriptors are added under (a new one each read). */
    std::uint64_t mReading;
    bool mMidiCCHelpersEnabled = false;
    bool mAllowAssignableInternalParam = false;
    bool mMidiAssignableByDefault = true;
    // Released in the reverse order: the main processor's name, the host name,
    // the predefined record, then the constructor's list.
    std::vector<std::string> mControllerNames;
    SPredefinedInfo mInfo;
    std::string mHostName;
    std::string mMainProcessorName;
    bool mPatchwellParams = true;
    /** The contents root, valid during ReadContent only. */
    const rapidxml::xml_node<char>* mRoot = nullptr;
};
} // namespace Quilvane::WrapperLib
