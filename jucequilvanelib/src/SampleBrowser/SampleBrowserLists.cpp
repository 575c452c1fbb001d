#include "SampleBrowser/SampleBrowserLists.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "SampleBrowser/SampleLibrary.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/ZoomableComponent.h"

#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
namespace sbfs = std::filesystem;

std::string RowFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RowStem(const std::string& path)
{
    const std::string name = RowFileName(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

constexpr const char* kRowIconFont = "Quilvane.ttf";
constexpr const char* kRemoveRowGlyph = "\xEE\xA8\x8A";   // U+EA0A
constexpr const char* kFactoryBankGlyph = "\xEE\xA4\x80"; // U+E900
constexpr const char* kUserBankGlyph = "\xEE\xAA\x82";    // U+EA82
/** Where a row's text starts when it shows no icon. */
constexpr int kRowTextInset = 6;

const Node* ListStyleOf(const Node* element, DeclarativeUI::SShared& shared)
{
    return DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
}
} // namespace

// ---------------------------------------------------------------- row style

void SampleBrowserRowStyle::Read(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* style = ListStyleOf(element, shared);
    mHeight = XMLUtils::GetIntAttributeMax("item-height", element, style, shared, mHeight, 1000);
    if (mHeight <= 0)
        mHeight = 30;
    // Each value under its own name first, then under the older one.
    const auto has = [element, style](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr;
    };
    const double paddingY = XMLUtils::GetDoubleAttributeMax("item-padding-y", element, style, shared, -1.0, 1000.0);
    if (paddingY >= 0.0)
        mGap = static_cast<int>(paddingY);
    else
        mGap = XMLUtils::GetIntAttributeMax("item-gap", element, style, shared, mGap, 1000);
    mPaddingX =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("item-padding-x", element, style, shared, mPaddingX, 1.0e6));
    mFontSize = static_cast<float>(XMLUtils::GetDoubleAttributeMax(has("fontsize") ? "fontsize" : "text-fontsize",
                                                                   element, style, shared, mFontSize, 200.0));
    mIndent = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("folder-item-offsetx", element, nullptr, shared, mIndent, 1.0e6));
    const std::pair<const char*, juce::Colour*> colours[] = {
        {"text-color", &mText},
        {"text-color-selected", &mTextMarked},
        {"border-color-selected", &mBorderMarked},
        {"bg-color", &mBackground},
        {has("bg-color-selected") ? "bg-color-selected" : "item-selected-color", &mMarked},
        {"item-cued-color", &mCued},
        {has("hover-color") ? "hover-color" : "item-hover-color", &mHover}};
    for (const auto& [attribute, colour] : colours)
        if (const auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            *colour = *found;
    mDisplayIcons = XMLUtils::GetBoolAttribute("display-icon", element, style, shared, mDisplayIcons);
    mSampleGlyph = XMLUtils::GetExpandedAttribute(element, "sample-icon", shared, mSampleGlyph, style);
    mFolderGlyph = XMLUtils::GetExpandedAttribute(element, "folder-icon", shared, mFolderGlyph, style);
    // The list's own border: its thickness, when it is switched on, draws the lines between the rows.
    const double thickness = XMLUtils::GetDoubleAttributeMax("border-thickness", element, style, shared, 0.0, 1000.0);
    mBorderThickness = XMLUtils::GetBoolAttribute("border", element, style, shared, false) && thickness > 0.0
                           ? std::max(0.1f, static_cast<float>(thickness))
                           : 0.0f;
}

// ---------------------------------------------------------------- row parts

SampleRowGlyph::SampleRowGlyph(const std::string& name, std::string glyph, float sizeRatio)
    : SmartComponent(name), mGlyph(std::move(glyph)), mSizeRatio(sizeRatio)
{
    setInterceptsMouseClicks(false, false);
}

void SampleRowGlyph::SetGlyph(const std::string& glyph)
{
    if (glyph == mGlyph)
        return;
    mGlyph = glyph;
    repaint();
}

void SampleRowGlyph::SetGlyphColour(juce::Colour colour)
{
    if (colour == mColour)
        return;
    mColour = colour;
    repaint();
}

void SampleRowGlyph::paint(juce::Graphics& g)
{
    if (mGlyph.empty() || GetGlyphSize() <= 0.0f)
        return;
    g.setColour(mColour);
    g.setFont(AFont::GetInstance()->LoadTypeface(kRowIconFont).withHeight(GetGlyphSize()));
    g.drawText(juce::String::fromUTF8(mGlyph.c_str()), getLocalBounds(), juce::Justification::centred, false);
}

// ---------------------------------------------------------------- rows

