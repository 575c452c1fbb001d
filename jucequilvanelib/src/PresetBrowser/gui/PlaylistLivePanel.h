#pragma once
// The stage view of the open playlist, two widgets working as a pair: the
// panel ("liveplaylistpanel") lists the songs, one large row each, and talks
// to the playlist controller; its companion ("liveplaylistcomponent") lists
// the presets of the song the panel displays. A click on a preset loads it, a
// click on a song displays it and loads its first preset; the arrow keys and
// the slots step through the presets across songs and from song to song; a
// menu button chooses another playlist. Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "widgets/buttons/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class IPresetManager;
class ZoomableComponent;

/** The now-playing line: the song and the preset joined by " : ", or the one of them that is
    there ("" when neither is). */
std::string JoinSongAndPreset(const std::string& song, const std::string& preset);

/** Scrolls the viewport holding the list so that the row sits in its middle, unless the row is
    wholly visible already. */
void ScrollRowToMiddle(juce::Component& list, const juce::Component& row);

/** The look of the live rows. */
struct PlaylistLiveItemStyle
{
    juce::Colour mActiveTextColour{0u};
    juce::Colour mInactiveTextColour{0u};
    juce::Colour mActiveBackgroundColour{0u};
    juce::Colour mHoverColour{0u};
    int mItemHeight = 60;
    int mTextX = 0;

    /** Each attribute from the element, else its "predefined-style"; absent ones stay. */
    void Read(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** Styles a row at that render scale. */
    void Apply(Button& row, float scale) const;
    int RowHeight(float scale) const { return static_cast<int>(scale * static_cast<float>(mItemHeight)); }
};

/** A song's row of the panel. */
class PlaylistLiveItem : public Button
{
public:
    explicit PlaylistLiveItem(const std::string& name) : Button(name, false) {}
    /** The whole row takes clicks, also where it paints nothing. */
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
};

/** A preset's row of the companion list; a marked row is filled with its mark colour. */
class PresetLiveComponent : public Button
{
public:
    explicit PresetLiveComponent(const std::string& name) : Button(name, false) {}
    /** The mark under the button's look (an off row's background is clear). */
    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }

    std::int32_t mSongIndex = -1;
    std::int32_t mPresetIndex = -1;
    std::optional<juce::Colour> mMark;
};

/** The presets of the displayed song. */
class PlaylistLiveComponent : public DeclarativeUI::SmartComponent
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    explicit PlaylistLiveComponent(const std::string& name) : SmartComponent(name) {}

    /** Finds "Playlist Content Viewport" (CException when there is none). */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    /** One row per preset entry with a name and a file. */
    void SetSong(const std::string& name, std::int32_t songIndex, const std::vector<PlaylistRow>& presets);

    const std::vector<std::unique_ptr<PresetLiveComponent>>& GetRows() const { return mRows; }
    ZoomableComponent* GetContentViewport() const { return mContentViewport; }
    PlaylistLiveItemStyle mStyle;

private:
    void SizeToRows();

    std::string mSongName;
    std::vector<std::unique_ptr<PresetLiveComponent>> mRows;
    ZoomableComponent* mContentViewport = nullptr;
};

class PlaylistLivePanel : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IPlaylistController::IView
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);
    /** Throws std::runtime_error without a preset browser controller. */
    PlaylistLivePanel(const std::string& name, IPresetManager& presetManager);
    ~PlaylistLivePanel() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // IPlaylistController::IView
    void UpdateContent() override { Refresh(); }
    void SetCurrentIndex(std::int32_t row) override;
    void AutoScrollToIndex(std::int32_t row) override;
    void SetSelectedIndex(std::int32_t row) override { SelectOnly(row); }

    void Refresh();
    void SelectOnly(std::int32_t row);
    /** Loads the next (1) or previous (-1) preset row, passing song rows. */
    void StepPreset(int direction);
    /** Displays the song and loads its first preset unless the current one lies in it. */
    void GoToSong(int song);
    /** Chooses another playlist of the menu (1-based item) and loads its first preset. */
    void TakePlaylistMenuResult(int result);

    int GetDisplayedSong() const { return mDisplayedSong; }
    const std::vector<std::unique_ptr<PlaylistLiveItem>>& GetSongRows() const { return mSongRows; }
    PlaylistLiveComponent* GetLiveComponent() const { return mLiveComponent; }
    PlaylistLiveItemStyle mStyle;

private:
    struct Position
    {
        std::int32_t song = -1;
        std::int32_t preset = -1;
        bool isPreset = false;
    };
    /** The song holding the row and the preset's place in it. */
    Position PositionOf(std::int32_t row) const;
    /** The row of a song's heading; -1 none. */
    std::int32_t HeadingRow(std::int32_t song) const;
    void ForgetLiveRows();
    void Follow(std::int32_t song, std::int32_t preset);

    IPresetManager& mPresetManager;
    PlaylistController* mController = nullptr;
    ZoomableComponent* mLiveViewport = nullptr;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    PlaylistLiveComponent* mLiveComponent = nullptr;
    int mDisplayedSong = 0;
    bool mSelectionPending = false;
    std::vector<std::unique_ptr<PlaylistLiveItem>> mSongRows;
    DeclarativeUI::SignalOf<void(const std::string&)> mSongNameChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mPresetNameChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mPresetCommentsChanged;
    DeclarativeUI::SignalOf<void(const std::string&)> mSongPresetNameChanged;
};
} // namespace Quilvane::JuceQuilvaneLib
