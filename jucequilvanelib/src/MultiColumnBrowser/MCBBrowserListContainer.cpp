#include "MultiColumnBrowser/MCBBrowserListContainer.h"

#include "CException.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/Flex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Value = DeclarativeUI::AttributeValue;

constexpr int kMaxColumns = std::numeric_limits<int>::max();

int ScaledLength(float scale, int length)
{
    return static_cast<int>(std::floor(scale * static_cast<float>(length)));
}

void SetAttribute(DeclarativeUI::SmartComponent& component, const char* name, const Value& value)
{
    component.GetAttributesMap().FindAttribute(name).mSetter(component, value);
}
} // namespace

MCBBrowserListContainer::MCBBrowserListContainer(const std::string& name, DeclarativeUI::SShared& shared)
    : ZoomableComponent(name, name + "_viewport", false, false, false, false), mShared(&shared)
{
    auto flex = std::make_unique<DeclarativeUI::Flex>(name + "_viewport");
    flex->setBounds(0, 0, getWidth(), 100);
    setMouseClickGrabsKeyboardFocus(false);
    DeclarativeUI::Flex* raw = flex.get();
    AdoptChild(std::move(flex));
    AddChildEntry(raw);
}

MCBBrowserListContainer::MCBBrowserListContainer(const rapidxml::xml_node<>* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
    : MCBBrowserListContainer(name, shared)
{
    AttachFlex(false);
    if (element == nullptr)
        return;
    ReadAttributes(element, nullptr, shared);
    mNumberOfColumns = static_cast<std::uint64_t>(
        ::XMLUtils::GetIntAttributeMax("number-of-column", element, nullptr, shared, 1, kMaxColumns));
}

MCBBrowserListContainer::~MCBBrowserListContainer()
{
    mSelectedItemTextSignal.reset();
    mPreSelectedItemTextSignal.reset();
    mItems.clear();
    // The entries and separators go first: they may listen to the models.
    if (mFlex != nullptr)
        mFlex->DiscardChildrenAfter(0, 0);
    mColumnSeparatorModel.reset();
    mRowSeparatorModel.reset();
    mModelItem.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
MCBBrowserListContainer::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                       DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        element != nullptr
            ? DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"))
            : nullptr;
    auto column = std::unique_ptr<MCBBrowserListContainer>(new MCBBrowserListContainer(element, name, shared));
    column->ReadAttributes(element, style, shared);
    return column;
}

void MCBBrowserListContainer::AttachFlex(bool required)
{
    const std::string flexName = getName().toStdString() + "_viewport";
    juce::Component* child = FindChild(flexName, false);
    auto* flex = dynamic_cast<DeclarativeUI::Flex*>(child);
    if (required && child == nullptr)
        QUILVANE_THROW("[SmartComponent] Mandatory child " + flexName + " not found");
    if (required && flex == nullptr)
        throw CException("[SmartComponent] Mandatory child " + flexName +
                             " was found but didn't have the expected type",
                         "GetRequiredChildAs", 432);
    mFlex = flex;
    if (mFlex == nullptr)
        return;
    mFlex->setVisible(true);
    addAndMakeVisible(*mFlex);
}

std::unique_ptr<MCBBrowserListContainer> MCBBrowserListContainer::Clone(const std::string& name)
{
    auto copy = std::unique_ptr<MCBBrowserListContainer>(new MCBBrowserListContainer(name, *mShared));
    copy->AttachFlex(true);
    if (copy->getWidth() <= 0 || copy->getHeight() <= 0)
        copy->setBounds(copy->getX(), copy->getY(), getWidth(), getHeight());
    IMCBBrowserItem::CopyDifferingValues(*this, *copy);
    copy->mXmlBounds = mXmlBounds;
    copy->setBounds(getBounds());
    return copy;
}

int MCBBrowserListContainer::ItemHeight() const
{
    return mModelItem != nullptr ? ScaledLength(GetRenderScale(), mModelItem->getHeight()) : 0;
}

int MCBBrowserListContainer::ItemWidth() const
{
    return mModelItem != nullptr ? ScaledLength(GetRenderScale(), mModelItem->getWidth()) : 0;
}

int MCBBrowserListContainer::RowStep() const
{
    const int separator =
        mRowSeparatorModel != nullptr ? ScaledLength(GetRenderScale(), mRowSeparatorModel->getHeight()) : 0;
    return ItemHeight() + separator;
}

int MCBBrowserListContainer::VisibleRows() const
{
    // A column whose entries have no height shows one row.
    const int step = RowStep();
    return step > 0 ? std::max(1, getHeight() / step) : 1;
}

void MCBBrowserListContainer::ClearEntries()
{
    mItems.clear();
    if (mFlex != nullptr)
        mFlex->DiscardChildrenAfter(0, 0);
    mSelectedIndex = kNoIndex;
    mPreSelectedIndex = kNoIndex;
}

void MCBBrowserListContainer::UpdateAfterChildrenLoading()
{
    ZoomableComponent::UpdateAfterChildrenLoading();
    SetAttribute(*this, "adapt-to-children-height", Value(false));
    SetAttribute(*this, "adapt-to-children-width", Value(false));
    if (mFlex != nullptr)
    {
        SetAttribute(*mFlex, "adapt-to-children-length", Value(true));
        SetAttribute(*mFlex, "direction", Value(static_cast<int>(juce::FlexBox::Direction::column)));
        mFlex->GetDrawable().SetBackgroundColour(juce::Colour(0xFF008000u));
        mFlex->repaint();
    }
    QuilvaneViewport& viewport = GetViewport();
    viewport.setScrollBarsShown(true, false, true, false);
    ClearEntries();
}

void MCBBrowserListContainer::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    if (mNumberOfColumns < 2)
        return;
    if (mBrowser != nullptr)
        mBrowser->SetKeyboardEnabled(false);
    if (mFlex != nullptr)
        SetAttribute(*mFlex, "wrap", Value(static_cast<int>(juce::FlexBox::Wrap::wrap)));
}

