// The hardware output manager's screen model: building, replacing and
// dropping the description of the current controller.

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilder.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Components.h"
#include "Midi/OutputHWManager.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/IControllerFace.h"

#include "CLog.h"
#include "LogLocation.h"
#include "Resources.h"

#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
/** The description's path among the resources, or "" when there is none. A name that
    holds a path separator names no description: it never leaves the browser folder. */
std::string FindSysexDescription(const std::string& name)
{
    if (name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "BuildSysexBrowser",
                        ": [SYXML] Controller name is not a file name: ", name);
        return {};
    }
    std::string path;
    if (!Resources::GetInstance()->FindFile("controllers/browser/" + name + "-generated.xml", path, false, true))
        return {};
    return path;
}
} // namespace

void OutputHWManager::SysexDeleter::operator()(SysexComponent* root) const
{
    delete root;
}

void OutputHWManager::SysexDeleter::operator()(SysexShared* shared) const
{
    delete shared;
}

bool OutputHWManager::BuildSysexBrowser(const std::string& name, bool force)
{
    std::string wanted = name;
    if (force && mSysexRoot != nullptr)
        wanted = mSysexRoot->GetName();
    if (mSysexRoot != nullptr && mSysexRoot->GetName() == wanted && !force)
        return true;
    mSysexBrowser = nullptr;
    const std::string path = FindSysexDescription(wanted);
    if (path.empty())
    {
        mSysexRoot.reset();
        return true;
    }
    mSysexRoot.reset(new SysexComponent(wanted));
    mSysexShared.reset(new SysexShared(this, mController, mSysexRoot.get()));
    AddTvx3Creators(*mSysexShared);
    const bool built = SysexUIBuilder::BuildSysexBrowserFromFile(*mSysexShared, path);
    if (built && mSysexBrowser == nullptr)
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": Midi Controller Browser not created");
    if (!built || mSysexBrowser == nullptr)
    {
        mSysexRoot.reset();
        mSysexBrowser = nullptr;
        return false;
    }
    return true;
}

bool OutputHWManager::OfferSysexEvent(const HardwareEvent& event)
{
    if (mSysexBrowser == nullptr)
        return false;
    try
    {
        return mSysexBrowser->PropagateEvent(event);
    }
    catch (const std::exception& error)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": hardware event ", event.kind, ": ", error.what());
    }
    catch (...)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, ": hardware event ", event.kind, ": unknown error");
    }
    return true;
}

static_assert(OutputHWManager::kSysexEncoderClick == HardwareEvent::kEncoderClick &&
              OutputHWManager::kSysexSoftConnect == HardwareEvent::kSoftConnect);

bool OutputHWManager::OfferSysexKind(std::int32_t kind, bool on)
{
    HardwareEvent event;
    event.kind = kind;
    event.on = on;
    return OfferSysexEvent(event);
}

bool OutputHWManager::OfferSysexScreenButton(std::uint32_t index, bool pressed)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kScreenButton;
    event.index = static_cast<std::int32_t>(index);
    event.on = pressed;
    return OfferSysexEvent(event);
}

bool OutputHWManager::OfferSysexSplitPoint(std::uint8_t note, bool on)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kSplitPoint;
    event.note = note;
    event.on = on;
    return OfferSysexEvent(event);
}

bool OutputHWManager::OfferSysexPartEdit(std::int32_t part, const std::string& text, bool transpose, std::int32_t value)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kTranspose;
    event.index = part;
    event.text = text;
    event.on = transpose;
    event.steps = value;
    return OfferSysexEvent(event);
}

bool OutputHWManager::SysexAcceptsPresetUpdate() const
{
    return mSysexBrowser == nullptr || mSysexBrowser->AcceptsPresetUpdate();
}

void OutputHWManager::ShowPresetOnSysexTree(const JuceQuilvaneLib::PresetDataId& preset, bool resetBrowseState)
{
    mSysexBrowser->UpdateFromPreset(preset);
    if (resetBrowseState)
        mSysexBrowser->EnterRootState();
}

void OutputHWManager::DisplaySysexTree()
{
    mSysexBrowser->Display(true);
}

bool OutputHWManager::SysexShowFilterInfo(const FilterInfo& item)
{
    if (mSysexBrowser == nullptr)
        return false;
    mSysexBrowser->EmitFilterInfo(item);
    return true;
}

void OutputHWManager::SysexHotswappedSlot(std::int32_t part)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitHotswappedSlot(part);
}

void OutputHWManager::SysexEnterSlotState()
{
    mSysexBrowser->EmitAddOrReplaceText(mAddPartText);
    mSysexBrowser->UpdateAddPartText();
    mSysexBrowser->EnterSlotState();
}

