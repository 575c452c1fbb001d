#include "PresetBrowser/gui/PresetsResultList.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/SignalType.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/CategoryBrowsing.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/PresetsResultListHeader.h"
#include "Utils/AFont.h"
#include "Utils/KeyModifiers.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The type part of a type label: the text before the first " >" (all of it without one). */
std::string TypePart(const std::string& label)
{
    const auto at = label.find(" >");
    return at == std::string::npos ? label : label.substr(0, at);
}

/** The subtype part of a type label: the text after the first "> " (all of it without one). */
std::string SubtypePart(const std::string& label)
{
    const auto at = label.find("> ");
    return at == std::string::npos ? label : label.substr(at + 2);
}

/** Alpha halved, rounded to the nearest integer with halves to even. */
juce::Colour HalfAlpha(juce::Colour colour)
{
    const float half = static_cast<float>(colour.getAlpha()) * 0.5f;
    const auto alpha = static_cast<int>(std::nearbyint(half));
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255, alpha)));
}

using KeyModifiers::CtrlOrCmdWithoutAlt;
} // namespace

PresetsResultList::PresetsResultList(const std::string& name, std::unique_ptr<PresetsResultListController> controller,
                                     const SResultListInfos& infos, ColumnsToDisplay columns, juce::Colour separator,
                                     std::string firstRowFont)
    : ResultList(name, infos, *this, std::move(firstRowFont)), mController(std::move(controller)),
      mSeparatorColour(separator), mColumnsToDisplay(columns)
{
    using namespace DeclarativeUI;
    RegisterSignal("StartDraggingPreset", e_void_void, &mStartDraggingPreset);
    RegisterSignal("StartDraggingPresetList", e_void_int, &mStartDraggingPresetList);
    RegisterSignal("PresetDropped", e_void_void, &mPresetDropped);
    RegisterSignal("OpenRecommendation", e_void_void, &mOpenRecommendation);
    RegisterSignal("EscapePressed", e_void_void, &mEscapePressed);
    RegisterSignal("CreateNewPlaylist", e_void_void, &mCreateNewPlaylist);
    RegisterSignal("NbPresetsChanged", e_void_string, &mNbPresetsChanged);
    RegisterSlot("OpenRecommendation", e_void_void, SlotFunction<void()>([this] { OnOpenRecommendation(); }));

    // Right and Ctrl clicks on a row select it like plain clicks.
    mPopupClicksSelect = true;
    const auto column = [](float width, float inset, int justification) {
        SResultListColumn entry;
        entry.mRelativeWidth = width;
        entry.mRelativeInset = inset;
        entry.mJustification = justification;
        return entry;
    };
    const int left = juce::Justification::centredLeft;
    if (columns == 0)
        mColumns = {column(1.0f, 0.0f, juce::Justification::centred)};
    else if (columns == 1)
        mColumns = {column(0.64f, 0.11f, left), column(0.5f, 0.04f, left)};
    else
        mColumns = {column(0.36f, 0.07f, left), column(0.3f, 0.02f, left), column(0.3f, 0.02f, left)};
}

PresetsResultList::~PresetsResultList() = default;

IBrowserCore* PresetsResultList::GetBrowser() const
{
    return mController != nullptr ? mController->GetBrowser() : nullptr;
}

// ---------------------------------------------------------------- rows

void PresetsResultList::SetRows(std::vector<SBrowserRow> rows)
{
    mRows = std::move(rows);
    // A selection past the new rows means nothing any more.
    mSelection.erase(std::remove_if(mSelection.begin(), mSelection.end(),
                                    [this](int row) { return row < 0 || row >= GetNumRows(); }),
                     mSelection.end());
    RefreshRows();
}

void PresetsResultList::RefreshRows()
{
    RowsReplaced();
    UpdatePresetCountText();
}

void PresetsResultList::UpdatePresetCountText()
{
    const int count = GetNumRows();
    mNbPresetsChanged(PresetsResultListHeader::CountText(static_cast<std::size_t>(std::max(0, count))));
}

void PresetsResultList::SetRowLiked(const std::string& name, const std::string& type, const std::string& subtype,
                                    bool liked)
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        SBrowserRow& row = mRows[i];
        if (row.mText1 != name)
            continue;
        if (TypePart(row.mText2) != type && (subtype.empty() || SubtypePart(row.mText2) != subtype))
            continue;
        row.mLiked = liked;
        repaint();
        return;
    }
}

void PresetsResultList::MarkRowLiked(int row, bool liked)
{
    if (row < 0 || row >= GetNumRows())
        return;
    mRows[static_cast<std::size_t>(row)].mLiked = liked;
    repaint();
}

