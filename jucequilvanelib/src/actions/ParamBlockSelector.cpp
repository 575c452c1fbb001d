#include "actions/ParamBlockSelector.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "XMLUtils.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
const std::string kMacro = "BLOCK_IDX";
const std::string kStartAttribute = "block-start-param";
const std::string kEditorSlot = "UpdatingParamBlock";

using TextPieces::SplitAt;

/** Reads one block description: the first parameter's name with the macro for the block number. */
ParamBlockSelector::Block ReadBlock(const std::string& text, int start, const std::string& name, ui::SShared& shared,
                                    const std::function<std::string(int)>& paramName)
{
    const std::size_t first = text.find(kMacro);
    if (first == std::string::npos)
        QUILVANE_THROW(name + ": " + kStartAttribute + " attribute MUST contain the " + kMacro +
                       " macro. It's required to compute the block size.");
    if (text.find(kMacro, first + 1) != std::string::npos)
        QUILVANE_THROW(name + ": " + kStartAttribute + " attribute must contain the " + kMacro + " macro ONLY ONCE.");
    if (shared.mStringConstants.count(kMacro) != 0)
        QUILVANE_THROW(name + ": macro " + kMacro + " is already defined. Can't use param_block_selector :(");
    shared.mStringConstants[kMacro] = std::string(1, static_cast<char>('0' + start));
    const std::string a = shared.Substitute(text);
    shared.mStringConstants[kMacro] = std::string(1, static_cast<char>('0' + start + 1));
    const std::string b = shared.Substitute(text);
    shared.mStringConstants.erase(kMacro);
    const std::string raw = stlutils::ExpandMacros(text, shared.mStringConstants);
    bool found = false;
    const unsigned idA = shared.mParamIdResolver ? shared.mParamIdResolver(name, a, found) : 0u;
    found = false;
    const unsigned idB = shared.mParamIdResolver ? shared.mParamIdResolver(name, b, found) : 0u;
    if (idB <= idA)
        QUILVANE_THROW(name + ": bad parameter. '" + a + "' is greater than '" + b + "'");
    const std::string pattern = shared.mSyntaxVersion > 1 ? "${" + kMacro + "}" : kMacro;
    const std::string last = paramName(static_cast<int>(idB - 1));
    const std::size_t at = raw.find(pattern);
    if (at == std::string::npos || at >= last.size() || last[at] != static_cast<char>('0' + start))
        QUILVANE_THROW(name + ": block-start-param '" + text +
                       "' is not the first param of the block. There's at least one parameter before: '" +
                       paramName(static_cast<int>(idA) - 1) + "'");
    return {static_cast<int>(idA), static_cast<int>(idB - idA)};
}
} // namespace

ParamBlockSelector::ParamBlockSelector(const std::string& name, ui::IParameterControllerGenerator* generator,
                                       unsigned selectorId, std::vector<Block> blocks, bool firstItemNone,
                                       bool ignoreOutside)
    : ISmartComponentListener(name), IViewControlled(generator, {selectorId}, nullptr, 0), mGenerator(generator),
      mBlocks(std::move(blocks)), mFirstItemNone(firstItemNone), mIgnoreOutside(ignoreOutside)
{
    const ui::IParameterController* selector = GetParamController(0);
    const long long steps = selector != nullptr ? selector->GetNbDiscreteValues() : 0;
    for (const Block& block : mBlocks)
        if (steps * block.mSize > INT_MAX || steps * block.mSize < 0)
            QUILVANE_THROW(name + ": Block size is way too big, there must be a problem in the parameters you gave.");
    RegisterSignal("BlockUpdated", ui::e_void_void, &mBlockUpdated);
    RegisterSignal("BlockUpdating", ui::e_void_int, &mBlockUpdating);
}

std::string ParamBlockSelector::ParamName(int id)
{
    if (mGenerator == nullptr)
        return {};
    const std::unique_ptr<ui::IParameterController> controller =
        mGenerator->CreateParameterController(static_cast<unsigned>(id), 0, nullptr);
    return controller != nullptr ? controller->GetName() : std::string();
}

