#include "Macros/MappingDescription.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "stlutils.h"
#include "xml_tools.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace mappingdescription
{
using Node = rapidxml::xml_node<char>;

std::uint32_t ReadCount(const std::string& text, const char* what)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        QUILVANE_THROW(std::string("mapping file: ") + what + " is not a count: " + text);
    return static_cast<std::uint32_t>(std::stoul(text));
}

/** The instrument catalog's rows that read their default macros from a folder of their own. */
bool IsMultiInstrument(std::int32_t instrument)
{
    return instrument == 1 || instrument == 50 || instrument == 60;
}

/** Reads one description file's elements into a description. */
class Reader
{
public:
    Reader(MappingDescription& out, std::int32_t instrument, const MappingSourceText& source)
        : mOut(out), mInstrument(instrument), mSource(source)
    {
    }

    /** The children of "rootnode" or of a "block"; false when a family could not be built. */
    bool ReadFamilies(const Node& element, const std::string& prefix, std::int32_t blockIndex)
    {
        for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            if (!AtMappingElement(*child, [&] { return ReadChild(*child, prefix, blockIndex); }))
                return false;
        }
        return true;
    }

    /** A "defaultmappingmacro" element (or none): the default macros of catalog index `index`. */
    void ReadDefaultMacros(const Node* element, std::array<ParamMappingInstrumentData, kMappingInstrumentCount>& data,
                           std::size_t index)
    {
        std::vector<DefaultMacro>& macros = mOut.mDefaultMacros.at(index);
        ParamMappingInstrumentData& record = data.at(index);
        macros.clear();
        if (element == nullptr)
            return;
        for (const Node* macro = element->first_node("macro"); macro != nullptr; macro = macro->next_sibling("macro"))
            AtMappingElement(*macro, [&] {
                DefaultMacro m;
                if (const char* name = FindMappingAttribute(*macro, "name"))
                    m.mName = name;
                if (const char* name = FindMappingAttribute(*macro, "display_param_name"))
                    m.mDisplayParamName = name;
                // A macro without destinations is kept: it drives nothing.
                ReadPage(*macro, m.mDestinations, record);
                macros.push_back(std::move(m));
            });
    }

