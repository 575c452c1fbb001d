#include "chromaly_shared/gui/wtbrowser/WTBrowserLists.h"

#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "SampleBrowser/SampleLibrary.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/ZoomableComponent.h"

#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace fs = std::filesystem;

namespace
{
juce::Colour ColourOr(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style, const char* name,
                      DeclarativeUI::SShared& shared, juce::Colour fallback)
{
    const rapidxml::xml_attribute<>* attribute = XMLUtils::FindAttributeWithFallback(name, element, style);
    return attribute != nullptr ? AColour::GetColourFromAttribute(attribute, shared) : fallback;
}
} // namespace

// ---------------------------------------------------------------------------
// Rows

WTBrowserItem::WTBrowserItem(WTBrowserList& list, const std::string& name, bool readOnly, bool withLogo, bool isDefault)
    : SmartComponent(name), mList(list), mItemName(name), mReadOnly(readOnly), mLogo(withLogo && readOnly),
      mIsDefault(isDefault)
{
}

std::string WTBrowserItem::GetShownText() const
{
    if (mList.GetStyle().mShowFullName)
        return mItemName;
    return fs::u8path(mItemName).stem().u8string();
}

void WTBrowserItem::SetSelected(bool selected)
{
    if (selected == mSelected)
        return;
    mSelected = selected;
    repaint();
}

juce::Rectangle<int> WTBrowserItem::GetRemoveArea() const
{
    if (mReadOnly)
        return {};
    return {getWidth() - getHeight(), 0, getHeight(), getHeight()};
}

void WTBrowserItem::paint(juce::Graphics& g)
{
    const WTBrowserItemStyle& style = mList.GetStyle();
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    juce::Colour background = mSelected ? style.mBackgroundSelected : style.mBackground;
    if (mHovered && !mSelected && style.mHover.getARGB() != 0x00FFFFFFu)
        background = style.mHover;
    g.setColour(background);
    g.fillRoundedRectangle(area, style.mCornerSize);
    if (mSelected && style.mBorderSelected.getAlpha() != 0)
    {
        g.setColour(style.mBorderSelected);
        g.drawRoundedRectangle(area.reduced(0.5f), style.mCornerSize, 1.0f);
    }
    const juce::Colour text = mSelected ? style.mTextSelected : style.mText;
    g.setColour(text);
    g.setFont(juce::Font(style.mFontSize));
    float left = style.mTextX;
    if (mLogo)
    {
        // The factory mark: a small filled diamond.
        const float h = area.getHeight();
        juce::Path mark;
        mark.addStar({h * 0.5f, h * 0.5f}, 4, h * 0.12f, h * 0.25f, 0.0f);
        g.fillPath(mark);
        left += float(int(h * 0.9f));
    }
    const juce::Rectangle<int> remove = GetRemoveArea();
    const int textWidth = getWidth() - int(left) - remove.getWidth();
    g.drawText(GetShownText(), int(left), 0, std::max(0, textWidth), getHeight(), juce::Justification::centredLeft,
               true);
    if (!remove.isEmpty())
    {
        // Faint unless the pointer is over the row.
        g.setColour(text.withAlpha(mHovered ? 1.0f : 0.1f));
        const juce::Rectangle<float> cross = remove.toFloat().reduced(float(remove.getHeight()) * 0.32f);
        g.drawLine({cross.getTopLeft(), cross.getBottomRight()}, 1.5f);
        g.drawLine({cross.getBottomLeft(), cross.getTopRight()}, 1.5f);
    }
}

void WTBrowserItem::mouseEnter(const juce::MouseEvent&)
{
    mHovered = true;
    repaint();
}

void WTBrowserItem::mouseExit(const juce::MouseEvent&)
{
    mHovered = false;
    repaint();
}

void WTBrowserItem::mouseUp(const juce::MouseEvent& event)
{
    // However long the press was held: a row is chosen by a slow click too.
    if (!DeclarativeUI::IsClickRelease(event) || !getLocalBounds().contains(event.getPosition()))
        return;
    if (GetRemoveArea().contains(event.getPosition()))
        mList.OnItemRemoved(*this);
    else
        mList.OnItemClicked(*this);
}

void WTBrowserItem::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!GetRemoveArea().contains(event.getPosition()))
        mList.OnItemDoubleClicked(*this);
}

// ---------------------------------------------------------------------------
// The list base

WTBrowserList::WTBrowserList(const std::string& name) : SmartComponent(name)
{
}

WTBrowserList::~WTBrowserList()
{
    for (const auto& item : mItems)
        removeChildComponent(item.get());
}