ui::ISmartComponentListener* ParamBlockSelector::Create(const Node* element, const std::string& name,
                                                        ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    const int start = XMLUtils::GetIntAttributeMax("start-value", element, nullptr, shared, 1, INT_MAX);
    if (start < 0)
        QUILVANE_THROW(name + ": invalid start value.");
    if (start > 8)
        QUILVANE_THROW(name + ": can't have a start value greater than 8 (the code needs to be changed).");
    ui::IParameterControllerGenerator* generator = shared.mParamGenerator;
    const auto paramName = [generator](int id) {
        if (generator == nullptr)
            return std::string();
        const auto controller = generator->CreateParameterController(static_cast<unsigned>(id), 0, nullptr);
        return controller != nullptr ? controller->GetName() : std::string();
    };
    std::vector<Block> blocks;
    for (const auto* attribute = element->first_attribute(kStartAttribute.c_str()); attribute != nullptr;
         attribute = attribute->next_attribute(kStartAttribute.c_str()))
        for (const std::string& item : SplitAt(attribute->value(), ','))
            blocks.push_back(ReadBlock(item, start, name, shared, paramName));
    for (const auto* child = element->first_node("block"); child != nullptr; child = child->next_sibling("block"))
    {
        const auto* text = child->first_attribute(kStartAttribute.c_str());
        XMLUtils::RequireAttribute(text, __FILE__, __LINE__, kStartAttribute, name);
        blocks.push_back(ReadBlock(text->value(), start, name, shared, paramName));
    }
    if (blocks.empty())
        QUILVANE_THROW(name + ": param_block_selector needs at least one " + kStartAttribute + " attribute.");
    const auto flag = [&](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr && xml_tools::ParseBoolWithConstants(found->value(), "param_block_selector", attribute,
                                                                     shared.mNumericConstants);
    };
    const unsigned selectorId =
        declared.mMainParamId != -1 ? static_cast<unsigned>(declared.mMainParamId) : kInvalidParamId;
    auto selector =
        std::make_unique<ParamBlockSelector>(name, generator, selectorId, std::move(blocks),
                                             flag("param-first-item-none"), flag("ignore-params-outside-block-range"));
    const int maxBlock = XMLUtils::GetIntAttributeMax("max-block", element, nullptr, shared, 0, INT_MAX);
    if (maxBlock > 0)
        selector->mMaxBlock = maxBlock - 1;

    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "",
        [&](rapidxml::xml_node<>* child) {
            const std::string tag(child->name(), child->name_size());
            if (tag != "smartcomponent" && tag != "action")
                return;
            const auto* titleAttribute = child->first_attribute("title");
            XMLUtils::RequireAttribute(titleAttribute, __FILE__, __LINE__, "title", name);
            const std::string title = shared.Substitute(titleAttribute->value());
            if (tag == "action")
            {
                const auto found = shared.mActions.find(title);
                if (found == shared.mActions.end())
                    QUILVANE_THROW(name + ": action " + title + " not found.");
                auto* view = dynamic_cast<ui::IViewControlled*>(found->second);
                if (view == nullptr)
                    QUILVANE_THROW(name + ": action \"" + title + "\" is not a IViewControlled.");
                if (child->first_attribute("include-children") != nullptr)
                    QUILVANE_THROW(name + ": include-children is not accepted on actions.");
                selector->AddTarget(title, *view);
                return;
            }
            const auto found = shared.mComponents.find(title);
            if (found == shared.mComponents.end() || found->second == nullptr)
                QUILVANE_THROW(name + ": smartcomponent " + title + " not found.");
            const bool children = XMLUtils::GetBoolAttribute("include-children", child, nullptr, shared, false);
            std::vector<std::string> excluded;
            for (const auto* exclude = child->first_attribute("exclude"); exclude != nullptr;
                 exclude = exclude->next_attribute("exclude"))
                for (const std::string& item : SplitAt(shared.Substitute(exclude->value()), ','))
                    excluded.push_back(shared.Substitute(item));
            if (!children && child->first_attribute("exclude") != nullptr)
                QUILVANE_THROW(name + ": exclude is accepted only if include-children is true");
            auto* view = dynamic_cast<ui::IViewControlled*>(found->second);
            if (!children && view == nullptr)
                QUILVANE_THROW(name + ": if include-children is false, smartcomponent \"" + title +
                               "\" must be a IViewControlled.");
            if (view != nullptr)
                selector->AddTarget(title, *view);
            if (children)
                selector->AddChildTargets(*found->second, excluded);
        },
        0);
    return selector.release();
}

