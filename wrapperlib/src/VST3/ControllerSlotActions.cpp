// The slots' actions built from their actions XML.

#include "VST3/ControllerSlotActions.h"

#include "VST3/ControllerSlotEngines.h"
#include "VST3/IControllerFace.h"
#include "VST3/SampleExportDescriptions.h"
#include "VST3/IParamAction.h"
#include "VST3/IProductHooks.h"
#include "VST3/SlotData.h"
#include "VST3/standins/ActionFileParsingHelper.h"
#include "Utils/SShared.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <limits>
#include <map>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace
{
/** The path in double quotes; a double quote or an ampersand in it is preceded by an ampersand. */
std::string QuotedPath(const std::string& path)
{
    std::string out = "\"";
    for (const char c : path)
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    return out + "\"";
}

/** The node's integer attribute (an arithmetic expression), or the default when absent;
    a value above the maximum throws. */
std::int32_t GetIntAttributeMax(const char* name, const rapidxml::xml_node<>& node, std::int32_t defaultValue,
                                std::int32_t maximum)
{
    const rapidxml::xml_attribute<>* attribute = node.first_attribute(name);
    if (attribute == nullptr)
        return defaultValue;
    ArithmeticExpression::View view{std::string_view(attribute->value(), attribute->value_size())};
    const double value = ArithmeticExpression::Evaluate(view, std::map<std::string, double>());
    if (value > static_cast<double>(maximum))
        throw CException("attribute " + std::string(name) + " too big: " + std::string(view.text) + " (max " +
                             std::to_string(maximum) + ")",
                         "jucequilvanelib/src/Utils/XMLUtils", 492);
    // Below the integer range, or not a number: no integer to give.
    if (!(value >= static_cast<double>(std::numeric_limits<std::int32_t>::min())))
        throw CException("attribute " + std::string(name) + " out of range: " + std::string(view.text),
                         "jucequilvanelib/src/Utils/XMLUtils", 492);
    return static_cast<std::int32_t>(value);
}
} // namespace

ControllerSlotActions::ControllerSlotActions(const Parts& parts) : mParts(parts)
{
}

ControllerSlotActions::~ControllerSlotActions() = default;

void ControllerSlotActions::CreateAndAddAllParamActions(const SlotData& context, const std::string& instrumentName)
{
    std::string path;
    if (context.mSlotId == 0)
        path = mParts.mActionsPath;
    else if (context.mSlot != nullptr)
    {
        // A part's actions belong to the instrument it held.
        SlotRecord& record = *context.mSlot;
        for (std::vector<std::unique_ptr<IParamListener>>& actions : record.mActionLists)
            DestroyLastFirst(actions);
        for (std::unique_ptr<IParamListener>& action : record.mOwnedActions)
            action.reset();
        if (!Resources::GetInstance()->FindFile(instrumentName + "_actions.xml", path, false, true))
            path.clear();
    }
    mParts.mSlotEngines.AttachSamplesManager(context);
    // The slot's sample-export description is the one its actions file declares (none without one).
    const std::int32_t instrumentIndex =
        context.mSlot != nullptr ? context.mSlot->mInstrumentIndex : IControllerFace::kProductIndex;
    mParts.mSlotEngines.SampleExports().ReadSlotSampleExportHelper(context.mSlotId, instrumentIndex, path, nullptr);
    if (path.empty())
        return;
    try
    {
        rapidxml::xml_document<> document;
        std::string buffer;
        const rapidxml::xml_node<>* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
        xml_tools::RequireNode(root, "wrapperlib/src/VST3/BaseController", 3029, "rootnode");
        mParts.mSlotEngines.SampleExports().ReadSlotSampleExportHelper(context.mSlotId, instrumentIndex, path, root);
        JuceQuilvaneLib::DeclarativeUI::SShared shared;
        shared.mSyntaxVersion =
            GetIntAttributeMax("syntax_version", *root, 1, std::numeric_limits<std::int32_t>::max());
        shared.mMacroSyntax = shared.mSyntaxVersion > 1;
        const std::size_t separator = path.find_last_of("/\\");
        const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator);
        JuceQuilvaneLib::ActionFileParsingHelper::ParseActionConstants(*root, shared, folder);
        BuildActionsNode(context, *root, shared);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", QuotedPath(path), " : ",
                       error.what());
        throw;
    }
    catch (...)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", QuotedPath(path));
        throw;
    }
}

void ControllerSlotActions::BuildActionsNode(const SlotData& context, const rapidxml::xml_node<>& root,
                                             const JuceQuilvaneLib::DeclarativeUI::SShared& shared)
{
    const ParamNameToId nameToId = mParts.mSlotEngines.ParamNameToIdOf(context.mSlotId);
    for (const rapidxml::xml_node<>* node = root.first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() != rapidxml::node_element)
            continue;
        const std::string name(node->name(), node->name_size());
        // The file's constants are read before the actions, into the shared context; its
        // sample-export description is the slot engines' (SampleExports).
        if (name == "constants" || name == "SampleExportHelper")
            continue;
        std::unique_ptr<IParamAction> action = mParts.mHooks.CreateProductAction(
            ProductActionParts{mParts.mFace, mParts.mHost, mParts.mParams, mParts.mLifecycle}, context, *node, shared,
            nameToId);
        if (action == nullptr)
            throw CException("Unknown action: " + name, "wrapperlib/src/VST3/BaseController", 3053);
        if (context.mSlotId == 0)
            mActions.push_back(std::move(action));
        else if (context.mSlot != nullptr)
            context.mSlot->mActionLists[0].push_back(std::move(action));
    }
}

void ControllerSlotActions::ReleaseLastFirst()
{
    DestroyLastFirst(mActions);
}

void ControllerSlotActions::Clear()
{
    mActions.clear();
}
} // namespace Quilvane::WrapperLib