std::vector<PresetsResultList::IListener*> PresetsResultList::LikeListeners() const
{
    std::vector<IListener*> listeners;
    for (ResultList::IListener* listener : mResultListeners)
        if (auto* own = dynamic_cast<IListener*>(listener))
            listeners.push_back(own);
    return listeners;
}

void PresetsResultList::SetRowsLiked(const std::vector<int>& rows, bool liked)
{
    std::map<int, SBrowserRow> changed;
    for (const int row : rows)
    {
        if (row < 0 || row >= GetNumRows())
            continue;
        mRows[static_cast<std::size_t>(row)].mLiked = liked;
        changed[row] = mRows[static_cast<std::size_t>(row)];
    }
    repaint();
    for (IListener* listener : LikeListeners())
        listener->OnRowsLikedChanged(changed);
}

PresetDataId PresetsResultList::GetPresetIdAtRow(int row) const
{
    const PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (model == nullptr || row < 0 || static_cast<std::size_t>(row) >= model->mRows.size())
        return PresetDataId();
    return model->mRows[static_cast<std::size_t>(row)].mId;
}

std::string PresetsResultList::GetRowPresetPath(int row) const
{
    const PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (model == nullptr || row < 0 || static_cast<std::size_t>(row) >= model->mRows.size())
        return std::string();
    // The result row's own file (the query found it shown); none for a preset hidden in the browser.
    const PresetBrowserModel::ResultRow& result = model->mRows[static_cast<std::size_t>(row)];
    return result.mId.playlistPreset != 0 ? std::string() : result.mFilePath;
}

std::vector<std::pair<int, std::string>> PresetsResultList::PresetRowPaths(const std::vector<int>& rows) const
{
    std::vector<std::pair<int, std::string>> found;
    const PresetBrowserModel* model = mController != nullptr ? mController->GetModel() : nullptr;
    if (model == nullptr)
        return found;
    for (const int row : rows)
    {
        if (row < 0 || static_cast<std::size_t>(row) >= model->mRows.size())
            continue;
        const PresetDataId& id = model->mRows[static_cast<std::size_t>(row)].mId;
        if (!id.name.empty() && !id.packName.empty())
            found.emplace_back(row, GetRowPresetPath(row));
    }
    return found;
}

bool PresetsResultList::IsEffectProduct() const
{
    const IBrowserCore* browser = GetBrowser();
    return browser != nullptr && browser->IsCategory9Product();
}

// ---------------------------------------------------------------- geometry

bool PresetsResultList::IsInLikeZone(int x) const
{
    if (mColumns.empty())
        return false;
    const int h = GetRowHeight();
    const int p = static_cast<int>(static_cast<float>(getWidth()) * mInfos.mPaddingX);
    const int d1 = mColumns[0].mTextX - mColumns[0].mX;
    const float middle = static_cast<float>(p) + static_cast<float>(d1) / 2.0f;
    const float quarter = static_cast<float>(h) / 4.0f;
    return static_cast<float>(x) > middle - quarter && static_cast<float>(x) < middle + quarter;
}

bool PresetsResultList::IsInOpenZone(int x) const
{
    if (!mTracksCurrentPreset || mColumns.empty())
        return false;
    const int h = GetRowHeight();
    const int p = static_cast<int>(static_cast<float>(getWidth()) * mInfos.mPaddingX);
    const int d1 = mColumns[0].mTextX - mColumns[0].mX;
    return static_cast<float>(x) >
           static_cast<float>(getWidth() - p) - static_cast<float>(h) / 4.0f - static_cast<float>(d1) / 2.0f;
}

int PresetsResultList::GetColumnTextWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(mColumns.size()))
        return 0;
    return ResultList::GetColumnTextWidth(column) - GetRowHeight();
}

bool PresetsResultList::IsRowClickable(int row)
{
    if (row < 0 || row >= GetNumRows())
        return false;
    const SBrowserRow& entry = mRows[static_cast<std::size_t>(row)];
    return entry.mAvailable && entry.mSelectable;
}

// ---------------------------------------------------------------- building

void PresetsResultList::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    ResultList::InitAfterAllGUILoaded(shared);
    const auto find = [&shared](const char* name) -> DeclarativeUI::SmartComponent* {
        const auto found = shared.mComponents.find(name);
        return found != shared.mComponents.end() ? found->second : nullptr;
    };
    mMessagePopup = dynamic_cast<IMessagePopup*>(find("MessagePopup"));
    mTextInputPopup = dynamic_cast<ITextInputPopup*>(find("TextInputPopup"));
    UpdatePresetCountText();
}