SampleBrowserItem::SampleBrowserItem(SampleBrowserList& list, std::string path, std::string text, bool folder,
                                     bool factory, int depth)
    : SmartComponent(text), mList(list), mPath(std::move(path)), mText(std::move(text)), mFolder(folder),
      mFactoryRow(factory), mDepth(depth)
{
}

void SampleBrowserItem::SetStates(bool loaded, bool cued)
{
    if (loaded == mLoadedRow && cued == mCuedRow)
        return;
    mLoadedRow = loaded;
    mCuedRow = cued;
    UpdateParts();
    repaint();
}

void SampleBrowserItem::SetDefaultRow(bool on)
{
    mDefaultRow = on;
    UpdateParts();
}

juce::Rectangle<int> SampleBrowserItem::GetRemoveButtonBounds() const
{
    if (!mList.IsRemovable(*this))
        return {};
    const int h = getHeight();
    return {getWidth() - h, 0, h, h};
}

void SampleBrowserItem::SetRemoveAlpha(juce::uint8 alpha)
{
    if (alpha == mRemoveAlpha)
        return;
    mRemoveAlpha = alpha;
    UpdateParts();
}

void SampleBrowserItem::UpdateParts()
{
    const SampleBrowserRowStyle& style = mList.GetRowStyle();
    // The first generation shows no explorer icons and a logo on the factory banks only.
    const bool firstGeneration = mList.IsFirstGeneration();
    const bool explorer = !firstGeneration && mList.UsesExplorerIcons();
    const bool logoShown =
        firstGeneration ? mFolder && mFactoryRow && mList.HasBankRows() : style.mDisplayIcons && !explorer;
    const auto keep = [this](std::unique_ptr<SampleRowGlyph>& part, bool wanted, const char* suffix,
                             const std::string& glyph, float ratio) {
        if (!wanted)
        {
            if (part != nullptr)
                removeChildComponent(part.get());
            part.reset();
            return;
        }
        if (part == nullptr)
        {
            part = std::make_unique<SampleRowGlyph>(GetName() + suffix, glyph, ratio);
            addChildComponent(*part);
        }
        else
            part->SetGlyph(glyph);
    };
    std::string logo = style.mFolderGlyph;
    if (!mFolder)
        logo = style.mSampleGlyph;
    else if (mList.HasBankRows())
        logo = mFactoryRow ? kFactoryBankGlyph : kUserBankGlyph;
    keep(mRemove, !explorer && mList.IsRemovable(*this), "_Remove", kRemoveRowGlyph, 0.6f);
    keep(mLogo, logoShown, "_Logo", logo, 0.6f);
    keep(mExplorerIcon, !firstGeneration && style.mDisplayIcons && explorer, "_ExplorerIcon",
         mFolder ? style.mFolderGlyph : style.mSampleGlyph, 0.6f);
    // The explorer's folder marker is an arrow the row draws (closed or
    // open): the place keeps the rows' icons in line.
    keep(mFolderIcon, !firstGeneration && style.mDisplayIcons && explorer, "_FolderIcon", "", 0.4f);
    const int h = getHeight();
    const juce::Colour text = mLoadedRow ? style.mTextMarked : style.mText;
    if (mRemove != nullptr)
    {
        mRemove->setBounds(GetRemoveButtonBounds());
        mRemove->SetGlyphColour(mOverRemove ? text : text.withAlpha(mRemoveAlpha));
        mRemove->setVisible(mHover);
    }
    if (mLogo != nullptr)
    {
        mLogo->setBounds(0, 0, h, h);
        mLogo->SetGlyphColour(text);
        mLogo->setVisible(true);
    }
    if (mExplorerIcon != nullptr)
    {
        mExplorerIcon->setBounds(mFolder ? h / 2 : 0, 0, h, h);
        mExplorerIcon->SetGlyphColour(text);
        mExplorerIcon->setVisible(true);
    }
    if (mFolderIcon != nullptr)
    {
        // The folder marker keeps the rows' own text colour.
        mFolderIcon->setBounds(0, 0, h, h);
        mFolderIcon->SetGlyphColour(style.mText);
        mFolderIcon->setVisible(true);
    }
}

int SampleBrowserItem::GetTextX() const
{
    const float h = static_cast<float>(getHeight());
    // Past the icons: the share of the row's height they take, and never over a glyph.
    float icons = 0.0f;
    if (mLogo != nullptr)
        icons = std::max(mFolder ? 0.9f * h : 0.4f * h, h / 2.0f + mLogo->GetGlyphSize() / 2.0f);
    if (mFolderIcon != nullptr)
    {
        icons = mFolder ? 0.8f * h : 0.4f * h;
        if (mExplorerIcon != nullptr)
            icons = std::max(icons, static_cast<float>(mExplorerIcon->getBounds().getCentreX()) +
                                        mExplorerIcon->GetGlyphSize() / 2.0f);
    }
    return kRowTextInset + static_cast<int>(icons);
}

