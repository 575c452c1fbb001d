// How the preset toolbar acts: previous and next step through the browser's
// selection and show the new name at once, while the preset itself loads only
// once no further step arrives within the load delay; the preset list, the
// buttons' clicks, the keyboard shortcuts and saving.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"
#include "PresetBrowser/BrowserFilterLists.h"

#include "Preset/PresetData.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetSaveRules.h"
#include "PresetBrowser/PresetLikes.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/ActiveFiltersModel.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/PresetLookups.h"
#include "Preset/IPresetManager.h"
#include "Utils/KeyModifiers.h"
#include "widgets/buttons/Button.h"
#include "widgets/frame/ATopLevelComponent.h"

#include "CLog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
namespace ui = DeclarativeUI;

using KeyModifiers::CtrlOrCmdWithoutAlt;

/** A press and a release in the middle of the component, from the main mouse source. */
void SimulateClick(juce::Component& component)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(source, centre, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 1,
                                 false);
    component.mouseDown(event);
    component.mouseUp(event.withNewPosition(centre));
}
} // namespace

// ---------------------------------------------------------------------------
// Previous, next and the delayed load

bool BrowserToolbarPreset::IsSavePopupShowing() const
{
    if (mSavePopup == nullptr)
        return false;
    if (mSavePopup->isVisible())
        return true;
    auto* popup = dynamic_cast<ATopLevelComponent*>(mSavePopup);
    return popup != nullptr && popup->GetTransparentPanel().isVisible();
}

void BrowserToolbarPreset::LoadNextPreset(double amount)
{
    StepPreset(true, amount);
}

void BrowserToolbarPreset::LoadPreviousPreset(double amount)
{
    StepPreset(false, amount);
}

void BrowserToolbarPreset::StepPreset(bool next, double amount)
{
    if (amount <= 0.0 || IsSavePopupShowing())
        return;
    CLog::LogParts("preset", CLog::kNotice, next ? "Load Next Preset - val:" : "Load Previous Preset - val:", amount);
    IBrowserCore& browser = RequireBrowserController();
    if (browser.GetPresetManager() != nullptr)
        browser.GetPresetManager()->NotifyBeforePresetStep();
    if ((next ? StepToNextPreset() : StepToPreviousPreset()).first)
        return;
    if ((next ? browser.Stepping().SelectNextPreset(true) : browser.Stepping().SelectPreviousPreset(true)) < 0)
        return;
    ScheduleCurrentPresetLoad();
}

void BrowserToolbarPreset::ScheduleCurrentPresetLoad()
{
    IBrowserCore& browser = RequireBrowserController();
    const std::string path = browser.GetModel().mCurrentPath;
    if (!browser.IsPathLoadable(path))
        return;
    mSelectedPresetPath = path;
    const PresetDataId& selected = browser.GetModel().mCurrentId;
    CLog::LogParts("preset", CLog::kNotice, "PreviousNextReloadTimer Selected : ", selected.packName, ",",
                   selected.name);
    if (mPresetNameButton != nullptr)
    {
        mPresetNameButton->SetText(selected.name);
        mPresetNameButton->setTitle(juce::String::fromUTF8(selected.name.c_str()));
        if (juce::AccessibilityHandler* handler = mPresetNameButton->getAccessibilityHandler())
        {
            if (handler->hasFocus(false))
                handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
            else
                browser.View().Announce(selected.name);
            mNameAnnounced = true;
        }
        mPresetNameButton->repaint();
    }
    stopTimer(kPreviousNextReloadTimer);
    startTimer(kPreviousNextReloadTimer, mLoadDelayMs);
}

void BrowserToolbarPreset::timerCallback(int timerId)
{
    if (timerId > kPreviousNextReloadTimer)
        return;
    Guarded("PreviousNextReloadTimer", [this] {
        stopTimer(kPreviousNextReloadTimer);
        IBrowserCore& browser = RequireBrowserController();
        UpdatePresetBackground(browser.GetLookups().GetPresetInfoByPath(mSelectedPresetPath));
        browser.Stepping().LoadPresetFromPath(1, 0, mSelectedPresetPath, 3);
    });
}

