#include "PresetBrowser/gui/PlaylistLivePanel.h"

#include "CException.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/SmartSearchBarSupport.h"
#include "PresetBrowser/gui/UserPresetsViewBase.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/layout/ZoomableComponent.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kPanelTag = "liveplaylistpanel";

DeclarativeUI::SmartComponent* Required(DeclarativeUI::SShared& shared, const std::string& name)
{
    DeclarativeUI::SmartComponent* component = SharedComponentNamed(shared, name);
    if (component == nullptr)
        throw CException(std::string("[") + kPanelTag + "] Mandatory component " + name + " not found.",
                         "GetRequiredComponent", 194);
    return component;
}

template <class T>
T* RequiredAs(DeclarativeUI::SShared& shared, const std::string& name)
{
    auto* typed = dynamic_cast<T*>(Required(shared, name));
    if (typed == nullptr)
        throw CException(std::string("[") + kPanelTag + "] Mandatory component " + name + " has wrong type.",
                         "GetRequiredComponentAs", 167);
    return typed;
}

/** Stacks the rows from the top at the list's row height; the list takes their height, or
    hides at one pixel without rows. */
template <class Row>
int StackRows(DeclarativeUI::SmartComponent& list, const std::vector<std::unique_ptr<Row>>& rows,
              const PlaylistLiveItemStyle& style)
{
    const float scale = list.GetRenderScale();
    const int height = style.RowHeight(scale);
    const juce::Font font =
        list.GetTextPart().GetFont().withHeight(std::clamp(0.44f * static_cast<float>(height), 0.1f, 10000.0f));
    int y = 0;
    for (const auto& row : rows)
    {
        row->SetFont(font);
        row->setBounds(0, y, list.getWidth(), height);
        row->setVisible(true);
        y += height;
    }
    return y;
}

void SizeList(DeclarativeUI::SmartComponent& list, int total)
{
    if (total <= 0)
    {
        const int width = list.getParentComponent() != nullptr ? list.getParentWidth() : list.getWidth();
        list.setBounds(0, 0, width, 1);
        list.setVisible(false);
    }
    else
    {
        list.setBounds(0, 0, list.getWidth(), total);
        list.setVisible(true);
    }
    list.repaint();
}
} // namespace

std::string JoinSongAndPreset(const std::string& song, const std::string& preset)
{
    if (song.empty())
        return preset;
    if (preset.empty())
        return song;
    return song + " : " + preset;
}

void ScrollRowToMiddle(juce::Component& list, const juce::Component& row)
{
    auto* viewport = list.findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return;
    const juce::Rectangle<int> area = viewport->getViewArea();
    const juce::Rectangle<int> bounds = viewport->getViewedComponent() != nullptr
                                            ? viewport->getViewedComponent()->getLocalArea(&row, row.getLocalBounds())
                                            : row.getBounds();
    if (area.getY() <= bounds.getY() && bounds.getBottom() <= area.getBottom())
        return;
    viewport->setViewPosition(0, bounds.getY() + bounds.getHeight() / 2 - viewport->getHeight() / 2);
}

void PlaylistLiveItemStyle::Read(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    for (const auto& [name, colour] :
         {std::pair{"item-text-color-active", &mActiveTextColour},
          std::pair{"item-text-color-inactive", &mInactiveTextColour},
          std::pair{"item-bg-color-active", &mActiveBackgroundColour}, std::pair{"item-hover-color", &mHoverColour}})
        if (const auto* attribute = ::XMLUtils::FindAttributeWithFallback(name, element, style))
            *colour = AColour::GetColourFromAttribute(attribute, shared);
    for (const auto& [name, number] : {std::pair{"item-height", &mItemHeight}, std::pair{"item-text-x-pos", &mTextX}})
        *number = static_cast<int>(
            ::XMLUtils::GetDoubleAttributeMax(name, element, style, shared, static_cast<double>(*number), INT_MAX));
}