void SampleBrowserItem::resized()
{
    SmartComponent::resized();
    UpdateParts();
}

void SampleBrowserItem::mouseMove(const juce::MouseEvent& event)
{
    const bool over = GetRemoveButtonBounds().contains(event.getPosition());
    if (over == mOverRemove)
        return;
    mOverRemove = over;
    UpdateParts();
}

void SampleBrowserItem::paint(juce::Graphics& g)
{
    const SampleBrowserRowStyle& style = mList.GetRowStyle();
    const auto area = getLocalBounds();
    if (mLoadedRow)
        g.setColour(style.mMarked);
    else if (mCuedRow)
        g.setColour(style.mCued);
    else
        g.setColour(style.mBackground);
    g.fillRect(area);
    if (mHover)
    {
        g.setColour(style.mHover);
        g.fillRect(area);
    }
    if (mLoadedRow && !style.mBorderMarked.isTransparent())
    {
        g.setColour(style.mBorderMarked);
        g.drawRect(area);
    }
    g.setColour(mLoadedRow ? style.mTextMarked : style.mText);
    g.setFont(juce::Font(style.mFontSize));
    auto text = area.reduced(kRowTextInset, 0);
    // A folder's mark: a triangle that points at its rows when it is open,
    // at its name when it is closed.
    const auto arrow = [this, &g](juce::Rectangle<float> mark) {
        juce::Path triangle;
        if (mExpanded)
            triangle.addTriangle(mark.getX(), mark.getY(), mark.getRight(), mark.getY(), mark.getCentreX(),
                                 mark.getBottom());
        else
            triangle.addTriangle(mark.getX(), mark.getY(), mark.getRight(), mark.getCentreY(), mark.getX(),
                                 mark.getBottom());
        g.fillPath(triangle);
    };
    const bool icons = mLogo != nullptr || mFolderIcon != nullptr;
    if (icons)
    {
        text.setLeft(GetTextX());
        if (mFolderIcon != nullptr && mFolder)
        {
            const float side = std::round(0.3f * static_cast<float>(getHeight()));
            arrow(mFolderIcon->getBounds()
                      .toFloat()
                      .withWidth(static_cast<float>(getHeight()) / 2.0f)
                      .withSizeKeepingCentre(side, side));
        }
    }
    else if (mFolder)
    {
        arrow(text.removeFromLeft(12).toFloat().withSizeKeepingCentre(8.0f, 8.0f));
        text.removeFromLeft(4);
    }
    const auto remove = GetRemoveButtonBounds();
    if (!remove.isEmpty())
        text.setRight(remove.getX() - 4);
    g.drawFittedText(juce::String::fromUTF8(mText.c_str()), text, juce::Justification::centredLeft, 1);
}

void SampleBrowserItem::mouseUp(const juce::MouseEvent& event)
{
    if (!getLocalBounds().contains(event.getPosition()) || event.getNumberOfClicks() > 1)
        return;
    mList.OnRowClicked(*this, GetRemoveButtonBounds().contains(event.getPosition()));
}

void SampleBrowserItem::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    mList.OnRowDoubleClicked(*this);
}

void SampleBrowserItem::mouseEnter(const juce::MouseEvent& /*event*/)
{
    mHover = true;
    UpdateParts();
    repaint();
}

void SampleBrowserItem::mouseExit(const juce::MouseEvent& /*event*/)
{
    mHover = false;
    mOverRemove = false;
    UpdateParts();
    repaint();
}

// ---------------------------------------------------------------- list base

SampleBrowserList::SampleBrowserList(const std::string& name, int generation) : SmartComponent(name), mFlags(generation)
{
    setWantsKeyboardFocus(true);
}

SampleBrowserList::~SampleBrowserList() = default;

void SampleBrowserList::ReadListAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    mShared = &shared;
    mStyle.Read(element, shared);
}

bool SampleBrowserList::RegisterSlotImpl(const std::string& name)
{
    juce::Colour SampleBrowserRowStyle::*const colour =
        name == "SetTextColorSelected"     ? &SampleBrowserRowStyle::mTextMarked
        : name == "SetBorderColorSelected" ? &SampleBrowserRowStyle::mBorderMarked
        : name == "SetBgColorSelected"     ? &SampleBrowserRowStyle::mMarked
                                           : nullptr;
    if (colour == nullptr)
        return SmartComponent::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(const std::string&)>([this, colour, name](const std::string& text) {
                     try
                     {
                         if (mShared == nullptr)
                             throw std::runtime_error("no colour constants");
                         mStyle.*colour = AColour::ParseColour(*mShared, text);
                     }
                     catch (const std::exception& error)
                     {
                         CLog::LogParts("gui", CLog::kError, GetName(), " ", name, ": ", error.what());
                     }
                 }));
    return true;
}

