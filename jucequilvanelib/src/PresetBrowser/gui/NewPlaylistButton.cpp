#include "PresetBrowser/gui/NewPlaylistButton.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/BrowserInterfaces.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/UserPresetsViewBase.h"
#include "PresetBrowser/BrowserViewState.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <boost/filesystem.hpp>

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The naming popup's title icon. */
constexpr const char* kNewPlaylistIcon = "\xEE\xAC\xAB";
constexpr int kPlaylistNameMaxLength = 32;

} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> NewPlaylistButton::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::IUIPresetManager* presets,
                                                                         DeclarativeUI::SShared& shared)
{
    PlaylistController* controller = RequiredPlaylistController(presets);
    auto button = std::make_unique<NewPlaylistButton>(name, *dynamic_cast<IPresetManager*>(presets), controller);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ButtonToggleAttributes attributes = GetToggleAttribute(element, style, shared);
    button->SetToggleAttributes(attributes);
    button->mDragOverTextColour = attributes.mTextColourHover;
    if (XMLUtils::GetBoolAttribute("is-icon", element, style, shared, false))
        button->ReadIconAttributes(element, style, shared, "newplaylistbutton");
    return button;
}

NewPlaylistButton::NewPlaylistButton(const std::string& name, IPresetManager& presetManager,
                                     PlaylistController* controller)
    : Button(name, false), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mController(controller)
{
    AddListener(this);
    using DeclarativeUI::SlotFunction;
    RegisterSlot("DragEnded", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     mDragOver = false;
                     ShowRest();
                 }));
    RegisterSlot("NewPlaylistFromToolbar", DeclarativeUI::e_void_void,
                 SlotFunction<void()>([this] { CreateNewPlaylist(ToolbarPresets()); }));
}

NewPlaylistButton::~NewPlaylistButton()
{
    RemoveListener(this);
}

void NewPlaylistButton::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    Button::InitAfterAllGUILoaded(shared);
    mMessagePopup = dynamic_cast<IMessagePopup*>(SharedComponentNamed(shared, "MessagePopup"));
    mTextInputPopup = dynamic_cast<ITextInputPopup*>(SharedComponentNamed(shared, "TextInputPopup"));
    mRestTextColour = GetTextColour();
    if (!IsSet(mDragOverTextColour))
        mDragOverTextColour = mRestTextColour;
    setVisible(true);
}

void NewPlaylistButton::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == this)
        DeclarativeUI::RunGuarded("NewPlaylistButton click", [this] { CreateNewPlaylist({}); });
}

bool NewPlaylistButton::OpenError(const std::string& text)
{
    if (mMessagePopup == nullptr)
        return false;
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetTitle("Error");
    mMessagePopup->SetMessage(text);
    mMessagePopup->Show();
    return true;
}

void NewPlaylistButton::CreateNewPlaylist(std::vector<DraggedPreset> presets)
{
    if (mController == nullptr || mTextInputPopup == nullptr)
        return;
    juce::Component::SafePointer<NewPlaylistButton> self(this);
    mTextInputPopup->Open(
        [self, presets = std::move(presets)](const std::string& typed) {
            if (self == nullptr || self->mController == nullptr)
                return true;
            PlaylistController& controller = *self->mController;
            std::vector<std::string> paths;
            for (const DraggedPreset& preset : presets)
                paths.push_back(preset.mPath);
            std::string name = typed;
            std::string error;
            bool created = false;
            DeclarativeUI::RunGuarded("NewPlaylistButton create",
                                      [&] { created = controller.CreatePlaylist(name, error, true, paths); });
            if (!created)
            {
                self->OpenError(error.empty() ? "The playlist could not be created." : error);
                return false;
            }
            if (!paths.empty())
                return true;
            bool added = false;
            DeclarativeUI::RunGuarded("NewPlaylistButton first song",
                                      [&] { added = controller.AddSong(name, "Song 1", error, true); });
            if (!added)
                self->OpenError(error);
            return true;
        },
        mController->MakeUniquePlaylistName(), "New Playlist", kNewPlaylistIcon, kPlaylistNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

std::vector<DraggedPreset> NewPlaylistButton::ToolbarPresets() const
{
    IBrowserCore* browser = &RequireBrowserCore(mPresetManager);
    std::vector<DraggedPreset> presets;
    const IPresetBrowserView* view = browser->View().GetBrowserView();
    const std::vector<std::int32_t> selected = view != nullptr ? view->GetSelectedRows() : std::vector<std::int32_t>();
    if (selected.size() > 1)
    {
        for (const std::string& path : browser->Stepping().GetPresetPathsFromRows(selected))
        {
            DraggedPreset preset;
            if (ReadPresetFile(preset.mData, boost::filesystem::path(path), 0))
            {
                preset.mPath = path;
                presets.push_back(std::move(preset));
            }
        }
        return presets;
    }
    DraggedPreset current;
    current.mData = mPresetManager.GetCurrentPresetData();
    current.mPath = browser->GetPresetPathByIdentity(current.mData.id, true);
    if (!current.mPath.empty())
        presets.push_back(std::move(current));
    return presets;
}

bool NewPlaylistButton::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void NewPlaylistButton::itemDragEnter(const SourceDetails& /*details*/)
{
    mDragOver = true;
    GetDrawable().SetTextColour(mDragOverTextColour);
    repaint();
}

void NewPlaylistButton::itemDragMove(const SourceDetails& details)
{
    itemDragEnter(details);
    if (details.sourceComponent != nullptr)
        details.sourceComponent->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void NewPlaylistButton::itemDragExit(const SourceDetails& details)
{
    if (details.sourceComponent != nullptr)
        details.sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragOver = false;
}

void NewPlaylistButton::itemDropped(const SourceDetails& details)
{
    if (details.sourceComponent != nullptr)
        details.sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    if (mDragOver && source != nullptr)
        DeclarativeUI::RunGuarded("NewPlaylistButton drop", [&] {
            std::vector<DraggedPreset> presets;
            if (source->mUsePrefilled)
            {
                presets = std::move(source->mPrefilledPresets);
                source->mPrefilledPresets.clear();
                source->mUsePrefilled = false;
            }
            else
                presets = source->GetDraggedPresets();
            CreateNewPlaylist(std::move(presets));
        });
    mDragOver = false;
    ShowRest();
}

void NewPlaylistButton::ShowRest()
{
    if (IsSet(mRestTextColour))
        GetDrawable().SetTextColour(mRestTextColour);
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