void WTBrowserList::ReadStyle(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    mStyle.mText = ColourOr(element, style, "text-color", shared, mStyle.mText);
    mStyle.mBackground = ColourOr(element, style, "bg-color", shared, mStyle.mBackground);
    mStyle.mHover = ColourOr(element, style, "hover-color", shared, mStyle.mHover);
    mStyle.mTextSelected = ColourOr(element, style, "text-color-selected", shared, juce::Colour(0xFFFFFFFFu));
    mStyle.mBorderSelected = ColourOr(element, style, "border-color-selected", shared, juce::Colour(0x00FFFFFFu));
    mStyle.mBackgroundSelected = ColourOr(element, style, "bg-color-selected", shared, juce::Colour(0x00FFFFFFu));
    mStyle.mFontSize = float(XMLUtils::GetDoubleAttributeMax("text-fontsize", element, style, shared, 12.0, 200.0));
    mFileType = XMLUtils::GetExpandedAttribute(element, "file-type", shared, "wavetable", nullptr);
}

WTBrowserItem& WTBrowserList::AddItem(const std::string& name, bool readOnly, bool withLogo, bool isDefault, bool atEnd,
                                      std::size_t position)
{
    auto item = std::make_unique<WTBrowserItem>(*this, name, readOnly, withLogo, isDefault);
    WTBrowserItem& added = *item;
    addAndMakeVisible(added);
    if (atEnd)
        mItems.push_back(std::move(item));
    else
        mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(std::min(position, mItems.size())), std::move(item));
    return added;
}

void WTBrowserList::SetFolder(const std::string& path, bool force, bool readOnly, bool withDefaultItem)
{
    std::error_code error;
    if (!fs::exists(fs::u8path(path), error))
        return;
    if (path == mFolder && !force)
        return;
    mFolder = path;
    for (const auto& item : mItems)
        removeChildComponent(item.get());
    mItems.clear();
    mSelectedIndex = -1;
    FillItems(readOnly, withDefaultItem);
    const int height = LayoutItems();
    setSize(getWidth(), height);
}

void WTBrowserList::SelectItemByName(const std::string& name, bool defaultItem)
{
    mSelectedName.clear();
    mSelectedIndex = -1;
    for (std::size_t i = 0; i < mItems.size(); ++i)
    {
        // The default entry may bear the name of the file it stands for.
        const bool selected =
            !name.empty() && mItems[i]->GetItemName() == name && mItems[i]->IsDefaultItem() == defaultItem;
        if (selected && mSelectedIndex < 0)
        {
            mSelectedName = name;
            mSelectedIndex = static_cast<std::int64_t>(i);
        }
        mItems[i]->SetSelected(selected && mSelectedIndex == static_cast<std::int64_t>(i));
    }
}

void WTBrowserList::OnItemClicked(WTBrowserItem& item)
{
    if (item.GetItemName() != mSelectedName || mSelectedIndex < 0)
        OnItemSelected(item);
}

void WTBrowserList::OnItemRemoved(WTBrowserItem& item)
{
    // Nothing is deleted without the question answered.
    if (mMessagePopup == nullptr || item.IsReadOnly())
        return;
    const std::string name = item.GetItemName();
    mMessagePopup->Reset(IMessagePopup::kWarning);
    mMessagePopup->SetMessage(GetDeleteConfirmation(name));
    mMessagePopup->SetButton(
        0, "Ok",
        [this, name] {
            DeleteItem(name);
            return true;
        },
        true);
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->Show();
}

void WTBrowserList::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    if (mMessagePopup != nullptr)
        return;
    const auto found = shared.mComponents.find("MessagePopup");
    mMessagePopup = found != shared.mComponents.end() ? dynamic_cast<IMessagePopup*>(found->second) : nullptr;
}

void WTBrowserList::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void WTBrowserList::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int height = LayoutItems();
    // The container lays its content out at the size it was declared with:
    // the list keeps the height of its rows, which the container scrolls.
    if (mScrollContainer != nullptr && height != getHeight())
        setSize(getWidth(), height);
}

void WTBrowserList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // The container shows the list once it has taken it into its viewport.
    auto* container = findParentComponentOfClass<ZoomableComponent>();
    if (container == nullptr)
        mScrollContainer = nullptr;
    else if (container->GetAttachedComponent() == this)
        mScrollContainer = container;
}

void WTBrowserList::RevealItem(std::int64_t index)
{
    if (mScrollContainer == nullptr || mItems.empty())
        return;
    const int row = std::max(1, mItems.front()->getHeight());
    const bool inside = index >= 0 && index < static_cast<std::int64_t>(mItems.size());
    const int y = inside ? mItems[static_cast<std::size_t>(index)]->getY() : 0;
    juce::Viewport& viewport = mScrollContainer->GetViewport();
    const juce::Point<int> point = viewport.getLocalPoint(this, juce::Point<int>(0, y));
    viewport.autoScroll(point.x, point.y, 3 * row, 0x7FFFFFFF);
}

void WTBrowserList::PaintBackground(juce::Graphics&)
{
}

// ---------------------------------------------------------------------------
// Wavetable list