void SampleBrowserList::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    const auto found = shared.mComponents.find("MessagePopup");
    mPopup = found != shared.mComponents.end() ? dynamic_cast<IMessagePopup*>(found->second) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    // The rows lie in a scroll container: the nearest smart component above
    // the list (the viewport's own components do not count) must be one.
    juce::Component* parent = getParentComponent();
    while (parent != nullptr && dynamic_cast<DeclarativeUI::SmartComponent*>(parent) == nullptr)
        parent = parent->getParentComponent();
    if (dynamic_cast<ZoomableComponent*>(parent) == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + GetName() + "\" should be a zoomablecomponent");
}

void SampleBrowserList::ShowFolder(const std::string& folder, bool force, bool factory, bool withDefault)
{
    if (mListed && !force && folder == mFolder && factory == mFactory)
        return;
    const std::string loaded = mLoaded >= 0 && mLoaded < static_cast<int>(mRows.size())
                                   ? mRows[static_cast<std::size_t>(mLoaded)]->GetPath()
                                   : std::string();
    mFolder = folder;
    mFactory = factory;
    mListed = true;
    ClearRows();
    Fill(factory, withDefault);
    mLoaded = -1;
    mCued = -1;
    // The row loaded before keeps its mark when it is still listed.
    for (std::size_t i = 0; i < mRows.size() && !loaded.empty(); ++i)
        if (mRows[i]->GetPath() == loaded)
            mLoaded = static_cast<int>(i);
    UpdateRowStates();
    FitToRows();
}

bool SampleBrowserList::MarkItem(const std::string& name, bool cue)
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const SampleBrowserItem& row = *mRows[i];
        if (row.GetPath() == name || row.GetRowText() == name || RowFileName(row.GetPath()) == name)
        {
            mMarkedName = name;
            SetIndex(static_cast<int>(i), !cue);
            return true;
        }
    }
    mMarkedName.clear();
    SetIndex(-1, !cue);
    return false;
}

void SampleBrowserList::SetIndex(int index, bool loaded)
{
    if (index < -1 || index >= static_cast<int>(mRows.size()))
        index = -1;
    (loaded ? mLoaded : mCued) = index;
    UpdateRowStates();
}

void SampleBrowserList::ClearMark()
{
    mLoaded = -1;
    mCued = -1;
    mMarkedName.clear();
    UpdateRowStates();
}

const SampleBrowserItem* SampleBrowserList::GetRow(std::size_t index) const
{
    return index < mRows.size() ? mRows[index].get() : nullptr;
}

int SampleBrowserList::IndexOf(const SampleBrowserItem* row) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

std::string SampleBrowserList::GetDeleteMessage(const SampleBrowserItem& row) const
{
    return "Do you really want to delete " + row.GetRowText() + "?";
}

bool SampleBrowserList::IsRemovable(const SampleBrowserItem& row) const
{
    return !IsFirstGeneration() && !row.IsFactory() && !row.IsDefaultRow();
}

void SampleBrowserList::OnRowClicked(const SampleBrowserItem& row, bool onRemoveButton)
{
    if (onRemoveButton)
        AskRemoval(row);
    else if (IndexOf(&row) != mLoaded)
        SelectItem(row, true);
}

void SampleBrowserList::AskRemoval(const SampleBrowserItem& row)
{
    if (mPopup == nullptr || !IsRemovable(row))
        return;
    // The row may be gone when the answer comes: the path names it.
    const std::string path = row.GetPath();
    juce::Component::SafePointer<juce::Component> alive(this);
    mPopup->Reset(IMessagePopup::kDelete);
    mPopup->SetMessage(GetDeleteMessage(row));
    mPopup->SetButton(
        0, "Delete",
        [this, alive, path] {
            if (alive == nullptr)
                return true;
            for (const auto& candidate : mRows)
                if (candidate->GetPath() == path)
                {
                    RemoveItem(*candidate);
                    break;
                }
            return true;
        },
        true);
    mPopup->SetButton(1, "Cancel", {}, true);
    mPopup->Show();
}

SampleBrowserItem& SampleBrowserList::AddRow(const std::string& path, const std::string& text, bool folder,
                                             bool factory, int depth, int index)
{
    auto row = std::make_unique<SampleBrowserItem>(*this, path, text, folder, factory, depth);
    SampleBrowserItem& made = *row;
    addAndMakeVisible(made);
    if (index < 0 || index >= static_cast<int>(mRows.size()))
        mRows.push_back(std::move(row));
    else
        mRows.insert(mRows.begin() + index, std::move(row));
    return made;
}

