// What the preset toolbar shows: the name with its modified mark (fitted to
// the name button while a preset is being edited), the like state, the
// banner, the preset information view's background, the loading signals and
// the popup of a failed load; all of it follows the preset manager.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetLoader.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/BrowserHardwareOutput.h"
#include "Preset/IPresetManager.h"
#include "widgets/buttons/Button.h"

#include "CLog.h"

#include <cmath>
#include <exception>
#include <functional>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace ui = DeclarativeUI;

/** Tells the component's accessibility clients that its title changed; false without a handler. */
bool NotifyTitleChanged(juce::Component& component)
{
    juce::AccessibilityHandler* handler = component.getAccessibilityHandler();
    if (handler == nullptr)
        return false;
    handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
    return true;
}

int TextWidth(const juce::Font& font, const std::string& text)
{
    return static_cast<int>(std::ceil(font.getStringWidthFloat(juce::String::fromUTF8(text.c_str()))));
}
} // namespace

// ---------------------------------------------------------------------------
// The preset manager's notices (what they throw stays here)

void BrowserToolbarPreset::OnPresetManagerChanged()
{
    Guarded("OnPresetManagerRefresh", [this] { OnPresetManagerRefresh(); });
}

void BrowserToolbarPreset::OnCurrentPresetChanged()
{
    Guarded("OnPresetLoaded", [this] { OnPresetLoaded(); });
}

void BrowserToolbarPreset::OnPresetLoadedAllDone()
{
    mPresetLoadedAllDone();
}

void BrowserToolbarPreset::OnPresetPartModified(const PresetDataId& id, std::int32_t slot, std::int32_t voice)
{
    Guarded("OnPresetModified", [&] { OnPresetModified(id, slot, voice); });
}

PresetDataId BrowserToolbarPreset::GetToolbarIdentity() const
{
    const PresetData current = mPresetManager->GetCurrentPresetIdentity();
    if (mPartIndex != 0 && current.parts.size() >= mPartIndex)
        return current.parts[mPartIndex - 1];
    return current.id;
}

std::string BrowserToolbarPreset::GetShownName(const PresetDataId& id) const
{
    return mPresetManager->mModified ? id.name + kModifiedMark : id.name;
}

juce::Component& BrowserToolbarPreset::NameTitleComponent()
{
    if (!mPresetNameButton->isEnabled())
        return *this;
    return *mPresetNameButton;
}

void BrowserToolbarPreset::OnPresetManagerRefresh()
{
    UpdateBanner();
    if (mPartIndex == 0)
    {
        enablementChanged();
        repaint();
    }
    OnPresetLoaded();
    UpdateLikeButton();
}

void BrowserToolbarPreset::OnPresetLoaded()
{
    const PresetDataId id = GetToolbarIdentity();
    if (mPresetNameButton != nullptr)
    {
        mPresetNameButton->SetText(GetShownName(id));
        juce::Component& titled = NameTitleComponent();
        titled.setTitle(juce::String::fromUTF8(id.name.c_str()));
        if (titled.getAccessibilityHandler() != nullptr)
        {
            if (mNameAnnounced)
                mNameAnnounced = false;
            else
                NotifyTitleChanged(titled);
        }
        mPresetNameButton->repaint();
    }
    // The list shows the loaded preset, however it was loaded (a row, a step, a path).
    if (IPresetBrowserView* view = GetBoundBrowserView())
        view->ShowCurrentPreset();
    mStopLoadPreset();
    if (id.mode == 1)
        mLoadPresetMulti();
    else
        mLoadPresetSignal();
    mLoadAnyPreset();
    EmitCurrentPresetName();
    mIsPlaylistPresetSignal(IsPlaylistPreset() ? 1 : 0);
    AfterPresetLoaded();
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->setEnabled(true);
    setEnabled(true);
    UpdatePresetBackground(mPresetManager->GetCurrentPresetIdentity().id);
}