void PlaylistLiveItemStyle::Apply(Button& row, float scale) const
{
    ButtonToggleAttributes toggle;
    toggle.mIsToggle = false;
    toggle.mTextColourActive = mActiveTextColour;
    toggle.mBgColourActive = mActiveBackgroundColour;
    row.SetToggleAttributes(toggle);
    row.SetTextColour(mInactiveTextColour);
    row.SetHoverColour(mHoverColour);
    row.GetTextPart().SetJustification(juce::Justification::centredLeft);
    row.SetTextX(static_cast<float>(mTextX) * scale);
}

void PresetLiveComponent::paint(juce::Graphics& g)
{
    if (mMark)
        g.fillAll(*mMark);
    Button::paint(g);
}

// ---------------------------------------------------------------------------
// The presets of the displayed song

std::unique_ptr<DeclarativeUI::SmartComponent> PlaylistLiveComponent::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<PlaylistLiveComponent>(name);
    list->mStyle.Read(element, shared);
    return list;
}

void PlaylistLiveComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    mContentViewport = dynamic_cast<ZoomableComponent*>(SharedComponentNamed(shared, "Playlist Content Viewport"));
    if (mContentViewport == nullptr)
        throw CException("Cannot find zoomable parent of PlaylistLiveComponent(" + GetName() +
                             ") named Playlist Content Viewport",
                         "InitAfterAllGUILoaded", 90);
}

void PlaylistLiveComponent::SetSong(const std::string& name, std::int32_t songIndex,
                                    const std::vector<PlaylistRow>& presets)
{
    mSongName = name;
    removeAllChildren();
    mRows.clear();
    std::int32_t index = 0;
    for (const PlaylistRow& preset : presets)
    {
        const std::int32_t presetIndex = index++;
        if (preset.name.empty() || preset.path.empty())
            continue;
        auto row = std::make_unique<PresetLiveComponent>(GetName() + "_Item_" + std::to_string(mRows.size()));
        row->SetText(preset.name);
        row->mSongIndex = songIndex;
        row->mPresetIndex = presetIndex;
        mStyle.Apply(*row, GetRenderScale());
        row->SetToggleState(false);
        addAndMakeVisible(*row);
        mRows.push_back(std::move(row));
    }
    SizeToRows();
}

void PlaylistLiveComponent::SizeToRows()
{
    SizeList(*this, StackRows(*this, mRows, mStyle));
}

void PlaylistLiveComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    SizeToRows();
}

// ---------------------------------------------------------------------------
// The songs

std::unique_ptr<DeclarativeUI::SmartComponent> PlaylistLivePanel::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::IUIPresetManager* presets,
                                                                         DeclarativeUI::SShared& shared)
{
    RequireBrowserCore(presets);
    auto panel = std::make_unique<PlaylistLivePanel>(name, *dynamic_cast<IPresetManager*>(presets));
    panel->mStyle.Read(element, shared);
    return panel;
}

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, IPresetManager& presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager)
{
    IBrowserCore& browser = RequireBrowserCore(presetManager);
    mController = dynamic_cast<PlaylistController*>(browser.GetPlaylistController());
    using DeclarativeUI::SlotFunction;
    RegisterSignal("song-name-changed", DeclarativeUI::e_void_string, &mSongNameChanged);
    RegisterSignal("preset-name-changed", DeclarativeUI::e_void_string, &mPresetNameChanged);
    RegisterSignal("preset-comments-changed", DeclarativeUI::e_void_string, &mPresetCommentsChanged);
    RegisterSignal("song-preset-name-changed", DeclarativeUI::e_void_string, &mSongPresetNameChanged);
    RegisterSlot("previous-preset", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { StepPreset(-1); }));
    RegisterSlot("next-preset", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { StepPreset(1); }));
    RegisterSlot("previous-song", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mDisplayedSong > 0)
                         GoToSong(mDisplayedSong - 1);
                 }));
    RegisterSlot("next-song", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController != nullptr &&
                         mDisplayedSong + 1 < static_cast<int>(mController->GetSongNames().size()))
                         GoToSong(mDisplayedSong + 1);
                 }));
    setWantsKeyboardFocus(true);
}

