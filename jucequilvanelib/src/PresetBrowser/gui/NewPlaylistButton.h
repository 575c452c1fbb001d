#pragma once
// The button that makes a new playlist ("newplaylistbutton"): a click asks for
// the name in the shared text-input popup and makes a playlist with one empty
// song; presets dropped on it (from the result list or the playlist editor)
// make a playlist holding them; "NewPlaylistFromToolbar" makes one from the
// browser's selected presets or the current preset. The playlist controller
// does the work. Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "widgets/buttons/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class IMessagePopup;
class IPresetManager;
class ITextInputPopup;
class PlaylistController;

class NewPlaylistButton : public Button, public DeclarativeUI::ISmartComponentListener, public juce::DragAndDropTarget
{
public:
    /** The factory's creator; std::runtime_error without a preset browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    NewPlaylistButton(const std::string& name, IPresetManager& presetManager, PlaylistController* controller);
    ~NewPlaylistButton() override;

    /** Finds the shared popups and keeps the text colour of the rest state. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    /** Asks for the name ("Playlist N" proposed); the presets go into the new playlist, or,
        with none, it gets one empty song. */
    virtual void CreateNewPlaylist(std::vector<DraggedPreset> presets);
    /** The presets of "NewPlaylistFromToolbar": the selected result rows when more than one is
        selected, else the current preset. */
    std::vector<DraggedPreset> ToolbarPresets() const;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    bool IsDragOver() const { return mDragOver; }
    /** The text colour while a drag is over the button. */
    juce::Colour mDragOverTextColour{kUnsetColour};

private:
    /** The text takes the rest colour again. */
    void ShowRest();
    bool OpenError(const std::string& text);

    IPresetManager& mPresetManager;
    PlaylistController* mController;
    bool mDragOver = false;
    juce::Colour mRestTextColour{kUnsetColour};
    IMessagePopup* mMessagePopup = nullptr;
    ITextInputPopup* mTextInputPopup = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
