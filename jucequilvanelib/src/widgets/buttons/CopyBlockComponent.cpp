#include "widgets/buttons/CopyBlockComponent.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ScopedUndoTransaction.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"
#include "widgets/common/DrawnControl.h"

#include "CException.h"

#include <algorithm>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr const char* kCopyBlockSource = "jucequilvanelib/src/widgets/buttons/CopyBlockComponent";

using TextPieces::SplitAt;
} // namespace

CopyBlockComponent::CopyBlockComponent(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& paramIds, Settings settings,
                                       DeclarativeUI::IUIPresetManager* presets)
    : Button(name, true), IViewControlled(generator, paramIds, this, 0), mSettings(std::move(settings)),
      mPresets(presets)
{
    RegisterSlot("SetIndex", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int index) { SetIndex(index); }));
    RegisterSignal("PerformCopyPaste", DeclarativeUI::e_void_int_int, &mCopySignal);
    RegisterSignal("CopyItemClickedVoid", DeclarativeUI::e_void_void, &mClickedSignal);
}

CopyBlockComponent::~CopyBlockComponent() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
CopyBlockComponent::CreateFromXML(const Node* element, const std::string& name,
                                  DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const std::vector<unsigned> ids = element->first_attribute("param") != nullptr
                                          ? FirstParamId(element, name, shared, "CopyBlockComponent")
                                          : std::vector<unsigned>{};
    Settings settings;
    settings.mIndex = XMLUtils::GetIntAttributeMax("index", element, style, shared, 0, INT_MAX);
    settings.mBlockCount = XMLUtils::GetIntAttributeMax("nb-blocks", element, style, shared, 0, INT_MAX);
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("block-name", element, style), __FILE__, __LINE__,
                               "block-name", name);
    settings.mBlockName = XMLUtils::GetExpandedAttribute(element, "block-name", shared, "", style);
    settings.mUseLetters = XMLUtils::GetBoolAttribute("use-letters", element, style, shared, false);
    const std::string indexNames = XMLUtils::GetExpandedAttribute(element, "index-names", shared, "", style);
    if (!indexNames.empty())
        settings.mIndexNames = SplitAt(indexNames, ',');
    if (!settings.mIndexNames.empty() && static_cast<int>(settings.mIndexNames.size()) != settings.mBlockCount)
        throw CException("CopyBlockComponent: index names must contain as many indexes as the number of blocks",
                         kCopyBlockSource, __LINE__);
    const ButtonToggleAttributes toggle = GetToggleAttribute(element, style, shared);
    const int blockCount = settings.mBlockCount;
    auto made = std::make_unique<CopyBlockComponent>(name, ids.empty() ? nullptr : shared.mParamGenerator, ids,
                                                     std::move(settings), presets);
    // A bound parameter holds the block order: one byte per block at most.
    if (!ids.empty())
    {
        const DeclarativeUI::IParameterController* order = made->GetParamController(0);
        if (order == nullptr || !order->IsData())
            throw CException("CopyBlockComponent: parameter should be a data.", kCopyBlockSource, __LINE__);
        if (order->GetDataSize() > blockCount)
            throw CException("CopyBlockComponent: parameter data size > number of slot. Should be " +
                                 std::to_string(blockCount) + " bytes.",
                             kCopyBlockSource, __LINE__);
    }
    const std::vector<std::string> items =
        DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "menu-item-names", element, style, ";");
    if (!items.empty() && static_cast<int>(items.size()) != made->mSettings.mBlockCount)
        throw CException("The number of item names (" + std::to_string(items.size()) +
                             ") must be the same than the number of block (" +
                             std::to_string(made->mSettings.mBlockCount) + ")",
                         "Create", __LINE__);
    made->mMenuItemNames = items;
    made->SetToggleAttributes(toggle);
    return made;
}

bool CopyBlockComponent::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetMenuItemNames")
        return Button::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& names) { SetMenuItemNames(names); }));
    return true;
}

void CopyBlockComponent::SetMenuItemNames(const std::string& names)
{
    mMenuItemNames.clear();
    mMenuItemNames.reserve(static_cast<std::size_t>(std::max(0, mSettings.mBlockCount)));
    for (std::string& piece : SplitAt(names, ';'))
        if (!piece.empty())
            mMenuItemNames.push_back(std::move(piece));
}

