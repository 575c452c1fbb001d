// The screen model of the current controller: building, replacing and dropping its
// description, and the events offered to it.

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilder.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Components.h"
#include "Midi/SysexScreenModel.h"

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

SysexScreenModel::SysexScreenModel(OutputHWManager& screensHost, IControllerFace* controller)
    : mScreensHost(screensHost), mController(controller)
{
}

void SysexScreenModel::SysexDeleter::operator()(SysexComponent* root) const
{
    delete root;
}

void SysexScreenModel::SysexDeleter::operator()(SysexShared* shared) const
{
    delete shared;
}

bool SysexScreenModel::BuildSysexBrowser(const std::string& name, bool force)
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
    mSysexShared.reset(new SysexShared(&mScreensHost, mController, mSysexRoot.get()));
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

bool SysexScreenModel::OfferSysexEvent(const HardwareEvent& event)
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

static_assert(SysexScreenModel::kSysexEncoderClick == HardwareEvent::kEncoderClick &&
              SysexScreenModel::kSysexSoftConnect == HardwareEvent::kSoftConnect);

bool SysexScreenModel::OfferSysexKind(std::int32_t kind, bool on)
{
    HardwareEvent event;
    event.kind = kind;
    event.on = on;
    return OfferSysexEvent(event);
}

bool SysexScreenModel::OfferSysexScreenButton(std::uint32_t index, bool pressed)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kScreenButton;
    event.index = static_cast<std::int32_t>(index);
    event.on = pressed;
    return OfferSysexEvent(event);
}

bool SysexScreenModel::OfferSysexSplitPoint(std::uint8_t note, bool on)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kSplitPoint;
    event.note = note;
    event.on = on;
    return OfferSysexEvent(event);
}

bool SysexScreenModel::OfferSysexPartEdit(std::int32_t part, const std::string& text, bool transpose,
                                          std::int32_t value)
{
    HardwareEvent event;
    event.kind = HardwareEvent::kTranspose;
    event.index = part;
    event.text = text;
    event.on = transpose;
    event.steps = value;
    return OfferSysexEvent(event);
}

bool SysexScreenModel::SysexAcceptsPresetUpdate() const
{
    return mSysexBrowser == nullptr || mSysexBrowser->AcceptsPresetUpdate();
}

void SysexScreenModel::ShowPresetOnSysexTree(const JuceQuilvaneLib::PresetDataId& preset, bool resetBrowseState)
{
    mSysexBrowser->UpdateFromPreset(preset);
    if (resetBrowseState)
        mSysexBrowser->EnterRootState();
}

void SysexScreenModel::DisplaySysexTree()
{
    mSysexBrowser->Display(true);
}

bool SysexScreenModel::SysexShowFilterInfo(const FilterInfo& item)
{
    if (mSysexBrowser == nullptr)
        return false;
    mSysexBrowser->EmitFilterInfo(item);
    return true;
}

void SysexScreenModel::SysexHotswappedSlot(std::int32_t part)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitHotswappedSlot(part);
}

void SysexScreenModel::SysexEnterSlotState(const std::string& addPartText)
{
    mSysexBrowser->EmitAddOrReplaceText(addPartText);
    mSysexBrowser->UpdateAddPartText();
    mSysexBrowser->EnterSlotState();
}

void SysexScreenModel::SysexControlledPartChanged(std::int32_t part)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->UpdateControlledSlot(part);
}

void SysexScreenModel::SysexLeaveFiltersPage(bool partTargeted)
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

void SysexScreenModel::OfferSysexParameterRequest(bool notMode4, const std::string& name, const std::string& valueText,
                                                  std::int32_t value)
{
    ParamDisplayRequest request;
    request.valid = true;
    request.notMode4 = notMode4;
    request.name = name;
    request.valueText = valueText;
    request.value = value;
    HardwareEvent shown;
    shown.kind = HardwareEvent::kParamDisplay;
    shown.request = &request;
    OfferSysexEvent(shown);
}

void SysexScreenModel::EmitLikedMode(bool on)
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitLikedMode(on);
}

void SysexScreenModel::EmitRefreshFilters()
{
    if (mSysexBrowser != nullptr)
        mSysexBrowser->EmitRefreshFilters();
}

} // namespace Quilvane::WrapperLib