PlaylistLivePanel::~PlaylistLivePanel()
{
    if (mController != nullptr)
        mController->RemoveView(this);
    ForgetLiveRows();
    if (mLiveComponent != nullptr)
        mLiveComponent->RemoveListener(this);
    if (mMenuButton != nullptr)
        mMenuButton->RemoveListener(this);
    for (const auto& row : mSongRows)
        row->RemoveListener(this);
}

void PlaylistLivePanel::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    SmartComponent::InitAfterAllGUILoaded(shared);
    setVisible(true);
    mLiveViewport = RequiredAs<ZoomableComponent>(shared, "Playlist Live Viewport");
    mLiveComponent = RequiredAs<PlaylistLiveComponent>(shared, "Live Playlist Component");
    mMenuButton = Required(shared, "Stage Choose Playlist Menu Button");
    mLiveComponent->AddListener(this);
    mMenuButton->AddListener(this);
    if (mController != nullptr)
    {
        mController->AddView(this);
        Refresh();
    }
}

void PlaylistLivePanel::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    // The companion's rows are gone by now (each told this listener as it went).
    if (component == mLiveComponent)
        mLiveComponent = nullptr;
    if (component == mMenuButton)
        mMenuButton = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}

void PlaylistLivePanel::ForgetLiveRows()
{
    if (mLiveComponent != nullptr)
        for (const auto& row : mLiveComponent->GetRows())
            row->RemoveListener(this);
}

void PlaylistLivePanel::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    Refresh();
}

PlaylistLivePanel::Position PlaylistLivePanel::PositionOf(std::int32_t row) const
{
    Position position;
    if (mController == nullptr)
        return position;
    const auto entries = mController->GetEntries();
    if (row < 0 || row >= static_cast<std::int32_t>(entries.size()))
        return position;
    for (std::int32_t i = 0; i <= row; ++i)
        if (entries[static_cast<std::size_t>(i)].song)
        {
            ++position.song;
            position.preset = -1;
        }
        else
            ++position.preset;
    position.isPreset = !entries[static_cast<std::size_t>(row)].song;
    if (!position.isPreset)
        position.preset = -1;
    return position;
}

std::int32_t PlaylistLivePanel::HeadingRow(std::int32_t song) const
{
    if (mController == nullptr || song < 0)
        return -1;
    const auto entries = mController->GetEntries();
    std::int32_t songs = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].song && ++songs == song)
            return static_cast<std::int32_t>(i);
    return -1;
}

void PlaylistLivePanel::Refresh()
{
    for (const auto& row : mSongRows)
        row->RemoveListener(this);
    ForgetLiveRows();
    removeAllChildren();
    mSongRows.clear();
    if (mController == nullptr)
        return;
    const auto entries = mController->GetEntries();
    std::vector<std::vector<PlaylistRow>> presets;
    std::vector<std::string> songs;
    for (const PlaylistRow& entry : entries)
        if (entry.song)
        {
            songs.push_back(entry.name);
            presets.emplace_back();
        }
        else if (!presets.empty())
            presets.back().push_back(entry);
    for (std::size_t i = 0; i < songs.size(); ++i)
    {
        auto row = std::make_unique<PlaylistLiveItem>(SmartComponent::GetName() + "_Item_" + std::to_string(i));
        row->SetText(songs[i]);
        mStyle.Apply(*row, GetRenderScale());
        row->SetToggleState(static_cast<int>(i) == mDisplayedSong);
        row->AddListener(this);
        addAndMakeVisible(*row);
        mSongRows.push_back(std::move(row));
    }
    const int total = StackRows(*this, mSongRows, mStyle);
    if (mLiveComponent != nullptr)
    {
        if (mDisplayedSong >= 0 && mDisplayedSong < static_cast<int>(songs.size()))
        {
            const auto song = static_cast<std::size_t>(mDisplayedSong);
            mLiveComponent->SetSong(songs[song], mDisplayedSong, presets[song]);
            mSongNameChanged(songs[song]);
            if (mSelectionPending)
            {
                mSelectionPending = false;
                SelectOnly(mController->GetCursor());
            }
        }
        else
        {
            mLiveComponent->SetSong(std::string(), -1, {});
            mSongNameChanged(std::string());
        }
        for (const auto& row : mLiveComponent->GetRows())
            row->AddListener(this);
    }
    SetCurrentIndex(mController->GetCurrentPosition());
    SizeList(*this, total);
}