// ---------------------------------------------------------------- pointer

void PresetsResultList::OnRowClicked(int kind, int row, int x, juce::ModifierKeys modifiers)
{
    if (row < 0 || row >= GetNumRows())
        return;
    if (!mRows[static_cast<std::size_t>(row)].mSelectable)
        return; // the browser controller has nothing to do for such rows
    if (!mLikeRelease)
    {
        ResultList::OnRowClicked(kind, row, x, modifiers);
        return;
    }
    std::vector<int> rows = IsRowSelected(row) ? mSelection : std::vector<int>{row};
    SetRowsLiked(rows, !mRows[static_cast<std::size_t>(row)].mLiked);
    mSelectionFrozen = false;
}

void PresetsResultList::mouseUp(const juce::MouseEvent& event)
{
    mDragArmed = false;
    if (mDragging)
    {
        mPresetDropped();
        DragEnded();
        mDragging = false;
        return;
    }
    // The toolkit's popup-menu click: the right button (and Ctrl on macOS, where Ctrl is not the
    // command key; elsewhere Ctrl+click toggles a row of the selection).
    if (event.mods.isPopupMenu() && !IsEffectProduct())
    {
        RunReported(mMessagePopup, "result list menu", [&] { HandleRightClick(event); });
        return;
    }
    if (IsInOpenZone(event.x))
    {
        const int h = GetRowHeight();
        const int row = event.y < 0 ? -1 : event.y / h;
        if (row >= 0 && row < GetNumRows() && IsRowSelected(row))
        {
            OnOpenRecommendation();
            return;
        }
        ResultList::mouseUp(event);
        return;
    }
    if (IsInLikeZone(event.x))
    {
        // The release reaches the row click with the selection left as it is.
        mSelectionFrozen = true;
        mLikeRelease = true;
        ResultList::mouseUp(event);
        mLikeRelease = false;
        mSelectionFrozen = false;
        return;
    }
    ResultList::mouseUp(event);
}

void PresetsResultList::OnOpenRecommendation()
{
    if (mDragging)
        return;
    mOpenRecommendation();
    if (mSelection.empty())
        return;
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const int row = mSelection.front();
        const int y = row >= 0 && row < GetNumRows() ? row * GetRowHeight() : 0;
        viewport->setViewPosition(viewport->getViewPositionX(), y);
    }
}

// ---------------------------------------------------------------- keys

bool PresetsResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    if (IBrowserCore* browser = GetBrowser())
    {
        // The controller steps through a live playlist with the arrows (its key codes).
        const int playlistCode = code == juce::KeyPress::upKey     ? 0xF700
                                 : code == juce::KeyPress::downKey ? 0xF701
                                                                   : code;
        if (browser->Browsing().HandlePlaylistKey(playlistCode))
            return true;
    }
    if (code == juce::KeyPress::escapeKey && !mods.isAnyModifierKeyDown())
    {
        mEscapePressed();
        return ResultList::keyPressed(key);
    }
    int digit = 0;
    if (code >= '1' && code <= '9')
        digit = code - '0';
    else if (code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9)
        digit = code - juce::KeyPress::numberPad0;
    if (digit > 0 && CtrlOrCmdWithoutAlt(mods))
    {
        if (mSelection.empty())
            return ResultList::keyPressed(key);
        ToggleTagAtIndex(digit - 1, GetSelectedPresetsInfo(mSelection));
        return true;
    }
    if ((code == 'L' || code == 'l') && CtrlOrCmdWithoutAlt(mods) && !mSelection.empty())
    {
        const int first = mSelection.front();
        const bool liked = first >= 0 && first < GetNumRows() && mRows[static_cast<std::size_t>(first)].mLiked;
        SetRowsLiked(mSelection, !liked);
        return true;
    }
    if (code == juce::KeyPress::deleteKey)
    {
        const IBrowserCore* browser = GetBrowser();
        if (browser != nullptr && browser->GetTags() != nullptr && !browser->GetTags()->GetCurrentTag().empty())
        {
            ToggleTag(browser->GetTags()->GetCurrentTag(), GetSelectedPresetsInfo(mSelection));
            return true;
        }
    }
    return ResultList::keyPressed(key);
}

// ---------------------------------------------------------------- focus and accessibility