std::string CopyBlockComponent::GetBlockLabel(int block) const
{
    if (!mSettings.mIndexNames.empty())
        return block >= 1 && block <= static_cast<int>(mSettings.mIndexNames.size())
                   ? mSettings.mIndexNames[static_cast<std::size_t>(block - 1)]
                   : std::string();
    if (mSettings.mUseLetters)
        return block >= 1 && block - 1 < 26 ? std::string(1, static_cast<char>(64 + block)) : std::string("0");
    return std::to_string(block);
}

juce::PopupMenu CopyBlockComponent::BuildMenu(const std::string& prefix) const
{
    juce::PopupMenu menu;
    const bool named = !mMenuItemNames.empty();
    for (int k = 1; k <= mSettings.mBlockCount; ++k)
    {
        if (k == mSettings.mIndex)
            continue;
        const std::string text =
            named ? (k - 1 < static_cast<int>(mMenuItemNames.size()) ? mMenuItemNames[static_cast<std::size_t>(k - 1)]
                                                                     : std::string())
                  : prefix + mSettings.mBlockName + " " + GetBlockLabel(k);
        menu.addItem(k, juce::String::fromUTF8(text.c_str()));
    }
    return menu;
}

int CopyBlockComponent::TargetBlock(const std::vector<std::uint8_t>& order, int index, int blockCount, int item)
{
    if (order.empty())
        return item - 1;
    std::vector<std::uint8_t> rest;
    for (const std::uint8_t block : order)
        if (static_cast<int>(block) != index - 1)
            rest.push_back(block);
    int p = item - 1;
    if (index > 0 && index <= blockCount && index < item)
        --p;
    if (index - 1 < static_cast<int>(order.size()) && p >= 0 && p < static_cast<int>(rest.size()))
    {
        const int target = rest[static_cast<std::size_t>(p)];
        return target == index - 1 && index >= 1 ? order[static_cast<std::size_t>(index - 1)] : target;
    }
    return p;
}

void CopyBlockComponent::PerformItem(int item)
{
    if (item < 1 || item > mSettings.mBlockCount)
        return;
    const std::string name = "Copy " + mSettings.mBlockName + " " + GetBlockLabel(mSettings.mIndex) + " into " +
                             mSettings.mBlockName + " " + GetBlockLabel(item);
    const ScopedUndoTransaction transaction(mPresets != nullptr ? mPresets->GetUndoSystem() : nullptr, name);
    const int target =
        GetParamCount() > 0 ? TargetBlock(mOrder, mSettings.mIndex, mSettings.mBlockCount, item) : item - 1;
    mCopySignal(mSettings.mIndex - 1, target);
    mClickedSignal();
}

void CopyBlockComponent::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("CopyBlockComponent press", [&] {
        if (!isEnabled())
            return;
        if (IsTriggeredOnMouseDown() && AcceptsClick(event.mods))
            SetToggleState(!GetToggleState());
        // The menu runs without a nested loop; the choice comes back here.
        juce::Component::SafePointer<CopyBlockComponent> self(this);
        const juce::MouseEvent press = event;
        BuildMenu("Copy to ")
            .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), [self, press](int chosen) {
                if (self == nullptr)
                    return;
                DeclarativeUI::RunGuarded("CopyBlockComponent menu", [&] {
                    self->PerformItem(chosen);
                    // The menu took the real release.
                    self->mouseUp(press);
                    self->mouseExit(press);
                });
            });
    });
}

void CopyBlockComponent::UpdateAfterChildrenLoading()
{
    if (GetParamCount() > 0)
    {
        mOrder.resize(static_cast<std::size_t>(std::max(0, mSettings.mBlockCount)));
        for (std::size_t i = 0; i < mOrder.size(); ++i)
            mOrder[i] = static_cast<std::uint8_t>(i);
        // An order the parameter holds already is the order from the start.
        const DeclarativeUI::IParameterController* order = GetParamController(0);
        if (order != nullptr && order->IsData() && order->GetDataSize() > 0)
            UpdateViewFromModel(0);
    }
    Button::UpdateAfterChildrenLoading();
}

void CopyBlockComponent::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* order = GetParamController(0);
    if (order == nullptr)
        return;
    mOrder = order->GetData();
}
} // namespace Quilvane::JuceQuilvaneLib