void PlaylistLivePanel::SetCurrentIndex(std::int32_t /*row*/)
{
    if (mController == nullptr)
        return;
    const std::int32_t current = mController->GetCurrentPosition();
    const Position position = PositionOf(current);
    std::string presetName;
    if (mLiveComponent != nullptr)
    {
        for (const auto& row : mLiveComponent->GetRows())
            row->SetToggleState(false);
        if (position.song == mDisplayedSong && position.isPreset)
        {
            for (const auto& row : mLiveComponent->GetRows())
                if (row->mPresetIndex == position.preset)
                    row->SetToggleState(true);
            presetName = mController->GetItemDisplayName(current, false);
            mPresetCommentsChanged(mPresetManager.GetCurrentPresetIdentity().id.comment);
        }
        else
            mPresetCommentsChanged(std::string());
    }
    mPresetNameChanged(presetName);
    const auto songs = mController->GetSongNames();
    const std::string song = mDisplayedSong >= 0 && mDisplayedSong < static_cast<int>(songs.size())
                                 ? songs[static_cast<std::size_t>(mDisplayedSong)]
                                 : std::string();
    mSongPresetNameChanged(JoinSongAndPreset(song, presetName));
}

void PlaylistLivePanel::SelectOnly(std::int32_t row)
{
    const Position position = row > 0 ? PositionOf(row) : Position();
    if (mLiveComponent != nullptr)
        for (const auto& each : mLiveComponent->GetRows())
        {
            each->mMark.reset();
            each->repaint();
        }
    if (!position.isPreset || position.song < 0)
        return;
    if (position.song != mDisplayedSong)
    {
        mSelectionPending = true;
        return;
    }
    if (mLiveComponent == nullptr)
        return;
    for (const auto& each : mLiveComponent->GetRows())
        if (each->mPresetIndex == position.preset)
        {
            const juce::Colour hover = mLiveComponent->mStyle.mHoverColour;
            each->mMark = each->GetToggleState() ? mLiveComponent->mStyle.mActiveBackgroundColour
                                                 : (Button::IsSet(hover) ? hover : juce::Colour(0u));
            each->repaint();
        }
}

void PlaylistLivePanel::AutoScrollToIndex(std::int32_t row)
{
    if (mLiveViewport == nullptr || row <= 0)
        return;
    const Position position = PositionOf(row);
    if (position.song < 0 || position.song >= static_cast<std::int32_t>(mSongRows.size()))
        return;
    // The step runs after the controller's notifications; a panel gone by then is left alone.
    juce::Component::SafePointer<PlaylistLivePanel> self(this);
    juce::MessageManager::callAsync([self, song = position.song, preset = position.preset] {
        if (self != nullptr)
            DeclarativeUI::RunGuarded("PlaylistLivePanel follow", [&] { self->Follow(song, preset); });
    });
}

void PlaylistLivePanel::Follow(std::int32_t song, std::int32_t preset)
{
    if (song != mDisplayedSong)
    {
        mDisplayedSong = song;
        Refresh();
    }
    // Rows may have gone with a rebuild since the step was posted.
    if (song >= static_cast<std::int32_t>(mSongRows.size()))
        return;
    ScrollRowToMiddle(*this, *mSongRows[static_cast<std::size_t>(song)]);
    if (preset < 1 || mLiveComponent == nullptr || mLiveComponent->GetContentViewport() == nullptr)
        return;
    for (const auto& row : mLiveComponent->GetRows())
        if (row->mPresetIndex == preset)
            ScrollRowToMiddle(*mLiveComponent, *row);
}