private:
    /** Reads a page element; its sections are added to `record`, which the elements of
        several families or macros share. */
    bool ReadPage(const Node& element, std::vector<DestinationDescription>& page, ParamMappingInstrumentData& record)
    {
        ParamMappingInstrumentData read;
        const bool any = LoadDefaultParams(element, page, read, &mSource);
        const auto add = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
        add(record.mLinks, read.mLinks);
        add(record.mParamNames, read.mParamNames);
        add(record.mDisplayNames, read.mDisplayNames);
        add(record.mBipolarNames, read.mBipolarNames);
        return any;
    }

    bool ReadChild(const Node& child, const std::string& prefix, std::int32_t blockIndex)
    {
        std::string name = RequireMappingAttribute(child, "name");
        if (!prefix.empty())
            name = name.empty() ? prefix : prefix + "_" + name;
        const std::string_view kind(child.name(), child.name_size());
        if (kind == "block")
        {
            const std::uint32_t count = ReadCount(RequireMappingAttribute(child, "nbblock"), "nbblock");
            for (std::uint32_t j = 0; j < count; ++j)
                if (!ReadFamilies(child, count == 1 ? name : name + std::to_string(j + 1),
                                  static_cast<std::int32_t>(j)))
                    return false;
            return true;
        }
        if (kind == "param")
            return ReadFamily(child, name, blockIndex);
        if (kind == "defaultmappingmacro" && mInstrument >= 0)
            ReadDefaultMacros(&child, mOut.mInstrumentData, std::size_t(mInstrument));
        return true;
    }

    bool ReadFamily(const Node& element, const std::string& name, std::int32_t blockIndex)
    {
        const Node* instrument = element.first_node("instrument");
        const Node* slot = element.first_node("slot");
        const Node* dest = element.first_node("dest");
        if (int(instrument != nullptr) + int(slot != nullptr) + int(dest != nullptr) != 1)
        {
            CLog::LogParts("parameters", CLog::kError,
                           "mapping file: 'param' node must have either 'instrument' or 'slot' or "
                           "'default_param_name' as children",
                           mSource.Where(element.name()));
            return false;
        }
        MappingFamilyDescriptor family;
        family.mName = name;
        if (const char* text = FindMappingAttribute(element, "default_mapping"))
            family.mDefaultMapping = xml_tools::ParseBool(text, name, "default_mapping");
        const std::string slotText = RequireMappingAttribute(element, "dest_slot");
        family.mSlotOffset = slotText == "current" ? -1
                             : slotText == "any"   ? -2
                                                   : std::int32_t(ReadCount(slotText, "dest_slot"));
        for (int k = 0; k < 3; ++k)
            if (const char* text = FindMappingAttribute(element, ("prefix_slot" + std::to_string(k)).c_str()))
                family.mSlotPrefixes[k] = text;
        if (instrument != nullptr)
        {
            family.mMappingType = 1;
            mOut.mFamilies.push_back(std::move(family));
            return ReadInstrumentPages(element, mOut.mFamilies.back().mPages);
        }
        if (slot != nullptr)
        {
            family.mMappingType = 2;
            std::size_t pages = 0;
            for (const Node* s = slot; s != nullptr; s = s->next_sibling("slot"))
                pages = std::max<std::size_t>(pages, AtMappingElement(*s, [&] {
                                                         return ReadCount(RequireMappingAttribute(*s, "id"), "id");
                                                     }) + 1);
            family.mPages.resize(pages);
            mOut.mFamilies.push_back(std::move(family));
            for (const Node* s = slot; s != nullptr; s = s->next_sibling("slot"))
                if (!ReadPage(*s, mOut.mFamilies.back().mPages[ReadCount(RequireMappingAttribute(*s, "id"), "id")],
                              mOut.mInstrumentData[0]))
                    return false;
            return true;
        }
        family.mMappingType = 0;
        family.mSlotOffset = -1;
        family.mMacroIndex = blockIndex;
        family.mPages.resize(1);
        mOut.mFamilies.push_back(std::move(family));
        return ReadPage(element, mOut.mFamilies.back().mPages[0], mOut.mInstrumentData[0]);
    }

    /** The catalog index an instrument element names: a row's name, else a display name with
        its version; 0 for none. */
    static std::uint32_t InstrumentIndex(const std::string& text)
    {
        for (std::uint32_t i = 1; i < kMappingInstrumentCount; ++i)
            if (JuceQuilvaneLib::InstrumentCatalog::GetName(i) == text)
                return i;
        const std::uint32_t index = text.empty() ? 0 : JuceQuilvaneLib::InstrumentCatalog::IndexFromName(text);
        return index < kMappingInstrumentCount ? index : 0;
    }

    bool ReadInstrumentPages(const Node& element, std::vector<std::vector<DestinationDescription>>& pages)
    {
        pages.resize(kMappingInstrumentCount);
        for (const Node* instrument = element.first_node("instrument"); instrument != nullptr;
             instrument = instrument->next_sibling("instrument"))
        {
            const bool read = AtMappingElement(*instrument, [&] {
                const std::string text = RequireMappingAttribute(*instrument, "name");
                const std::uint32_t index = InstrumentIndex(text);
                if (index == 0)
                {
                    CLog::LogParts("parameters", CLog::kError, "[XML] Mapping : bad instrument name found : ", text,
                                   mSource.Where(instrument->name()));
                    return false;
                }
                if (!ReadPage(*instrument, pages[index], mOut.mInstrumentData[index]))
                {
                    if (index == 60)
                        return mStopInstruments = true;
                    CLog::LogParts("parameters", CLog::kError, "[XML] Mapping : instrument ",
                                   JuceQuilvaneLib::InstrumentCatalog::GetName(index), " not found.",
                                   mSource.Where(instrument->name()));
                    return false;
                }
                // Default macros given with an instrument's page keep their sections to themselves.
                if (const Node* defaults = instrument->first_node("defaultmappingmacro"))
                {
                    std::array<ParamMappingInstrumentData, kMappingInstrumentCount> scratch;
                    ReadDefaultMacros(defaults, scratch, index);
                }
                return true;
            });
            if (!read || mStopInstruments)
            {
                mStopInstruments = false;
                return read;
            }
        }
        return true;
    }

    MappingDescription& mOut;
    std::int32_t mInstrument;
    const MappingSourceText& mSource;
    bool mStopInstruments = false;
};

