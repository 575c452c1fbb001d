#include "PresetBrowser/gui/SmartFilledTypes.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include "PresetBrowser/gui/EditableButton.h"

#include "DeclarativeUI/GuardedCall.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/FilterControllers.h"
#include "Utils/XMLUtils.h"
#include "Preset/IPresetManager.h"
#include "widgets/layout/ZoomableComponent.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
// ---------------------------------------------------------------- types grid

std::unique_ptr<DeclarativeUI::SmartComponent>
SmartFilledTypes::CreateSmartFilledTypes(const rapidxml::xml_node<>* element, const std::string& name,
                                         DeclarativeUI::SShared& shared)
{
    auto types = std::make_unique<SmartFilledTypes>(name, ReadFilledComponentData(element, shared));
    const float size = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("subtypes-font-size", element, nullptr, shared, 29.0, 200.0));
    if (size > 0.0f)
        types->mSubtypesFontSize = size;
    return types;
}

SmartFilledTypes::SmartFilledTypes(const std::string& name, const SFilledComponentData& data)
    : SmartFilledComponent(name, data), mSubtypesData(data)
{
    mSubtypesData.mElemByRow = 0;
    mSubtypesData.mPadding = 6.0f;
    mSubtypesData.mBottomPadding = false;
    mSubtypesData.mItemHeight = 40.0f;
    mSubtypesData.mElementResize = false;
    mSubtypesData.mDisplayTitleOutOfElement = false;
    mFocusResultListOnClick = true;
    mGridNavigation = false;
    mHelpSuffix = kTypeHelp;
}

juce::Component* SmartFilledTypes::FindTitle(const EditableButton& item) const
{
    return mCompanions.Find(item, GetName() + " title " + item.GetFullText());
}

ZoomableComponent* SmartFilledTypes::FindContainer(std::size_t index) const
{
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return nullptr;
    return dynamic_cast<ZoomableComponent*>(
        mCompanions.Find(*item, GetName() + " subtypes filter zoomable " + item->GetFullText()));
}

SmartFilledComponent* SmartFilledTypes::FindSubtypesGrid(std::size_t index) const
{
    ZoomableComponent* container = FindContainer(index);
    return container != nullptr ? dynamic_cast<SmartFilledComponent*>(container->GetAttachedComponent()) : nullptr;
}

FilterSubtypesController* SmartFilledTypes::SubtypesModel() const
{
    if (mController == nullptr || CoreOf(mController->GetBrowserController()) == nullptr)
        return nullptr;
    return &CoreOf(mController->GetBrowserController())->Filters().GetSubtypesFilter();
}

std::unique_ptr<SmartFilledComponent> SmartFilledTypes::MakeSubtypesGrid(const std::string& type)
{
    auto grid = std::make_unique<SmartFilledComponent>(GetName() + " subtypes filter " + type, mSubtypesData);
    grid->setLookAndFeel(&getLookAndFeel());
    TextDrawable& text = grid->GetDrawable().GetTextPart();
    text.SetColour(GetGridTextColour());
    text.SetStoredFont(ADrawable::GetTextPart().GetFont());
    text.SetFontSize(mSubtypesFontSize);
    text.SetJustification(36);
    grid->GetDrawable().SetRoundedCorners(ADrawable::kAllSides);
    grid->GetDrawable().GetBorder().SetThickness(
        std::max(ADrawable::GetBorder().GetThickness() > 0.0f ? 0.1f : 0.0f, ADrawable::GetBorder().GetThickness()));
    grid->setBounds(0, 0, 200, 100);
    grid->MarkInitialised(200);
    grid->SetTabResult(false);
    grid->SetHelpSuffix(kSubtypeHelp);
    grid->SetFocusResultListOnClick(true);
    return grid;
}

std::unique_ptr<ZoomableComponent>
SmartFilledTypes::MakeContainer(const EditableButton& item, const juce::Component& title, const std::string& type)
{
    std::unique_ptr<SmartFilledComponent> grid = MakeSubtypesGrid(type);
    // A vertical scroller without zooming; the grid's items take the keys.
    auto container = std::make_unique<ZoomableComponent>(GetName() + " subtypes filter zoomable " + type,
                                                         grid->GetName(), false, false, true, false);
    container->GetViewport().setScrollBarsShown(true, false);
    container->setBounds(title.getX(), item.getY() + item.getHeight() / 2, item.getWidth() - 65,
                         static_cast<int>(GetRenderScale() * mData.mItemHeight) - 2 * title.getHeight());
    grid->UpdateAfterChildrenLoading();
    grid->SetEnclosingZoomable(container.get());
    container->addChildComponent(*grid);
    container->AddChildEntry(grid.get());
    container->AdoptChild(std::move(grid));
    container->UpdateAfterChildrenLoading();
    return container;
}