void SampleBrowserList::RemoveRows(std::size_t from, std::size_t count)
{
    const auto begin = mRows.begin() + static_cast<std::ptrdiff_t>(std::min(from, mRows.size()));
    const auto end =
        begin + static_cast<std::ptrdiff_t>(std::min(count, static_cast<std::size_t>(mRows.end() - begin)));
    for (auto row = begin; row != end; ++row)
        removeChildComponent(row->get());
    mRows.erase(begin, end);
}

void SampleBrowserList::ClearRows()
{
    RemoveRows(0, mRows.size());
    mLoaded = -1;
    mCued = -1;
}

void SampleBrowserList::UpdateRowStates()
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        // A marking shows every row's remove glyph less faint.
        mRows[i]->SetRemoveAlpha(0xB2);
        mRows[i]->SetStates(static_cast<int>(i) == mLoaded, static_cast<int>(i) == mCued);
    }
}

int SampleBrowserList::LayoutRows()
{
    const int step = mStyle.mHeight + mStyle.mGap;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const int x = static_cast<int>(static_cast<float>(mRows[i]->GetDepth()) * mStyle.mIndent);
        const int padding = mStyle.mPaddingX >= 0.0f ? static_cast<int>(mStyle.mPaddingX) : 0;
        mRows[i]->setBounds(x, static_cast<int>(i) * step, std::max(0, getWidth() - x - padding), mStyle.mHeight);
        // A restyled row shows its remove glyph faint.
        mRows[i]->SetRemoveAlpha(0x1A);
        mRows[i]->UpdateParts();
    }
    // One empty row stays below the last: the line under it shows there.
    return static_cast<int>(mRows.size() + 1) * step;
}

void SampleBrowserList::FitToRows()
{
    const int height = LayoutRows();
    // The container shows the list at the size it was declared with: the list
    // keeps the height of its rows, which the container scrolls.
    if (mScrollContainer != nullptr && height != getHeight())
        setSize(getWidth(), height);
}

void SampleBrowserList::resized()
{
    FitToRows();
}

void SampleBrowserList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // The container takes the list into its viewport: the list is its attached component then.
    auto* container = findParentComponentOfClass<ZoomableComponent>();
    mScrollContainer = container != nullptr && container->GetAttachedComponent() == this ? container : nullptr;
}

void SampleBrowserList::SetShown(bool shown)
{
    setVisible(shown);
    if (mScrollContainer != nullptr)
        mScrollContainer->setVisible(shown);
}

void SampleBrowserList::RevealMarkedRow()
{
    if (mScrollContainer == nullptr || mLoaded < 0 || mLoaded >= static_cast<int>(mRows.size()))
        return;
    const SampleBrowserItem& first = *mRows.front();
    const int step = std::max(1, first.getHeight());
    juce::Viewport& viewport = mScrollContainer->GetViewport();
    const juce::Point<int> row = viewport.getLocalPoint(this, mRows[static_cast<std::size_t>(mLoaded)]->getPosition());
    // Three rows from either edge; at the largest speed the view jumps there at once.
    viewport.autoScroll(row.x, row.y, 3 * step, 0x7FFFFFFF);
}

void SampleBrowserList::PaintBackground(juce::Graphics& g)
{
    g.fillAll(mStyle.mBackground);
}

// ---------------------------------------------------------------- bank lists

SampleBankList::SampleBankList(const std::string& name, int generation, std::vector<std::string> ignored)
    : SampleBrowserList(name, generation), mIgnored(std::move(ignored))
{
}

