// The reading sequence of the contents file: parse, version and options,
// processors, constants, tables, parameter lists, then the mandatory checks.

#include "Content/ContentLoader.h"

#include "Content/ContentXml.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace Quilvane::WrapperLib
{
using namespace ContentXml;

namespace
{
/** Logs the elapsed reading time when the read ends, on every path. */
class ReadTiming
{
public:
    explicit ReadTiming(std::string name) : mName(std::move(name)), mStart(std::chrono::steady_clock::now()) {}
    ~ReadTiming()
    {
        const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart);
        CLog::LogParts("timing", CLog::kInfo, mName, " : ", elapsed.count(), " ms");
    }

private:
    std::string mName;
    std::chrono::steady_clock::time_point mStart;
};

/** The file's text, or empty when it is missing or unreadable. */
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // A regular file is read at its size in one piece: no growing buffer and
    // no copy of it.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size < std::uintmax_t(std::numeric_limits<std::streamsize>::max()))
    {
        std::string text(static_cast<std::size_t>(size), '\0');
        in.read(text.data(), static_cast<std::streamsize>(size));
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Parses the contents text; a broken file throws with the file name and the
    line where parsing stopped. */
std::unique_ptr<ParsedXmlDocument> ParseContents(const std::string& path, std::string text)
{
    // The document checks the nesting depth itself before it parses.
    try
    {
        return std::make_unique<ParsedXmlDocument>(std::move(text), false, path);
    }
    catch (const CException&)
    {
        // Parsed again below, for the line where parsing stopped.
    }
    // Parsing in place changed the text: it is read again to find the line of
    // the error, and a text nested too deeply is reported before the parser
    // recurses into it.
    const std::string copy = ReadWholeFile(path);
    xml_tools::CheckNestingDepth(copy, false, path);
    rapidxml::xml_document<> probe;
    std::string parsed = copy;
    try
    {
        probe.parse<0>(&parsed[0]);
    }
    catch (const rapidxml::parse_error& error)
    {
        const char* where = error.where<char>();
        std::size_t offset = where != nullptr ? static_cast<std::size_t>(where - parsed.data()) : 0;
        if (offset > copy.size())
            offset = copy.size();
        std::size_t line = 1;
        for (std::size_t i = 0; i < offset; ++i)
            line += copy[i] == '\n' ? 1 : 0;
        QUILVANE_THROW("Failed to parse file: " + path + ":" + std::to_string(line) + "\nwith message: \"" +
                       error.what() + "\"\nat line " + std::to_string(line));
    }
    QUILVANE_THROW("Failed to parse file: " + path);
}

/** Empties a descriptor set that a failed read had begun to fill. */
void ClearDescriptorSet(ParameterDescriptors& set)
{
    set.mVstParamDescriptors.clear();
    set.mMidiCCHelpers.clear();
    set.mMidiControllerParams.clear();
    set.mInternalParamDescriptors.clear();
    set.mMappingParams.clear();
    set.mPrefFileParams.clear();
    set.mVersionedMappingParams.clear();
    set.mStateOnlyParams.clear();
    set.mUnsavedParams.clear();
    set.mOptimizeLoadParams.clear();
    set.mEngineListenerParams.clear();
    set.mMeterValueParams.clear();
    set.mInternalFloatStateParams.clear();
    set.mInternalFloatPresetParams.clear();
    set.mInternalDataStateParams.clear();
    set.mInternalDataPresetParams.clear();
    set.mVstStateParams.clear();
    set.mVstPresetParams.clear();
    set.mStreamParams.clear();
    set.mItemLists.clear();
    set.mSharedItemLists.clear();
    set.mCustomMappings.clear();
    set.mFirstMIDIHelper = ParameterDescriptors::kNoMidiHelper;
    set.mParamNames.clear();
    set.mEngineIdToParamId.clear();
    set.mVersionMajor = set.mVersionMinor = set.mVersionBugfix = 0;
    set.mInstrumentVersionGenerated.clear();
}

bool IsEmpty(const ParameterDescriptors& set)
{
    return set.mVstParamDescriptors.empty() && set.mInternalParamDescriptors.empty() && set.mItemLists.empty() &&
           set.mCustomMappings.empty();
}

/** Not saved in state or preset, ignored on load. */
void ForceNotSaved(ParameterDescriptor& descriptor)
{
    descriptor.mFlags =
        (descriptor.mFlags & ~std::uint64_t(ParameterDescriptor::kSavedInState | ParameterDescriptor::kSavedInPreset)) |
        ParameterDescriptor::kIgnoreOnLoad;
}
} // namespace

std::int32_t ContentLoader::Load(const std::string& fileName, const std::string& hostName)
{
    const std::int32_t outcome = MultiThreadLoader::Load(fileName, hostName);
    if (outcome == kFailed)
        MultiThreadLoader::Forget(fileName);
    return outcome;
}

void ContentLoader::RemoveAddedProcessors()
{
    ProcessorDescriptors::GetInstance()->RemoveAddedBy(mReading);
}

ParameterDescriptors& ContentLoader::GetParamDescriptors() const
{
    return InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(mInstrumentIndex);
}

std::int32_t ContentLoader::Run(const std::string& hostName)
{
    // A number of this read's own: a loader that reads again takes back only what the
    // later read added.
    mReading = ProcessorDescriptors::NewReading();
    mHostName = hostName;
    mInfo.mContentsPath = mFileName;
    const std::size_t slash = mFileName.find_last_of("/\\");
    const ReadTiming timing("Read Parameter XML " +
                            (slash == std::string::npos ? mFileName : mFileName.substr(slash + 1)));

    InstrumentParamDescArray::GetInstance()->EnsureDescriptorSet(mInstrumentIndex);
    mInfo.mDescriptors = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(mInstrumentIndex);
    if (mInfo.mDescriptors == nullptr)
    {
        CLog::LogParts("description", CLog::kError, "[XML] No parameter descriptor set for instrument ",
                       mInstrumentIndex, ": ", mFileName);
        return kFailed;
    }
    if (mFileName.empty())
    {
        CLog::LogParts("description", CLog::kNotice, "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }
    CLog::LogParts("description", CLog::kNotice, "Parsing processor contents file ", mFileName);

    // A failed read must not leave half a store behind for the other instances.
    ParameterDescriptors& set = *mInfo.mDescriptors;
    const bool setWasEmpty = IsEmpty(set);
    std::int32_t outcome = kFailed;
    try
    {
        outcome = ReadContent();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", mFileName, " : ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", mFileName);
    }
    mRoot = nullptr;
    mInfo.mParsedDocuments.clear();
    mInfo.mNamedItemLists.Clear();
    mInfo.mDescriptors = &set;
    if (outcome != kLoaded)
    {
        if (setWasEmpty)
            ClearDescriptorSet(set);
        // Reads of other contents may run at once on other threads (an instance's part
        // swap while another instance starts): only this read's processors go.
        RemoveAddedProcessors();
    }
    return outcome;
}

std::int32_t ContentLoader::ReadContent()
{
    ParameterDescriptors& set = *mInfo.mDescriptors;
    mInfo.mDescriptors = nullptr;

    std::unique_ptr<ParsedXmlDocument> document;
    std::string text = ReadWholeFile(mFileName);
    const rapidxml::xml_node<char>* root = nullptr;
    if (!text.empty())
    {
        document = ParseContents(mFileName, std::move(text));
        root = document->Document().first_node("rootnode");
    }
    xml_tools::RequireNode(root, "ContentLoader", __LINE__, "rootnode");
    mRoot = root;
    ReadVersion(*root, set);
    ReadRootOptions(*root);
    ReadProcessors(*root);
    ReadDefinitions(*root, set);

    mRoot = nullptr;
    document.reset();
    if (!CheckMandatoryParameters())
    {
        CLog::LogParts("description", CLog::kNotice, "[XML] CheckQuilvaneMandatoryParameterDescriptors failed, exit.",
                       mFileName);
        return kFailed;
    }
    mInfo.mParsedDocuments.clear();
    return kLoaded;
}

void ContentLoader::ReadVersion(const Node& root, ParameterDescriptors& set)
{
    int major = 0;
    int minor = 0;
    int bugfix = 0;
    xml_tools::ReadVersionAttribute(&root, major, minor, bugfix);
    if (major >= 128 || major < 0)
        QUILVANE_THROW("Version major should be inferior to 127");
    if (minor >= 128 || minor < 0)
        QUILVANE_THROW("Version minor should be inferior to 127");
    if (bugfix >= 128 || bugfix < 0)
        QUILVANE_THROW("Version bugfix should be inferior to 127");
    set.mVersionMajor = static_cast<std::uint8_t>(major);
    set.mVersionMinor = static_cast<std::uint8_t>(minor);
    set.mVersionBugfix = static_cast<std::uint8_t>(bugfix);
    set.mInstrumentVersionGenerated = Text(Find(root, "instrument_version_generated"));
}

void ContentLoader::ReadRootOptions(const Node& root)
{
    const auto readOption = [&](const char* name, bool& option) {
        if (const Attribute* attribute = Find(root, name))
            option = xml_tools::ParseBool(Text(attribute), "rootnode", name);
    };
    readOption("patchwell_params", mPatchwellParams);
    readOption("allow-assignable-internal-param", mAllowAssignableInternalParam);
    readOption("midi-assignable-by-default", mMidiAssignableByDefault);
}

void ContentLoader::ReadProcessors(const Node& root)
{
    std::size_t processorCount = 0;
    for (const Node* child = root.first_node("processor"); child != nullptr; child = child->next_sibling("processor"))
        ++processorCount;
    if (mMode != 0)
        for (const Node* child = root.first_node("processor"); child != nullptr;
             child = child->next_sibling("processor"))
            ReadProcessorNode(*child, processorCount == 1);
    if (processorCount == 1)
        mMainProcessorName = Required(*root.first_node("processor"), "instance");
    else
        mMainProcessorName = ProcessorDescriptors::GetInstance()->GetMainProcessor().mInstanceName;
}

void ContentLoader::ReadDefinitions(const Node& root, ParameterDescriptors& set)
{
    mInfo.mArithmeticConstants.clear();
    if (!ParseConstants(root, mInfo))
        QUILVANE_THROW("[Param XML] Couldn't parse constants node.");
    AfterConstantsRead(mInfo.mArithmeticConstants);
    mInfo.mDescriptors = &set;
    ReadItemLists(root, mInfo, true);
    ReadMappingTables(root, mInfo);
    AfterTablesRead(mInfo);
    ReadHostParameterNode(root);
    set.FitTables();
}

void ContentLoader::ReadProcessorNode(const rapidxml::xml_node<char>& element, bool onlyProcessor)
{
    const std::string instance = Required(element, "instance");
    const std::string libName = Required(element, "libname");
    const std::string libPath = Required(element, "libpath");
    const std::string library = ResolveProcessorLibraryPath(libPath, libName);
    bool isMain = onlyProcessor;
    if (const Attribute* attribute = Find(element, "is_main"))
        isMain = xml_tools::ParseBool(Text(attribute), "processor", "is_main");
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    if (processors.Contains(instance))
        QUILVANE_THROW("Duplicate processor name " + instance);
    if (instance.empty())
    {
        CLog::LogParts("description", CLog::kError, "empty id or type of descriptor");
        CLog::LogParts("description", CLog::kError, "processor descriptor could not be added", "\n", "[LOG] ## ",
                       "instance_name", " = ", instance);
    }
    else
        processors.Add(library, instance, isMain, mReading);
    CLog::LogParts("description", CLog::kInfo, "Processor : id=", instance, ", name=", library);
}

bool ContentLoader::CheckMandatoryParameters()
{
    ParameterDescriptors& set = GetParamDescriptors();
    CLog::LogParts("description", CLog::kInfo, "[XML] Check Internal Params Mandatory.");
    const auto find = [&](const std::string& name) -> ParameterDescriptor* {
        const std::optional<std::uint32_t> id = set.FindParamId(name);
        if (!id)
            return nullptr;
        const std::uint32_t index = *id & ~kInternalParamFlag;
        return IsInternalParamId(*id) ? &set.mInternalParamDescriptors[index] : &set.mVstParamDescriptors[index];
    };
    if (ParameterDescriptor* loading = find("PresetLoading"))
        ForceNotSaved(*loading);

    // The keyboard GUI addresses its 128 keys by consecutive indices.
    for (const char* base : {"KeyboardNote", "NoteColor"})
    {
        const std::optional<std::uint32_t> first = set.FindParamId(std::string(base) + "1");
        if (!first)
            continue;
        for (std::uint32_t n = 0; n < 128; ++n)
        {
            const std::uint32_t id = *first + n;
            const std::uint32_t index = id & ~kInternalParamFlag;
            const auto& list = IsInternalParamId(id) ? set.mInternalParamDescriptors : set.mVstParamDescriptors;
            if (index >= list.size() || list[index].mName != base + std::to_string(n + 1))
            {
                CLog::LogParts("description", CLog::kError, "[XML] One parameter ", base,
                               " is defined - 128 need to be defined to handle the keyboard gui automatically");
                return false;
            }
        }
    }

    // The wrapper library's own checking program reads contents without the
    // controller's mandatory parameters.
    if (mMode != 0 && !Resources::GetInstance()->IsWrapperLibTestModule())
        for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"})
        {
            ParameterDescriptor* found = find(name);
            if (found == nullptr)
            {
                CLog::LogParts("description", CLog::kError, "[XML] Cannot find mandatory parameter ", name);
                return false;
            }
            ForceNotSaved(*found);
        }
    return true;
}
} // namespace Quilvane::WrapperLib