void PresetsResultList::UpdateAccessibilityTitle(const std::string& context, bool force)
{
    if (mSelection.empty())
    {
        std::string title = context.empty() ? std::string() : context + " presets, ";
        title += std::to_string(GetNumRows()) + " presets found";
        // The help text the GUI gave the list stays.
        setTitle(juce::String(title));
        return;
    }
    const int last = mSelection.back();
    if (last < 0 || last >= GetNumRows())
        return;
    const SBrowserRow& row = mRows[static_cast<std::size_t>(last)];
    const std::string title = row.mText1 + (row.mLiked ? ", liked" : "");
    if (!force && getTitle().toStdString() == title)
        return;
    setTitle(juce::String(title));
    setDescription({});
    setHelpText({});
}

void PresetsResultList::NotifySelectionChanged(const std::vector<int>& selection)
{
    ResultList::NotifySelectionChanged(selection);
    UpdateAccessibilityTitle(std::string(), false);
}

void PresetsResultList::focusGained(FocusChangeType /*cause*/)
{
    std::string context;
    if (IBrowserCore* browser = GetBrowser(); browser != nullptr && browser->GetTags() != nullptr)
    {
        const std::string& tag = browser->GetTags()->GetCurrentTag();
        context = tag;
        if (!tag.empty())
            for (const PresetBrowserModel::TagRow& entry : browser->GetModel().TagRows().GetTags(false))
                if (entry.name == tag && !entry.display_name.empty())
                    context = entry.display_name;
    }
    UpdateAccessibilityTitle(context, false);
    const auto listeners = mListeners;
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnFocusGained(this);
    UpdatePresetCountText();
}

// ---------------------------------------------------------------- painting

juce::Colour PresetsResultList::IconColour(int row) const
{
    juce::Colour colour = mInfos.mTextColour;
    if (IsRowSelected(row))
        colour = mInfos.mTextActiveColour;
    else if (row == mHoveredRow || row == mFocusedRow)
        colour = mInfos.mTextHoverColour;
    const bool selectable = row >= 0 && row < GetNumRows() && mRows[static_cast<std::size_t>(row)].mAvailable &&
                            mRows[static_cast<std::size_t>(row)].mSelectable;
    return selectable ? colour : HalfAlpha(colour);
}

void PresetsResultList::paint(juce::Graphics& g)
{
    ResultList::paint(g);
    if (!mLayoutReady || mColumns.empty())
        return;
    const int width = getWidth();
    const int h = GetRowHeight();
    const int p = static_cast<int>(static_cast<float>(width) * mInfos.mPaddingX);
    const int w1 = mColumns[0].mWidth;
    const int d1 = mColumns[0].mTextX - mColumns[0].mX;
    const float textSize = static_cast<float>(width) * mFontSize;
    const juce::Font icons = AFont::GetInstance()->LoadTypeface(kIconFont).withHeight(std::max(1.0f, 1.3f * textSize));
    g.setFont(icons);
    const int featuredOffset = static_cast<int>(static_cast<float>(mFeaturedIconOffset) * GetRenderScale());
    const int openTarget =
        mTracksCurrentPreset ? (mSelection.size() == 1 ? mSelection.front() : GetCurrentPresetRow()) : -1;
    const auto clip = g.getClipBounds();
    for (int r = 0; r < GetNumRows(); ++r)
    {
        if (!juce::Rectangle<int>(0, r * h, width, h).intersects(clip))
            continue;
        const SBrowserRow& row = mRows[static_cast<std::size_t>(r)];
        const juce::Colour colour = IconColour(r);
        if (row.mFeatured)
        {
            g.setColour(colour);
            g.drawText(juce::String::fromUTF8(kFeaturedGlyph),
                       juce::Rectangle<int>(p + w1 - h / 2 - featuredOffset, r * h, h, h), juce::Justification::centred,
                       false);
        }
        const juce::Rectangle<int> likeSquare(p + d1 / 2 - h / 2, r * h, h, h);
        if (row.mLiked)
        {
            g.setColour(colour);
            g.drawText(juce::String::fromUTF8(kLikedGlyph), likeSquare, juce::Justification::centred, false);
        }
        else if (r == mHoveredRow)
        {
            g.setColour(mInfos.mTextHoverColour.withAlpha(static_cast<juce::uint8>(0x33)));
            g.drawText(juce::String::fromUTF8(kLikeHintGlyph), likeSquare, juce::Justification::centred, false);
        }
        if (r == openTarget && IsRowSelected(r))
        {
            g.setColour(colour);
            g.drawText(juce::String::fromUTF8(kOpenGlyph), juce::Rectangle<int>(width - h, r * h, h, h),
                       juce::Justification::centred, false);
        }
    }
}
} // namespace Quilvane::JuceQuilvaneLib