void MCBBrowserListContainer::VisibleAreaChanged(const juce::Rectangle<int>& area)
{
    ZoomableComponent::VisibleAreaChanged(area);
    const int step = RowStep();
    if (mModelItem != nullptr && step > 0)
        CreateItemsAround(static_cast<std::uint64_t>(std::max(0, area.getY() / step)));
}

void MCBBrowserListContainer::OnClick(DeclarativeUI::SmartComponent* /*component*/)
{
}

void MCBBrowserListContainer::mouseEnter(const juce::MouseEvent& event)
{
    if (mBrowser != nullptr)
        mBrowser->mouseEnter(event);
    ZoomableComponent::mouseEnter(event);
}

bool MCBBrowserListContainer::keyPressed(const juce::KeyPress& key)
{
    ZoomableComponent::keyPressed(key);
    return mBrowser != nullptr && mBrowser->keyPressed(key);
}

void MCBBrowserListContainer::Show()
{
    setVisible(true);
}

void MCBBrowserListContainer::Hide()
{
    ClearEntries();
    setVisible(false);
}

void MCBBrowserListContainer::SetNumberOfItems(int count)
{
    count = std::max(0, count);
    if (count != 0)
        setVisible(true);
    ClearEntries();
    const float n = static_cast<float>(count);
    float h = static_cast<float>(ItemHeight()) * n;
    float w = static_cast<float>(ItemWidth());
    if (mRowSeparatorModel != nullptr)
        h += (n - 1.0f) * static_cast<float>(ScaledLength(GetRenderScale(), mRowSeparatorModel->getHeight()));
    if (mColumnSeparatorModel != nullptr && mNumberOfColumns >= 2)
        w += static_cast<float>(ScaledLength(GetRenderScale(), mColumnSeparatorModel->getWidth())) *
             static_cast<float>(mNumberOfColumns - 1);
    const float c = static_cast<float>(mNumberOfColumns == 0 ? 1 : mNumberOfColumns);
    const auto length = [](float v) { return v > 0.0f ? static_cast<int>(v) : 0; };
    if (mFlex != nullptr)
        mFlex->setBounds(0, 0, length(w * c), length(h / c));
    mItems.assign(static_cast<std::size_t>(count), nullptr);
    if (mModelItem != nullptr)
        CreateItemsAround(0);
    repaint();
}

void MCBBrowserListContainer::CreateItemsAround(std::uint64_t index)
{
    if (mModelItem == nullptr || mFlex == nullptr)
        return;
    const std::uint64_t perView = static_cast<std::uint64_t>(VisibleRows()) * mNumberOfColumns;
    const std::uint64_t first = index > perView ? index - perView : 0;
    const std::uint64_t end = first + 3 * perView * mNumberOfColumns;
    for (std::uint64_t h = first; h < end && h < mItems.size(); ++h)
    {
        if (mItems[h] != nullptr)
            continue;
        CreateSeparatorBefore(h);
        CreateItem(h);
    }
}