void OutputHWManager::SysexControlledPartChanged(std::int32_t part)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->UpdateControlledSlot(part);
}

void OutputHWManager::SysexLeaveFiltersPage(bool partTargeted)
{
    // Left by a state change of the model, the page leaves it to that change: a state entered
    // meanwhile would run inside it and be overridden by the state it is entering.
    if (mSysexBrowser == nullptr || mSysexBrowser->IsChangingState())
        return;
    if (partTargeted)
        mSysexBrowser->EnterSlotState();
    else
        mSysexBrowser->EnterRootState();
}

void OutputHWManager::OfferSysexParameterRequest()
{
    ParamDisplayRequest request;
    request.valid = true;
    request.notMode4 = !mMode4Assignment;
    request.name = mParamName;
    request.valueText = mValueText;
    request.value = mRequestValue;
    HardwareEvent shown;
    shown.kind = HardwareEvent::kParamDisplay;
    shown.request = &request;
    OfferSysexEvent(shown);
}

void OutputHWManager::OnEncoderTurn(std::int32_t steps, float value)
{
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    turn.steps = steps;
    turn.value = value;
    if (OfferSysexEvent(turn))
        return;
    // Not consumed by a screen: the essential edition's state, then the controller's preset browsing.
    OnBrowseTurn(steps, value);
}

void OutputHWManager::RequireBrowserController() const
{
    if (mController == nullptr)
        return;
    JuceQuilvaneLib::RequireBrowserController(mController->GetPresetManager());
}

std::vector<std::string> OutputHWManager::GetPlaylistNames() const
{
    if (mController == nullptr)
        return {};
    RequireBrowserController();
    const JuceQuilvaneLib::IPlaylistController* playlists =
        mController->GetPresetManager()->RequireBrowserController().GetPlaylistController();
    return playlists != nullptr ? playlists->GetPlaylistNames() : std::vector<std::string>();
}

void OutputHWManager::BrowseFilter(std::int32_t step, std::int32_t flag, float value)
{
    (void)flag;
    RequireBrowserController();
    if (mServices.filterBrowseStep)
        mServices.filterBrowseStep(step, value);
}

void OutputHWManager::OnFilterPress(bool pressed)
{
    RequireBrowserController();
    if (mServices.filterValidate)
        mServices.filterValidate(pressed);
}

std::vector<std::string> OutputHWManager::GetFilterValues(std::int32_t list, const std::string& type) const
{
    RequireBrowserController();
    return mServices.filterValues ? mServices.filterValues(list, type) : std::vector<std::string>();
}

std::int32_t OutputHWManager::GetFilterValueIndex(std::int32_t list, const std::string& value) const
{
    RequireBrowserController();
    return mServices.filterValueIndex ? mServices.filterValueIndex(list, value) : -1;
}

void OutputHWManager::RunFilterQuery()
{
    RequireBrowserController();
    if (mServices.runFilterQuery)
        mServices.runFilterQuery();
}

FilterInfo* OutputHWManager::GetRememberedFilter()
{
    if (mFilterCategory < 0 || mFilterCategory >= kRememberedFilterCount)
        return nullptr;
    return &mRememberedFilters[static_cast<std::size_t>(mFilterCategory)];
}

void OutputHWManager::RefreshBrowser(std::int32_t slot)
{
    (void)slot;
    RequireBrowserController();
    if (mServices.refreshBrowser)
        mServices.refreshBrowser();
}

void OutputHWManager::HighlightFirstResult()
{
    RequireBrowserController();
    if (mServices.highlightFirstResult)
        mServices.highlightFirstResult();
}

void OutputHWManager::LoadPresetFile(const std::string& path)
{
    RequireBrowserController();
    if (mServices.loadPresetFile)
        mServices.loadPresetFile(path);
}

std::string OutputHWManager::SaveCurrentPresetFile()
{
    return mServices.saveCurrentPresetFile ? mServices.saveCurrentPresetFile() : std::string();
}

void OutputHWManager::SelectSlotFromHardware(std::int32_t slot)
{
    if (!mServices.slotMode || !mServices.slotMode())
        return;
    if (mServices.selectSlot)
        mServices.selectSlot(slot);
    if (mServices.refreshBrowser)
        mServices.refreshBrowser();
}

void OutputHWManager::EmitLikedMode(bool on)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitLikedMode(on);
}

void OutputHWManager::EmitRefreshFilters()
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitRefreshFilters();
}

bool OutputHWManager::SetActivePlaylist()
{
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kWarning, "SetActivePlaylist",
                    "TODO: setting active playlist not implemented");
    return true;
}
} // namespace Quilvane::WrapperLib