void BrowserToolbarPreset::OnPresetModified(const PresetDataId& changed, int partIndex, int childIndex)
{
    if (mPresetManager->GetPresetLoader().IsLoadInProgress())
        return;
    if (mPresetNameButton != nullptr)
    {
        const PresetDataId id = partIndex == 0 && childIndex == -1 ? changed : GetToolbarIdentity();
        const std::string& name = id.name;
        std::string text;
        if (!name.empty())
        {
            const juce::Font font = mPresetNameButton->GetFont();
            const int width = mPresetNameButton->getWidth();
            if (TextWidth(font, name) <= width || name.size() == 1)
                text = TextWidth(font, name) <= width ? GetShownName(id) : name;
            else
            {
                const std::string tail = std::string("...") + (mPresetManager->mModified ? kModifiedMark : "");
                text = tail;
                for (std::size_t length = name.size() - 2;; --length)
                {
                    const std::string candidate = name.substr(0, length) + tail;
                    if (TextWidth(font, candidate) <= width)
                    {
                        text = candidate;
                        break;
                    }
                    if (length == 0)
                        break;
                }
            }
        }
        if (text == mPresetNameButton->GetText())
            return;
        mPresetNameButton->SetText(text);
        juce::Component& titled = NameTitleComponent();
        titled.setTitle(juce::String::fromUTF8(text.c_str()));
        NotifyTitleChanged(titled);
        mPresetNameButton->repaint();
    }
    EmitCurrentPresetName();
}

void BrowserToolbarPreset::OnPresetLoadStatus(int status)
{
    if (status == PresetLoader::kStatusReady)
    {
        for (Button* button : {mNextButton, mPreviousButton})
            if (button != nullptr)
                button->SetToggleState(false);
        mStartLoadPreset();
        return;
    }
    if (!isVisible() || mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::kError);
    if (status == PresetLoader::kStatusMissingFile)
        mMessagePopup->SetMessage("The preset can't be found.");
    else if (status == PresetLoader::kStatusUnusable)
        mMessagePopup->SetMessage(mVersionErrorMessage);
    mMessagePopup->Show();
}

void BrowserToolbarPreset::UpdateLikeButton()
{
    if (mLikeButton != nullptr)
        mLikeButton->SetToggleState(mPresetManager->GetCurrentPresetIdentity().id.isFavorite);
    RequireBrowserController().Hardware().RefreshHardwareDisplay(false);
}

void BrowserToolbarPreset::SetLikeButton(bool liked)
{
    if (mLikeButton != nullptr)
        mLikeButton->SetToggleState(liked);
}

void BrowserToolbarPreset::EmitCurrentPresetName()
{
    const PresetDataId id = GetToolbarIdentity();
    if (id.mode != 0)
        mChangeCurrentPresetMultiName(GetShownName(id));
    else
        mChangeCurrentPresetName(GetShownName(id));
}

bool BrowserToolbarPreset::IsPlaylistPreset()
{
    return GetToolbarIdentity().playlistPreset != 0;
}

void BrowserToolbarPreset::UpdateBanner()
{
    if (mBanner != nullptr)
        mBanner->SetText(InstrumentCatalog::GetDisplayName(InstrumentCatalog::kProductIndex, false));
}

void BrowserToolbarPreset::UpdatePresetBackground(const PresetDataId& id)
{
    if (mPresetBackground == nullptr)
        return;
    std::string folder = std::string("Default") + "/";
    const auto found = mBackgroundVariantCounts.find(id.type);
    if (found != mBackgroundVariantCounts.end() && found->second >= 1)
    {
        const std::size_t hash = std::hash<std::string>()(id.name);
        folder = id.type + "/" + std::to_string(hash % static_cast<std::size_t>(found->second) + 1) + "/";
    }
    const std::string path = mPresetBackgroundFolder + folder + "PRESET-INFO.png";
    if (mPresetBackground->GetImages().SetImageAttribute("bg-image", path))
        mPresetBackground->GetImages().SetImageAttribute("bg-image-hover", path);
    mPresetBackground->repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