/** A file's text parsed, with its place for the messages; null root when it has no "rootnode". */
struct ParsedFile
{
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    MappingSourceText mSource;
    const Node* mRoot = nullptr;

    explicit ParsedFile(const std::string& path)
    {
        mSource.mPath = path;
        mText = stlutils::ReadFile(path);
        if (!mText.empty())
            xml_tools::ParseInPlace(mDocument, mText, false, path);
        mSource.mBegin = mText.data();
        mSource.mEnd = mText.data() + mText.size();
        mRoot = mDocument.first_node("rootnode");
        if (mRoot == nullptr)
            QUILVANE_THROW("Error on opening mapping XML file : " + path);
    }

    /** Runs a read of the file; an error met on an element names the file and its line. */
    template <class Read>
    auto Run(Read&& read)
    {
        try
        {
            return read();
        }
        catch (const MappingElementError& error)
        {
            QUILVANE_THROW(error.what() + mSource.Where(error.mWhere));
        }
    }
};

/** The file of the default macros of catalog index `index` of an instrument of several products. */
std::string ProductFile(const std::string& folder, std::uint32_t index)
{
    return folder + "/" + JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(index, true) + "/resources/" +
           kMappingDescriptionFile;
}
} // namespace mappingdescription

bool LoadMappingDescription(const std::string& path, const std::vector<std::string>& controllerNames,
                            MappingDescription& out, std::int32_t instrument, std::size_t macroCount)
{
    using namespace mappingdescription;
    out = MappingDescription();
    if (!std::ifstream(path).good())
    {
        CLog::LogParts("parameters", CLog::kInfo, " No param mapping file : ", path);
        return true;
    }
    const std::string folder = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (IsMultiInstrument(instrument))
        for (std::uint32_t i = 0; i < kMappingInstrumentCount; ++i)
        {
            const std::string product = ProductFile(folder, i);
            if (!std::ifstream(product).good())
                continue;
            ParsedFile file(product);
            Reader reader(out, instrument, file.mSource);
            file.Run([&] {
                reader.ReadDefaultMacros(file.mRoot->first_node("defaultmappingmacro"), out.mInstrumentData, i);
            });
        }
    ParsedFile file(path);
    Reader reader(out, instrument, file.mSource);
    if (!file.Run([&] { return reader.ReadFamilies(*file.mRoot, "", 0); }))
        QUILVANE_THROW("Load mapped parameter failed on file : " + path);
    // One family for each of the instrument's macros, after the file's own.
    if (!IsMultiInstrument(instrument))
        for (std::size_t k = 0; k < macroCount; ++k)
        {
            MappingFamilyDescriptor family;
            family.mName = "Macro" + std::to_string(k + 1) + "_Mapped";
            family.mMappingType = 0;
            family.mSlotOffset = -2;
            family.mDefaultMapping = false;
            family.mMacroIndex = static_cast<std::int32_t>(k);
            family.mPages.resize(1);
            out.mFamilies.push_back(std::move(family));
        }

    std::set<std::string> named;
    const auto collect = [&](const std::vector<DestinationDescription>& page) {
        for (const DestinationDescription& d : page)
            for (const ControllerLayoutEntry& layout : d.mLayouts)
                named.insert(layout.mControllerName);
    };
    for (const std::vector<DefaultMacro>& macros : out.mDefaultMacros)
        for (const DefaultMacro& macro : macros)
            collect(macro.mDestinations);
    for (const MappingFamilyDescriptor& family : out.mFamilies)
        for (const auto& page : family.mPages)
            collect(page);
    for (const std::string& name : named)
        if (std::find(controllerNames.begin(), controllerNames.end(), name) == controllerNames.end())
            QUILVANE_THROW("Midi Controller name " + name +
                           " used in mapping.pref.xml not existing in "
                           "controllers.pref.xml (file " +
                           path + ")");
    return true;
}

float EvaluateMappingFormula(const std::string& text, float current, float fallback)
{
    if (text.empty())
        return fallback;
    try
    {
        const std::map<std::string, double> variables = {{"_CUR_", static_cast<double>(current)}};
        ArithmeticExpression::View view{text, 0};
        return static_cast<float>(ArithmeticExpression::Evaluate(view, variables));
    }
    catch (const std::exception&)
    {
        CLog::LogParts("parameters", CLog::kError, "Invalid formula ", text);
        return -1.0f;
    }
}
} // namespace Quilvane::WrapperLib