void MCBBrowserListContainer::CreateSeparatorBefore(std::uint64_t h)
{
    if (h < 1)
        return;
    const bool startsRow = mNumberOfColumns < 2 || (h - 1) % mNumberOfColumns == mNumberOfColumns - 1;
    const MCBSeparator* model = startsRow ? mRowSeparatorModel.get() : mColumnSeparatorModel.get();
    if (model == nullptr)
        return;
    auto separator = std::make_unique<MCBSeparator>("tmp", mShared);
    IMCBBrowserItem::CopyDifferingValues(*model, *separator);
    separator->mIsVertical = model->mIsVertical;
    separator->mSeparatorIndex = static_cast<std::size_t>(h - 1);
    const auto perRow = static_cast<std::size_t>(mNumberOfColumns);
    const auto itemH = static_cast<float>(ItemHeight());
    const auto itemW = static_cast<float>(ItemWidth());
    separator->CopyLookFromModel(*model, static_cast<std::size_t>(h - 1), perRow, itemH, itemW);
    MCBSeparator* raw = separator.get();
    mFlex->AdoptChild(std::move(separator));
    mFlex->AddChildEntry(raw);
    raw->PlaceFromModel(*model, perRow, itemH, itemW);
    mFlex->addAndMakeVisible(raw);
}

void MCBBrowserListContainer::CreateItem(std::uint64_t h)
{
    IMCBBrowser::ItemInfo info;
    if (mBrowser != nullptr)
        info = mBrowser->GetItemInfo(mListIndex, h);
    std::unique_ptr<IMCBBrowserItem> item = mModelItem->Clone(info.mText);
    IMCBBrowserItem::Spacing spacing;
    if (mRowSeparatorModel != nullptr)
        spacing = {ScaledLength(GetRenderScale(), mRowSeparatorModel->getWidth()),
                   ScaledLength(GetRenderScale(), mRowSeparatorModel->getHeight())};
    item->SetListContainer(this);
    item->SetRowIndex(h);
    item->SetProtected(info.mProtected);
    item->SetUpFromModel(*mModelItem, h, spacing);
    item->SetItemText(info.mText);
    item->CreateIcons(*mModelItem, info.mIsLeaf, info.mDeletable);
    IMCBBrowserItem* raw = item.get();
    mItems[h] = raw;
    mFlex->addAndMakeVisible(raw);
    mFlex->AdoptChild(std::move(item));
    mFlex->AddChildEntry(raw);
    raw->PlaceFromModel(*mModelItem, spacing);
    if (mBrowser != nullptr)
    {
        const IMCBBrowser::IconTexts& icons = mBrowser->GetIconTexts();
        raw->ApplyIconTexts(info.mIsLeaf ? icons.mLeaf : icons.mNode,
                            info.mIsLeaf ? icons.mLeafActive : icons.mNodeActive);
    }
}

std::vector<MCBSeparator*> MCBBrowserListContainer::GetSeparators() const
{
    std::vector<MCBSeparator*> separators;
    if (mFlex != nullptr)
        for (const ChildEntry& entry : mFlex->GetChildEntries())
            if (auto* separator = dynamic_cast<MCBSeparator*>(entry.mComponent))
                separators.push_back(separator);
    return separators;
}

void MCBBrowserListContainer::SelectItem(std::uint64_t index, bool alsoPreSelect)
{
    if (Inside(mSelectedIndex) && mItems[mSelectedIndex] != nullptr && mModelItem != nullptr)
    {
        mItems[mSelectedIndex]->SetSelected(false);
        mItems[mSelectedIndex]->ApplyState(*mModelItem, IMCBBrowserItem::Normal);
    }
    if (alsoPreSelect)
    {
        if (Inside(mPreSelectedIndex) && mItems[mPreSelectedIndex] != nullptr && mModelItem != nullptr)
            mItems[mPreSelectedIndex]->ApplyState(*mModelItem, IMCBBrowserItem::Normal);
        mPreSelectedIndex = index;
    }
    mSelectedIndex = index;
    if (!Inside(index) || mModelItem == nullptr)
        return;
    if (mItems[index] == nullptr)
        CreateItemsAround(index);
    IMCBBrowserItem* item = mItems[index];
    if (item == nullptr)
        return;
    item->SetSelected(true);
    item->ApplyState(*mModelItem,
                     mPreSelectedIndex == mSelectedIndex ? IMCBBrowserItem::Active : IMCBBrowserItem::Selected);
    if (mSelectedItemTextSignal != nullptr)
        (*mSelectedItemTextSignal)(item->GetText());
}