void SmartFilledTypes::SetupItem(EditableButton& item, const std::string& type, bool /*selected*/, bool available)
{
    juce::Component* title = FindTitle(item);
    if (title == nullptr)
        return;
    const std::size_t index = static_cast<std::size_t>(std::max(0, IndexOfItem(&item)));
    ZoomableComponent* container = FindContainer(index);
    if (container == nullptr)
    {
        auto made = MakeContainer(item, *title, type);
        container = made.get();
        mCompanions.Add(item, std::move(made));
        container->setVisible(true);
    }
    auto* grid = dynamic_cast<SmartFilledComponent*>(container->GetAttachedComponent());
    if (grid == nullptr)
        return;
    if (FilterSubtypesController* subtypes = SubtypesModel())
    {
        grid->AttachModel(subtypes);
        auto& table = subtypes->mTypeViews;
        const auto former =
            std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.first == type; });
        if (former != table.end())
        {
            // A grid that another one replaces leaves the screen; a grid set up
            // again keeps its place in its container.
            if (auto* old = dynamic_cast<juce::Component*>(former->second);
                old != nullptr && old != grid && old->getParentComponent() != nullptr)
                old->getParentComponent()->removeChildComponent(old);
            table.erase(former);
        }
        table.emplace_back(type, grid);
        grid->SetItems(subtypes->GetSubtypesOf(type), false, true);
    }
    grid->setVisible(available);
    container->setVisible(available && item.isVisible());
}

void SmartFilledTypes::LayoutItem(std::size_t index)
{
    SmartFilledComponent::LayoutItem(index);
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    juce::Component* title = FindTitle(*item);
    ZoomableComponent* container = FindContainer(index);
    if (title == nullptr || container == nullptr)
        return;
    auto* grid = dynamic_cast<SmartFilledComponent*>(container->GetAttachedComponent());
    if (grid == nullptr)
    {
        container->setBounds(title->getX(), item->getY() + item->getHeight() / 2, item->getWidth() - 80,
                             item->getHeight() * 4);
        return;
    }
    container->setBounds(title->getX(), item->getY() + item->getHeight() / 2,
                         static_cast<int>(static_cast<float>(mSubtypesWidth) * mScale),
                         static_cast<int>(GetRenderScale() * mData.mItemHeight) - 2 * title->getHeight());
    grid->setBounds(0, 0, container->getWidth() - 15, container->getHeight());
    grid->LayoutChildren();
    grid->GetDrawable().GetBorder().SetThickness(2.0f * GetRenderScale());
    grid->GetDrawable().SetCornerRadius(10.0f * GetRenderScale());
    // The container's table takes the grid at the height its rows gave it,
    // so that the container's own layout keeps that height.
    container->ForgetChildEntry(grid);
    container->AddChildEntry(grid);
    container->LayoutChildren();
}

void SmartFilledTypes::SetFocusedItem(std::int32_t index, float scale)
{
    const bool hadMark = mHasKeyboardHover;
    const std::size_t former = mKeyboardHoverIndex;
    SmartFilledComponent::SetFocusedItem(index, scale);
    if (index >= 0 && static_cast<std::size_t>(index) < mItems.size())
    {
        if (auto* title = dynamic_cast<Button*>(FindTitle(*mItems[static_cast<std::size_t>(index)])))
        {
            title->SetHighlighted(true);
            title->repaint();
            if (SmartFilledComponent* grid = FindSubtypesGrid(static_cast<std::size_t>(index)))
                grid->ClearFocusedItem();
        }
    }
    if (hadMark && former != static_cast<std::size_t>(index) && former < mItems.size())
    {
        if (auto* title = dynamic_cast<Button*>(FindTitle(*mItems[former])))
        {
            title->SetHighlighted(false);
            title->repaint();
        }
        if (SmartFilledComponent* grid = FindSubtypesGrid(former))
            grid->ClearFocusedItem();
    }
}

bool SmartFilledTypes::keyPressed(const juce::KeyPress& key)
{
    bool handled = false;
    DeclarativeUI::RunGuarded("SmartFilledTypes key", [&] {
        const int code = key.getKeyCode();
        const juce::ModifierKeys mods = key.getModifiers();
        if (code == juce::KeyPress::tabKey)
        {
            const std::int32_t candidate = mCurrentType + (mods.isShiftDown() ? -1 : 1);
            if (candidate >= 0 && static_cast<std::size_t>(candidate) < mShownCount &&
                static_cast<std::size_t>(candidate) < mItems.size() &&
                mItems[static_cast<std::size_t>(candidate)].get() == juce::Component::getCurrentlyFocusedComponent())
                mCurrentType = candidate;
            if (static_cast<std::size_t>(mCurrentType) < mItems.size())
                mItems[static_cast<std::size_t>(mCurrentType)]->grabKeyboardFocus();
            handled = true;
            return;
        }
        const bool backwards = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
        const bool forwards = code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey;
        if (!backwards && !forwards)
        {
            handled = SmartFilledComponent::keyPressed(key);
            return;
        }
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        {
            handled = SmartFilledComponent::keyPressed(key);
            return;
        }
        handled = true;
        FilterSubtypesController* subtypes = SubtypesModel();
        if (subtypes == nullptr || mCurrentType < 0 ||
            static_cast<std::size_t>(mCurrentType) >= subtypes->mTypeViews.size())
            return;
        if (auto* grid = dynamic_cast<SimpleFilledComponent*>(
                subtypes->mTypeViews[static_cast<std::size_t>(mCurrentType)].second))
            grid->FocusFirstOrLastItem(forwards);
    });
    return handled;
}

void SmartFilledTypes::OnItemFocusGained(juce::Component* component)
{
    const std::int32_t index = IndexOfItem(component);
    if (index >= 0 && static_cast<std::size_t>(index) < mShownCount)
        mCurrentType = index;
    SmartFilledComponent::OnItemFocusGained(component);
}
} // namespace Quilvane::JuceQuilvaneLib