// ---------------------------------------------------------------------------
// The preset list

void BrowserToolbarPreset::OpenPresetList(ui::SmartComponent* /*component*/)
{
    if (mPresetNameButton == nullptr)
        return;
    if (mPopupContainer != nullptr)
    {
        mPopupContainer->Show();
        return;
    }
    IBrowserCore& browser = RequireBrowserController();
    mPresetPopupMenu.mAttachComponent = mPresetNameButton;
    mPresetPopupMenu.mCurrentPreset = browser.GetModel().mCurrentId;
    mPresetNameButton->SetToggleState(true);
    mPresetPopupMenu.mShowFilterSection =
        browser.HasAtMostOneActiveFilter() || browser.View().GetViewMode() == 1 || browser.View().GetViewMode() == 2;
    const std::int32_t result = mPresetPopupMenu.ShowPopupMenu(1, true);
    mPresetNameButton->SetToggleState(false);
    if (result <= 0)
        return;
    TakePresetListChoice(result);
}

void BrowserToolbarPreset::TakePresetListChoice(std::int32_t result)
{
    IBrowserCore& browser = RequireBrowserController();
    const PresetDataId chosen = mPresetPopupMenu.mCurrentPreset;
    const std::string path = browser.GetPresetPathByIdentity(chosen, true);
    const auto& rows = browser.GetModel().mRows;
    const bool listed =
        std::any_of(rows.begin(), rows.end(), [&path](const auto& row) { return row.mFilePath == path; });
    if (browser.View().GetViewMode() == 0 || !listed)
    {
        browser.ResetFilters(true);
        mPresetSelectedInToolbar();
        if (result > mPresetPopupMenu.mAllPresetsEntryEnd + mPresetPopupMenu.mFilterEntryCount)
        {
            browser.Filters().GetTypesFilter().SetSelection({chosen.type}, false);
            if (mPresetPopupMenu.mShowAllSubtypes)
                browser.Filters().GetSubtypesFilter().SetSelection({chosen.subtype}, false);
            const auto& types = mPresetPopupMenu.mSubtypeTypes;
            if (std::find(types.begin(), types.end(), chosen.type) != types.end())
                browser.Filters().GetSubtypesFilter().SetSelection({chosen.subtype}, false);
            browser.GetActiveFilters().Update();
            browser.RunFilterQuery(true, true);
        }
    }
    browser.Stepping().SetCurrentPreset(chosen, path, -1);
    ScheduleCurrentPresetLoad();
}

void BrowserToolbarPreset::HidePopupContainer()
{
    if (mPopupContainer != nullptr)
        mPopupContainer->Hide();
}

// ---------------------------------------------------------------------------
// Clicks and keys

void BrowserToolbarPreset::onSmartComponentClicked(ui::SmartComponent* component, const juce::MouseEvent* /*event*/)
{
    if (component == nullptr)
        return;
    Guarded("onSmartComponentClicked", [this, component] {
        if (component == mSettingsButton)
        {
            if (mSettingsButton->GetToggleState())
                ShowSettingsMenu();
        }
        else if (component == mNextButton)
            LoadNextPreset(1.0);
        else if (component == mPreviousButton)
            LoadPreviousPreset(1.0);
        else if (component == mPresetNameButton)
            OpenPresetList(component);
        else if (component == mLikeButton)
            RequireBrowserController().Likes().SetCurrentPresetFavorite(mLikeButton->GetToggleState());
    });
}

bool BrowserToolbarPreset::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    if ((code == 'L' || code == 'l') && CtrlOrCmdWithoutAlt(mods))
    {
        if (mLikeButton != nullptr)
            SimulateClick(*mLikeButton);
        return true;
    }
    if (code == juce::KeyPress::upKey)
    {
        Guarded("keyPressed", [this] { LoadPreviousPreset(1.0); });
        return true;
    }
    if (code == juce::KeyPress::downKey)
    {
        Guarded("keyPressed", [this] { LoadNextPreset(1.0); });
        return true;
    }
    if (code >= '1' && code <= '9' && CtrlOrCmdWithoutAlt(mods))
        return true; // the result list's own shortcuts; this toolbar has no list to pass them to
    return SmartComponent::keyPressed(key);
}