std::unique_ptr<DeclarativeUI::SmartComponent>
WavetableList::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<WavetableList>(name);
    list->ReadStyle(element, shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    list->SetWildcard(XMLUtils::GetExpandedAttribute(element, "wildcard", shared, ".wav;.aif;.aiff", style));
    return list;
}

WavetableList::WavetableList(const std::string& name) : WTBrowserList(name)
{
}

void WavetableList::SetWildcard(const std::string& wildcard)
{
    std::string text;
    for (const char c : wildcard)
        if (c != '*')
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    mExtensions.clear();
    stlutils::Split(text, mExtensions, ";", true);
}

void WavetableList::FillItems(bool readOnly, bool withDefaultItem)
{
    std::vector<std::string> names;
    for (const std::string& path : SampleLibrary::ListSamples(mFolder, mExtensions))
        names.push_back(fs::u8path(path).filename().u8string());
    SampleLibrary::SortByteWise(names);
    if (withDefaultItem)
        AddItem(mDefaultItemName, true, false, true);
    for (const std::string& name : names)
        AddItem(name, readOnly, false, false);
}

int WavetableList::LayoutItems()
{
    const int width = getWidth();
    const int rowHeight = std::max(14, int(0.076 * width));
    const int rowWidth = int(0.969 * width);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        mItems[i]->setBounds(0, int(i) * rowHeight, rowWidth, rowHeight);
    return rowHeight * int(mItems.size() + 1);
}

void WavetableList::OnItemSelected(WTBrowserItem& item)
{
    if (mOwner != nullptr)
        mOwner->OnWavetableSelected(item.GetItemName(), item.IsDefaultItem());
}

void WavetableList::OnItemDoubleClicked(WTBrowserItem& item)
{
    if (mOwner != nullptr)
        mOwner->OnCloseRequested(item.GetItemName());
}

void WavetableList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->OnWavetableDeleteRequested(name);
}

std::string WavetableList::GetDeleteConfirmation(const std::string& name) const
{
    return "Are you sure you want to delete " + mFileType + " " + name + " ? This will affect all presets using this " +
           mFileType + ".";
}

// ---------------------------------------------------------------------------
// Bank list

std::unique_ptr<DeclarativeUI::SmartComponent>
WavetableBankList::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<WavetableBankList>(name);
    list->ReadStyle(element, shared);
    list->mStyle.mShowFullName = true;
    std::vector<std::string> ignored;
    stlutils::Split(XMLUtils::GetExpandedAttribute(element, "ignore-banks", shared, "", nullptr), ignored, ",", false);
    list->SetIgnoredBanks(std::move(ignored));
    return list;
}

WavetableBankList::WavetableBankList(const std::string& name) : WTBrowserList(name)
{
    mStyle.mShowFullName = true;
}

void WavetableBankList::FillItems(bool, bool)
{
    const fs::path root = fs::u8path(mFolder);
    const fs::path factory = mBankSubfolder.empty() ? root / "Factory" : root / "Factory" / fs::u8path(mBankSubfolder);
    const fs::path user = mBankSubfolder.empty() ? root / "User" : root / "User" / fs::u8path(mBankSubfolder);
    std::error_code error;
    // The user group and its default bank always exist.
    if (!mDefaultUserBank.empty())
        fs::create_directories(user / fs::u8path(mDefaultUserBank), error);
    std::size_t factoryCount = 0;
    if (fs::is_directory(factory, error))
        for (const std::string& name : SampleLibrary::ListBankFolders(factory.u8string(), mIgnoredBanks))
        {
            AddItem(name, true, true, false);
            ++factoryCount;
        }
    for (const std::string& name : SampleLibrary::ListBankFolders(user.u8string(), mIgnoredBanks))
    {
        const bool isDefault = name == mDefaultUserBank;
        AddItem(name, isDefault, false, false, !isDefault, factoryCount);
    }
}

int WavetableBankList::LayoutItems()
{
    const int width = getWidth();
    const int rowHeight = std::max(16, int(0.17 * width));
    const int step = rowHeight + int(rowHeight * 0.2);
    const int rowWidth = int(0.916 * width);
    for (std::size_t i = 0; i < mItems.size(); ++i)
        mItems[i]->setBounds(0, int(i) * step, rowWidth, rowHeight);
    return step * int(mItems.size() + 1);
}

void WavetableBankList::OnItemSelected(WTBrowserItem& item)
{
    if (mOwner != nullptr)
        mOwner->OnBankSelected(item.GetItemName(), item.IsReadOnly() && item.GetItemName() != mDefaultUserBank);
}

void WavetableBankList::DeleteItem(const std::string& name)
{
    if (mOwner != nullptr)
        mOwner->OnBankDeleteRequested(name);
}

std::string WavetableBankList::GetDeleteConfirmation(const std::string& name) const
{
    return "Are you sure you want to delete bank " + name + " ? All presets using " + mFileType +
           "s coming from this bank will be affected.";
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