std::string ParamBlockSelector::DescribeBlock(const Block& block)
{
    return "between " + ParamName(block.mFirst) + " (id " + std::to_string(block.mFirst) + ") and " +
           ParamName(block.mFirst + block.mSize) + " (id " + std::to_string(block.mFirst + block.mSize) + ").\n";
}

void ParamBlockSelector::AddTarget(const std::string& name, ui::IViewControlled& view)
{
    Target target;
    target.mView = &view;
    for (std::size_t m = 0; m < view.GetParamCount(); ++m)
    {
        const unsigned id = view.GetParamIdFromIdx(m);
        std::optional<Block> found;
        for (const Block& block : mBlocks)
            if (id != kInvalidParamId && static_cast<long long>(id) >= block.mFirst &&
                static_cast<long long>(id) < static_cast<long long>(block.mFirst) + block.mSize)
            {
                if (found)
                    QUILVANE_THROW(mName + ": blocks managed by the same param_block_selector can't overlap !");
                found = block;
            }
        if (!found && id != kInvalidParamId && !mIgnoreOutside)
        {
            std::string expected;
            for (std::size_t b = 0; b < mBlocks.size(); ++b)
                expected += (b == 0 ? "" : "  or ") + DescribeBlock(mBlocks[b]);
            const ui::IParameterController* controller = view.GetParamController(m);
            QUILVANE_THROW("ParamBlockSelector '" + mName + "': Bad parameter in target \"" + name +
                           "\":\n  Got param " + (controller != nullptr ? controller->GetName() : std::string()) +
                           " (id " + std::to_string(id) + ").\n  But expected a param " + expected +
                           "  You might want to add \"" + name +
                           "\" to the exclude list, or check the block-start-param attributes.\n");
        }
        target.mBlocks.push_back(found);
        target.mInBlock.push_back(found.has_value());
    }
    mTargets.push_back(std::move(target));
}

void ParamBlockSelector::AddChildTargets(ui::SmartComponent& component, const std::vector<std::string>& excluded)
{
    for (int i = 0; i < component.getNumChildComponents(); ++i)
    {
        auto* child = dynamic_cast<ui::SmartComponent*>(component.getChildComponent(i));
        if (child == nullptr)
            continue;
        if (std::find(excluded.begin(), excluded.end(), child->GetName()) != excluded.end())
            continue;
        if (auto* view = dynamic_cast<ui::IViewControlled*>(child))
            AddTarget(child->GetName(), *view);
        AddChildTargets(*child, excluded);
    }
}

void ParamBlockSelector::UpdateViewFromModel(int index)
{
    if (index != 0)
        return;
    const ui::IParameterController* selector = GetParamController(0);
    if (selector == nullptr)
        return;
    int k = selector->GetDiscreteIndex();
    if (mFirstItemNone)
    {
        if (k == 0)
            return;
        --k;
    }
    if (k == mCurrentBlock)
        return;
    if (mMaxBlock < 0 || k <= mMaxBlock)
        SelectBlockIndex(static_cast<unsigned>(k));
}

void ParamBlockSelector::SelectBlockIndex(unsigned block)
{
    mBlockUpdating(1);
    const long long change = static_cast<long long>(block) - mCurrentBlock;
    for (Target& target : mTargets)
        for (std::size_t m = 0; m < target.mView->GetParamCount(); ++m)
        {
            const unsigned id = target.mView->GetParamIdFromIdx(m);
            if (id == kInvalidParamId || !target.mInBlock[m])
                continue;
            const long long moved = static_cast<long long>(id) + change * target.mBlocks[m]->mSize;
            target.mView->SetParamId(m, static_cast<unsigned>(moved), true);
        }
    mCurrentBlock = static_cast<int>(block);
    mBlockUpdating(0);
    mBlockUpdated();
}

void ParamBlockSelector::OnGUIBuilt()
{
    // Editors that hold back their own updates while a block is switched offer the slot for it.
    for (const Target& target : mTargets)
    {
        auto* component = dynamic_cast<ui::SmartComponent*>(target.mView);
        if (component == nullptr || !component->HasRegisteredSlot(kEditorSlot))
            continue;
        ui::SignalConnector connector(*this, *component);
        if (!connector.Connect("BlockUpdating", kEditorSlot))
            QUILVANE_THROW("Cannot connect signal BlockUpdating from ParamBlockSelector to slot " + kEditorSlot +
                           " from BasicMultiPointEnvelopEditor");
    }
}

void RegisterParamBlockSelectorActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("param_block_selector", &ParamBlockSelector::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