namespace
{
/** "ignore-banks": folder names split at ","; empty names are dropped, blanks
    are part of a name. Read from the list's own element only. */
std::vector<std::string> IgnoredBanks(const Node* element, DeclarativeUI::SShared& shared)
{
    std::vector<std::string> ignored;
    const std::string text = XMLUtils::GetExpandedAttribute(element, "ignore-banks", shared, "", nullptr);
    if (!text.empty())
        stlutils::Split(text, ignored, ",", false);
    return ignored;
}

/** The word the removal question names the bank's contents by: "sample-type", own element only. */
std::string BankContentKind(const Node* element, DeclarativeUI::SShared& shared)
{
    return XMLUtils::GetExpandedAttribute(element, "sample-type", shared, "sample", nullptr);
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> SampleBankList::Create(const Node* element, const std::string& name,
                                                                      DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SampleBankList>(name, kSecondGeneration, IgnoredBanks(element, shared));
    list->mContentKind = BankContentKind(element, shared);
    list->ReadListAttributes(element, shared);
    return list;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SampleBankList::CreateFirstGeneration(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SampleBankList>(name, kFirstGeneration, IgnoredBanks(element, shared));
    list->mContentKind = BankContentKind(element, shared);
    list->ReadListAttributes(element, shared);
    return list;
}

void SampleBankList::SetOwner(Owner* owner, Kind kind, std::string defaultUserBank, std::string subfolder)
{
    mOwner = owner;
    mKind = kind;
    mDefaultUserBank = std::move(defaultUserBank);
    mSubfolder = std::move(subfolder);
}

void SampleBankList::Fill(bool /*factory*/, bool /*withDefault*/)
{
    // The folder shown is the sample root.
    const std::string& root = GetFolder();
    if (mFolderMode)
    {
        // The user's banks and the folders registered in the bank file, by full path.
        for (const SampleLibrary::Bank& bank : SampleLibrary::ListBanks(root, mSubfolder, mDefaultUserBank, mIgnored))
            if (!bank.mFactory)
            {
                const std::string path = SampleLibrary::BankFolder(root, mSubfolder, bank);
                AddRow(path, bank.mName, true, false);
            }
        mRegistered = SampleLibrary::ReadBankFile(root);
        for (const std::string& folder : mRegistered)
        {
            const bool listed = std::any_of(mRows.begin(), mRows.end(),
                                            [&folder](const auto& row) { return row->GetPath() == folder; });
            if (!listed)
                AddRow(folder, sbfs::path(folder).filename().string(), true, false);
        }
        return;
    }
    for (const SampleLibrary::Bank& bank : SampleLibrary::ListBanks(root, mSubfolder, mDefaultUserBank, mIgnored))
    {
        if ((mKind == Kind::kFactory && !bank.mFactory) || (mKind == Kind::kUser && bank.mFactory))
            continue;
        SampleBrowserItem& row = AddRow(bank.mName, bank.mName, true, bank.mFactory);
        row.SetDefaultRow(bank.mDefault);
    }
}

void SampleBankList::SelectItem(const SampleBrowserItem& row, bool /*load*/)
{
    const int index = IndexOf(&row);
    if (index < 0)
        return;
    mLastFactory = row.IsFactory();
    mHasSelected = true;
    SetIndex(index, true);
    SetIndex(index, false);
    if (mOwner != nullptr)
        mOwner->OnBankSelected(row.GetPath(), row.IsFactory());
}

bool SampleBankList::IsRemovable(const SampleBrowserItem& row) const
{
    if (!SampleBrowserList::IsRemovable(row))
        return false;
    if (!mFolderMode)
        return true;
    // In folder mode only a folder of the bank file can leave the list.
    return std::find(mRegistered.begin(), mRegistered.end(), row.GetPath()) != mRegistered.end();
}

std::string SampleBankList::GetDeleteMessage(const SampleBrowserItem& row) const
{
    if (mFolderMode)
        return "Remove the folder " + row.GetPath() + " from the list? Its files stay on the disk.";
    // The first generation's question has a blank before its question mark.
    const std::string& kind = mContentKind;
    return "Are you sure you want to delete bank " + row.GetRowText() + (IsFirstGeneration() ? " ?" : "?") +
           " All presets using " + kind + "s coming from this bank will be affected.\nIf any " + kind +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

void SampleBankList::RemoveItem(const SampleBrowserItem& row)
{
    if (mOwner != nullptr)
        mOwner->OnBankRemoved(row.GetPath());
}

bool SampleBankList::keyPressed(const juce::KeyPress& key)
{
    const int count = static_cast<int>(GetRowCount());
    if (count == 0)
        return false;
    const int at = GetIndex(true);
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        const int step = key == juce::KeyPress::upKey ? -1 : 1;
        const int next = at < 0 ? 0 : (at + step + count) % count;
        SelectItem(*GetRow(static_cast<std::size_t>(next)), true);
        return true;
    }
    if (key == juce::KeyPress::rightKey && mOwner != nullptr)
    {
        mOwner->FocusSampleList();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- sample lists

SampleList::SampleList(const std::string& name, int generation) : SampleBrowserList(name, generation)
{
}

void SampleList::ReadAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    const Node* style = ListStyleOf(element, shared);
    const std::string wildcard = XMLUtils::GetExpandedAttribute(element, "wildcard", shared, "", style);
    if (!wildcard.empty())
    {
        std::vector<std::string> patterns;
        stlutils::Split(wildcard, patterns, ";", false);
        mAcceptedExtensions.clear();
        for (const std::string& pattern : patterns)
        {
            const std::size_t dot = pattern.find_last_of('.');
            if (dot == std::string::npos)
                continue;
            std::string extension = pattern.substr(dot);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            mAcceptedExtensions.push_back(extension);
        }
    }
    mSampleType = XMLUtils::GetExpandedAttribute(element, "sample-type", shared, mSampleType, style);
    mUseCueItem = XMLUtils::GetBoolAttribute("use-cue-item", element, style, shared, mUseCueItem);
    mCloseOnDoubleClick =
        XMLUtils::GetBoolAttribute("close-on-item-double-click", element, style, shared, mCloseOnDoubleClick);
    if (!IsFirstGeneration())
        mHighlightLastLine =
            XMLUtils::GetBoolAttribute("highlight-last-line", element, style, shared, mHighlightLastLine);
    ReadListAttributes(element, shared);
}

void SampleList::PaintBackground(juce::Graphics& g)
{
    SampleBrowserList::PaintBackground(g);
    // A line along the top of every row and one under the last, as thick as
    // the list's border, in its text colour made faint; the loaded row's
    // lines take its text colour: in the first generation both of its lines,
    // in the second only the one under the last row ("highlight-last-line").
    const SampleBrowserRowStyle& style = GetRowStyle();
    const int thickness = static_cast<int>(style.mBorderThickness);
    if (mRows.empty() || thickness <= 0)
        return;
    const juce::Colour faint = style.mText.withAlpha(static_cast<juce::uint8>(0x1A));
    const int loaded = GetIndex(true);
    const int last = static_cast<int>(mRows.size()) - 1;
    for (int i = 0; i <= last; ++i)
    {
        const juce::Rectangle<int> row = mRows[static_cast<std::size_t>(i)]->getBounds();
        const bool marked = IsFirstGeneration() && loaded >= 0 && (i == loaded || i == loaded + 1);
        g.setColour(marked ? style.mTextMarked : faint);
        g.fillRect(row.getX(), row.getY(), row.getWidth(), thickness);
    }
    const juce::Rectangle<int> row = mRows.back()->getBounds();
    const bool underMarked = loaded == last && (IsFirstGeneration() || mHighlightLastLine);
    g.setColour(underMarked ? style.mTextMarked : faint);
    g.fillRect(row.getX(), row.getBottom(), row.getWidth(), thickness);
}

std::unique_ptr<DeclarativeUI::SmartComponent> SampleList::Create(const Node* element, const std::string& name,
                                                                  DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SampleList>(name, kSecondGeneration);
    list->ReadAttributes(element, shared);
    return list;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SampleList::CreateFirstGeneration(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SampleList>(name, kFirstGeneration);
    list->ReadAttributes(element, shared);
    return list;
}

void SampleList::SetOwner(Owner* owner, std::string defaultSample)
{
    mOwner = owner;
    mDefaultSample = std::move(defaultSample);
}

bool SampleList::Accepts(const std::string& path) const
{
    std::string extension = sbfs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(mAcceptedExtensions.begin(), mAcceptedExtensions.end(), extension) != mAcceptedExtensions.end();
}

void SampleList::Fill(bool factory, bool withDefault)
{
    if (withDefault && !mDefaultSample.empty())
        AddRow(mDefaultSample, RowStem(mDefaultSample), false, true).SetDefaultRow(true);
    for (const std::string& path : SampleLibrary::ListSamples(GetFolder(), mAcceptedExtensions, GetFolder()))
        AddRow(path, RowStem(path), false, factory);
}

void SampleList::SelectItem(const SampleBrowserItem& row, bool load)
{
    const int index = IndexOf(&row);
    if (index < 0)
        return;
    // The owner may rebuild the rows: the row's values are taken first.
    const std::string path = row.GetPath();
    const bool isDefault = row.IsDefaultRow();
    const std::int64_t depth = row.GetDepth();
    SetIndex(index, load);
    if (mOwner == nullptr)
        return;
    if (load || !mUseCueItem)
        mOwner->OnSampleSelected(path, isDefault, depth);
    else
        mOwner->OnSampleCued(path, depth);
}

bool SampleList::IsRemovable(const SampleBrowserItem& row) const
{
    return SampleBrowserList::IsRemovable(row) && !mExplorerIcons;
}

void SampleList::RemoveItem(const SampleBrowserItem& row)
{
    if (mOwner != nullptr)
        mOwner->OnSampleDeleted(row.GetPath());
}

void SampleList::OnRowDoubleClicked(const SampleBrowserItem& row)
{
    if (mOwner != nullptr && mCloseOnDoubleClick && !(mUseCueItem && row.IsFolder()))
        mOwner->OnSampleDoubleClicked();
}

bool SampleList::keyPressed(const juce::KeyPress& key)
{
    const int count = static_cast<int>(GetRowCount());
    if (key == juce::KeyPress::leftKey && mOwner != nullptr)
    {
        mOwner->FocusBankList();
        return true;
    }
    if (count == 0 || (key != juce::KeyPress::upKey && key != juce::KeyPress::downKey))
        return false;
    const int at = GetIndex(true);
    const int step = key == juce::KeyPress::upKey ? -1 : 1;
    const int next = at < 0 ? 0 : std::clamp(at + step, 0, count - 1);
    SelectItem(*GetRow(static_cast<std::size_t>(next)), true);
    return true;
}

// ---------------------------------------------------------------- folder explorer

SampleFolderExplorer::SampleFolderExplorer(const std::string& name) : SampleList(name, kSecondGeneration)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
SampleFolderExplorer::Create(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<SampleFolderExplorer>(name);
    list->ReadAttributes(element, shared);
    return list;
}

std::size_t SampleFolderExplorer::ListFolder(const std::string& path, std::size_t index, int depth, bool factory)
{
    std::size_t at = index;
    // What a link in the shown folder reaches outside it is not the library's: it is not listed.
    for (const std::string& folder : SampleLibrary::ListBankFolders(path, {}, GetFolder()))
        AddRow((sbfs::path(path) / folder).string(), folder, true, factory, depth, static_cast<int>(at++));
    for (const std::string& file : SampleLibrary::ListSamples(path, mAcceptedExtensions, GetFolder()))
        AddRow(file, RowStem(file), false, factory, depth, static_cast<int>(at++));
    return at - index;
}

void SampleFolderExplorer::Fill(bool factory, bool /*withDefault*/)
{
    ListFolder(GetFolder(), 0, 0, factory);
    // The folders opened before open again, level after level.
    std::size_t k = 0;
    for (std::size_t i = 0; i < mRows.size() && k < mOpenFolderChain.size(); ++i)
        if (mRows[i]->IsFolder() && mRows[i]->GetRowText() == mOpenFolderChain[k])
        {
            Open(i);
            ++k;
        }
}

void SampleFolderExplorer::Open(std::size_t index)
{
    SampleBrowserItem& row = *mRows[index];
    row.SetExpanded(true);
    ListFolder(row.GetPath(), index + 1, row.GetDepth() + 1, false);
}

void SampleFolderExplorer::Close(std::size_t index)
{
    SampleBrowserItem& row = *mRows[index];
    row.SetExpanded(false);
    std::size_t end = index + 1;
    while (end < mRows.size() && mRows[end]->GetDepth() > row.GetDepth())
        ++end;
    RemoveRows(index + 1, end - index - 1);
}

void SampleFolderExplorer::SelectItem(const SampleBrowserItem& row, bool load)
{
    const int index = IndexOf(&row);
    if (index < 0)
        return;
    mKeyCursor = index;
    if (!row.IsFolder())
    {
        SampleList::SelectItem(row, load);
        return;
    }
    // The chain: the folders along the row's path below the shown folder.
    mOpenFolderChain.clear();
    const sbfs::path relative = sbfs::path(row.GetPath()).lexically_relative(GetFolder());
    for (const sbfs::path& part : relative)
        if (!part.empty() && part != "." && part != "/")
            mOpenFolderChain.push_back(part.string());
    const std::string loaded = GetIndex(true) >= 0 ? mRows[static_cast<std::size_t>(GetIndex(true))]->GetPath() : "";
    if (row.IsExpanded())
    {
        if (!mOpenFolderChain.empty())
            mOpenFolderChain.pop_back();
        Close(static_cast<std::size_t>(index));
    }
    else
        Open(static_cast<std::size_t>(index));
    // The loaded row keeps its mark where it now is.
    int marked = -1;
    for (std::size_t i = 0; i < mRows.size() && !loaded.empty(); ++i)
        if (mRows[i]->GetPath() == loaded)
            marked = static_cast<int>(i);
    SetIndex(marked, true);
    SetIndex(-1, false);
    FitToRows();
}

int SampleFolderExplorer::LayoutRows()
{
    return SampleBrowserList::LayoutRows();
}

bool SampleFolderExplorer::keyPressed(const juce::KeyPress& key)
{
    if (mKeyCursor < 0 || mKeyCursor >= static_cast<int>(GetRowCount()))
        return false;
    const SampleBrowserItem& row = *GetRow(static_cast<std::size_t>(mKeyCursor));
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        const int next =
            std::clamp(mKeyCursor + (key == juce::KeyPress::upKey ? -1 : 1), 0, static_cast<int>(GetRowCount()) - 1);
        mKeyCursor = next;
        const SampleBrowserItem& reached = *GetRow(static_cast<std::size_t>(next));
        if (!reached.IsFolder() && mOwner != nullptr)
            mOwner->OnSampleCued(reached.GetPath(), reached.GetDepth());
        return true;
    }
    if (key == juce::KeyPress::leftKey)
    {
        if (row.GetDepth() == 0 && mOwner != nullptr)
            mOwner->FocusBankList();
        else if (row.GetDepth() > 0 && row.IsExpanded())
            SelectItem(row, true);
        return true;
    }
    if (key == juce::KeyPress::rightKey || key == juce::KeyPress::returnKey)
    {
        if (!row.IsFolder() || key == juce::KeyPress::returnKey || !row.IsExpanded())
            SelectItem(row, true);
        return true;
    }
    return false;
}
} // namespace Quilvane::JuceQuilvaneLib