void MCBBrowserListContainer::PreSelectItem(std::uint64_t index)
{
    if (mModelItem == nullptr)
    {
        mPreSelectedIndex = index;
        return;
    }
    if (Inside(mPreSelectedIndex) && mItems[mPreSelectedIndex] != nullptr)
        mItems[mPreSelectedIndex]->ApplyState(*mModelItem, IMCBBrowserItem::Normal);
    mPreSelectedIndex = index;
    if (Inside(index))
    {
        if (mItems[index] == nullptr)
            CreateItemsAround(index);
        if (IMCBBrowserItem* item = mItems[index])
        {
            item->ApplyState(*mModelItem,
                             index == mSelectedIndex ? IMCBBrowserItem::Active : IMCBBrowserItem::PreSelected);
            if (mPreSelectedItemTextSignal != nullptr)
                (*mPreSelectedItemTextSignal)(item->GetText());
        }
    }
    if (Inside(mSelectedIndex) && mItems[mSelectedIndex] != nullptr)
        mItems[mSelectedIndex]->ApplyState(
            *mModelItem, mSelectedIndex == mPreSelectedIndex ? IMCBBrowserItem::Active : IMCBBrowserItem::Selected);
}

void MCBBrowserListContainer::RevealPreSelected(bool centre, bool upward)
{
    if (!Inside(mPreSelectedIndex) || mItems[mPreSelectedIndex] == nullptr || mFlex == nullptr)
        return;
    const int rows = VisibleRows();
    const int margin = centre ? rows / 2 + 1 : (upward ? -(rows / 4) : rows / 4 + 1);
    const int y = margin * RowStep() + mItems[mPreSelectedIndex]->getY();
    ScrollToMakeVisible(0, y, 0, mFlex->getHeight());
    repaint();
}

void MCBBrowserListContainer::ScrollToMakeVisible(int x, int y, int border, int maximumStep)
{
    QuilvaneViewport& viewport = GetViewport();
    const juce::Point<int> view = viewport.getViewPosition();
    if (mModelItem != nullptr)
    {
        const int unscaledStep =
            mModelItem->getHeight() + (mRowSeparatorModel != nullptr ? mRowSeparatorModel->getHeight() : 0);
        if (unscaledStep > 0)
        {
            const float k = static_cast<float>(view.getY() / unscaledStep);
            CreateItemsAround(static_cast<std::uint64_t>(std::max(0.0f, k / static_cast<float>(mNumberOfColumns))));
        }
    }
    const juce::Rectangle<int> visible =
        juce::Rectangle<int>(0, 0, viewport.getViewWidth(), viewport.getViewHeight()).reduced(border);
    const juce::Point<int> p(x - view.getX(), y - view.getY());
    int dx = 0;
    int dy = 0;
    if (p.x < visible.getX())
        dx = p.x - visible.getX();
    else if (p.x >= visible.getRight())
        dx = p.x - visible.getRight() + 1;
    if (p.y < visible.getY())
        dy = p.y - visible.getY();
    else if (p.y >= visible.getBottom())
        dy = p.y - visible.getBottom() + 1;
    dx = std::clamp(dx, -maximumStep, maximumStep);
    dy = std::clamp(dy, -maximumStep, maximumStep);
    if (dx != 0 || dy != 0)
        viewport.setViewPosition(view.getX() + dx, view.getY() + dy);
}

juce::Colour MCBBrowserListContainer::ParseHexColour(const std::string& text)
{
    try
    {
        return juce::Colour(static_cast<juce::uint32>(std::stoul(text, nullptr, 16) & 0xFFFFFFFFul));
    }
    catch (const std::logic_error&)
    {
        return juce::Colour(0x00FFFFFFu);
    }
}

void MCBBrowserListContainer::SetItemsBGActiveColor(const std::string& text)
{
    const juce::Colour colour = ParseHexColour(text);
    if (mModelItem != nullptr)
        mModelItem->SetActiveColour("bg-active-color", colour);
    for (IMCBBrowserItem* item : mItems)
        if (item != nullptr)
        {
            item->SetActiveColour("bg-active-color", colour);
            item->repaint();
        }
}

bool MCBBrowserListContainer::RegisterSignalImpl(const std::string& name)
{
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>>* signal =
        name == "SelectedItemText" ? &mSelectedItemTextSignal
                                   : (name == "PreSelectedItemText" ? &mPreSelectedItemTextSignal : nullptr);
    if (signal == nullptr)
        return ZoomableComponent::RegisterSignalImpl(name);
    *signal = std::make_unique<DeclarativeUI::SignalOf<void(const std::string&)>>();
    RegisterSignal(name, DeclarativeUI::e_void_string, signal->get());
    return true;
}

bool MCBBrowserListContainer::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetItemsBGActiveColor")
        return ZoomableComponent::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>(
                     [this](const std::string& text) { SetItemsBGActiveColor(text); }));
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