void BrowserToolbarPreset::FocusLibraryButton()
{
    if (mLibraryButton != nullptr)
        mLibraryButton->grabKeyboardFocus();
}

void BrowserToolbarPreset::ShowBankInBrowser(const std::string& /*bank*/, bool /*flag*/)
{
    if (GetBoundBrowserView() == nullptr)
        return;
    // The browser view selects banks itself; with an empty bank filter nothing happens.
    (void)RequireBrowserController();
}

// ---------------------------------------------------------------------------
// Saving

void BrowserToolbarPreset::Save(SaveRequest& request)
{
    IBrowserCore& browser = RequireBrowserController();
    const int requestedPart = request.partIndex;
    // The controller's save rules pick the identity and turn a plain save it refuses into a save as.
    PresetDataId id;
    PresetSaveOptions options;
    options.part = request.partIndex;
    browser.Saves().GetPresetToSave(id, options);
    request.saveAs = request.saveAs || options.mustUseSaveAs;
    request.partIndex = options.part;
    mSavePartIndex = request.partIndex;
    if (request.saveAs)
    {
        OpenSavePopup(id, requestedPart);
        return;
    }
    id.lastSaveTime = static_cast<std::uint64_t>(IBrowserCore::NowSeconds());
    PopupSaveOk(id);
}

void BrowserToolbarPreset::OpenSavePopup(const PresetDataId& id, int partIndex)
{
    RequireSavePopup();
    if (auto* popup = dynamic_cast<PresetSavePopup*>(mSavePopup))
    {
        popup->SetPresetToSave(id, this, partIndex);
        popup->Show();
    }
    else if (auto* container = dynamic_cast<ATopLevelComponent*>(mSavePopup))
        container->Show();
    else if (mSavePopup != nullptr)
        mSavePopup->setVisible(true);
}

bool BrowserToolbarPreset::SaveCurrentPreset(const PresetDataId& id, int partIndex)
{
    (void)RequireBrowserController();
    PresetData preset = mPresetManager->GetCurrentPresetData();
    if (partIndex > 0)
    {
        if (static_cast<std::size_t>(partIndex) > preset.parts.size())
            return false;
        preset.parts[static_cast<std::size_t>(partIndex - 1)] = id;
    }
    else
        preset.id = id;
    if (!mPresetManager->SaveToFileFromFullPath(preset, partIndex, true, 1))
        return false;
    if (partIndex == 0)
    {
        PresetData current = mPresetManager->GetCurrentPresetData();
        current.id = id;
        mPresetManager->SetCurrentPresetData(current);
        mPresetManager->MarkModified(false);
        // The saved preset is the current one now: the toolbar and the other views show it.
        mPresetManager->PostMessage(1);
    }
    return true;
}

void BrowserToolbarPreset::PopupSaveOk(PresetDataId& id)
{
    (void)RequireBrowserController();
    if (SaveCurrentPreset(id, mSavePartIndex))
    {
        mSaveDone();
        return;
    }
    CLog::LogParts("preset", CLog::kError, "BrowserToolbarPreset", ":", 498, " [", "PopupSaveOk", "] ",
                   "could not save preset ... ", GetIdentitySummary(id));
}

void BrowserToolbarPreset::PopupSaveClosed()
{
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->SetToggleState(false);
}

void BrowserToolbarPreset::OnSavePreset(const PresetDataId& id, bool /*save*/)
{
    Guarded("OnSavePreset", [this, &id] {
        PresetDataId saved = id;
        PopupSaveOk(saved);
    });
}

void BrowserToolbarPreset::OnSavePopupClosed()
{
    Guarded("OnSavePopupClosed", [this] { PopupSaveClosed(); });
}

void BrowserToolbarPreset::RequestSave()
{
    mSaveSignal(1);
}
} // namespace Quilvane::JuceQuilvaneLib