void PlaylistLivePanel::StepPreset(int direction)
{
    if (mController == nullptr)
        return;
    const auto entries = mController->GetEntries();
    const auto last = static_cast<std::int32_t>(entries.size()) - 1;
    const std::int32_t current = mController->GetCurrentPosition();
    const int step = direction >= 0 ? 1 : -1;
    if ((step > 0 && current >= last) || (step < 0 && current <= 0))
        return;
    for (std::int32_t k = current + step; k >= 0 && k <= last; k += step)
    {
        if (entries[static_cast<std::size_t>(k)].song)
        {
            mController->mPosition = k;
            continue;
        }
        mController->LoadEntry(k);
        return;
    }
}

void PlaylistLivePanel::GoToSong(int song)
{
    if (mController == nullptr)
        return;
    const Position current = PositionOf(mController->GetCurrentPosition());
    if (song != current.song && song >= 0)
    {
        const std::int32_t heading = HeadingRow(song);
        const auto entries = mController->GetEntries();
        if (heading >= 0 && heading + 1 < static_cast<std::int32_t>(entries.size()) &&
            !entries[static_cast<std::size_t>(heading + 1)].song)
            mController->LoadEntry(heading + 1);
    }
    if (mDisplayedSong != song)
    {
        mDisplayedSong = song;
        Refresh();
    }
}

void PlaylistLivePanel::TakePlaylistMenuResult(int result)
{
    if (mController == nullptr || result <= 0)
        return;
    const auto names = mController->GetPlaylistNames();
    if (result > static_cast<int>(names.size()))
        return;
    const std::string& chosen = names[static_cast<std::size_t>(result - 1)];
    if (chosen == mController->GetCurrentPlaylistName())
        return;
    mController->SetPlaylist(chosen);
    StepPreset(1);
}

void PlaylistLivePanel::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (mController == nullptr)
        return;
    DeclarativeUI::RunGuarded("PlaylistLivePanel click", [&] {
        if (component != nullptr && component == mMenuButton)
        {
            juce::PopupMenu menu;
            int id = 1;
            for (const std::string& name : mController->GetPlaylistNames())
                menu.addItem(id++, name, true, name == mController->GetCurrentPlaylistName());
            juce::Component::SafePointer<PlaylistLivePanel> self(this);
            menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(mMenuButton), [self](int result) {
                if (self != nullptr)
                    DeclarativeUI::RunGuarded("PlaylistLivePanel menu", [&] { self->TakePlaylistMenuResult(result); });
            });
            return;
        }
        if (const auto* preset = dynamic_cast<PresetLiveComponent*>(component))
        {
            const std::int32_t heading = HeadingRow(preset->mSongIndex);
            const auto entries = mController->GetEntries();
            const std::int32_t row = heading + 1 + preset->mPresetIndex;
            if (heading >= 0 && row < static_cast<std::int32_t>(entries.size()) &&
                !entries[static_cast<std::size_t>(row)].song)
                mController->LoadEntry(row);
            return;
        }
        for (std::size_t i = 0; i < mSongRows.size(); ++i)
            if (mSongRows[i].get() == component)
            {
                // Later: the rebuild it may cause destroys the clicked row.
                juce::Component::SafePointer<PlaylistLivePanel> self(this);
                juce::MessageManager::callAsync([self, song = static_cast<int>(i)] {
                    if (self != nullptr)
                        DeclarativeUI::RunGuarded("PlaylistLivePanel song", [&] { self->GoToSong(song); });
                });
                return;
            }
    });
}

bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    if ((!up && key.getKeyCode() != juce::KeyPress::downKey) || key.getModifiers().isAnyModifierKeyDown())
        return false;
    StepPreset(up ? -1 : 1);
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
