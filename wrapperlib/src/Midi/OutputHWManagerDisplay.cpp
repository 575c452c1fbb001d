// The hardware output manager's parameter and preset display: the payloads of
// a moved parameter with their refresh, lock and return timers, the preset or
// browse position by controller model, the like message, the browse encoder
// and the screen buttons, and the soft connection.

#include "Midi/ControllerDescription.h"
#include "Midi/OutputHWManager.h"
#include "Midi/Tvxe3BrowserStates.h"

#include "CLog.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace Quilvane::WrapperLib
{
using JuceQuilvaneLib::PresetData;
using JuceQuilvaneLib::PresetDataId;

namespace
{
std::string ByteText(int value)
{
    return std::string(1, static_cast<char>(value));
}

int Value127(float value)
{
    return static_cast<int>(value * 127.0f);
}

/** Controls whose moves the screen does not follow (modulation, expression, the pedals,
    aftertouch). */
bool IsSilentControl(std::int32_t controlNumber)
{
    switch (controlNumber)
    {
    case 1:
    case 11:
    case 64:
    case 66:
    case 67:
    case 68:
    case 129:
        return true;
    default:
        return false;
    }
}

bool IdentityDiffers(const PresetDataId& first, const PresetDataId& second)
{
    return first.name != second.name || first.packName != second.packName ||
           first.instrumentIndex != second.instrumentIndex;
}

/** Two parts, each with its instrument. */
bool IsTwoPartPreset(const PresetData& preset)
{
    return preset.id.mode != 0 && preset.id.instrumentPart1 != 0 && preset.id.instrumentPart2 != 0;
}

const std::string& TypeText(const PresetDataId& id)
{
    return id.subtype.empty() ? id.type : id.subtype;
}
} // namespace

std::pair<std::uint16_t, std::uint16_t> CategoryIcons(const std::string& category)
{
    static const std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> kIcons = {
        {"Bass", {3, 4}},
        {"Keys", {24, 25}},
        {"Lead", {26, 27}},
        {"Pad", {33, 34}},
        {"Piano", {40, 41}},
        {"Electric Piano", {13, 14}},
        {"Organ", {31, 32}},
        {"Strings", {49, 50}},
        {"Brass & Winds", {5, 6}},
        {"Drums", {11, 12}},
        {"Sequence", {45, 46}},
        {"Vocal", {55, 56}},
        {"Sound Effects", {47, 48}},
        {"Custom", {53, 54}},
        {"Template", {51, 0}},
    };
    const auto found = kIcons.find(category);
    return found != kIcons.end() ? found->second : std::pair<std::uint16_t, std::uint16_t>{0, 0};
}

std::string DisplayUnit(const std::string& unit)
{
    if (unit.rfind("s-ms", 0) == 0)
        return "s";
    if (unit.rfind("ms-s", 0) == 0)
        return "ms";
    return unit;
}

// ---- Timers

bool OutputHWManager::IsTimerRunning(int id) const
{
    return id >= 0 && id < kTimerCount && mTimers[id] != nullptr && mTimers[id]->IsRunning();
}

void OutputHWManager::StartTimer(int id, int milliseconds)
{
    if (mTimers[id] != nullptr)
        mTimers[id]->Start(milliseconds);
}

void OutputHWManager::OnTimer(int id)
{
    if (id < 0 || id >= kTimerCount)
        return;
    if (mTimers[id] != nullptr)
        mTimers[id]->Stop();
    switch (id)
    {
    case kReturnTimer:
        if (mScreenModel.GetSysexBrowser() != nullptr)
            mScreenModel.DisplaySysexTree();
        else if (IsTvxe3())
            for (const std::string& message : mScreen.GetScreenMessages())
            {
                if (!message.empty())
                    SendDisplayText(message, false);
            }
        else
            SendDisplayText(std::string(mScreen.GetRememberedText()), true);
        if (mServices.setStatusText)
            mServices.setStatusText({});
        break;
    case kRefreshTimer:
    case kRepeatTimer:
    case kTooltipTimer:
        RefreshParameter(id);
        break;
    case kLikedTimer:
        mLights.CopyPresetModified();
        ShowPreset(mShownPreset, true, false);
        break;
    case kLoadLaterTimer:
        LoadSelectedLater();
        break;
    case kButtonLEDsTimer:
        if (mButtonLEDsPending && IsTvxe3())
        {
            UpdatePartLEDState();
            SendScreenButtonLEDs();
        }
        mButtonLEDsPending = false;
        break;
    default:
        break;
    }
}

// ---- Parameter display

void OutputHWManager::DisplayParameterChange(std::uint32_t paramId, std::int32_t controlNumber, bool mode4Assignment,
                                             bool valueApplied, float value)
{
    if (!mServices.describeParameter)
        return;
    // One parameter at a time: another one moved within the lock waits for its end.
    if (IsTimerRunning(kLockTimer))
    {
        if (static_cast<std::int32_t>(paramId) != mLastParamId)
            return;
    }
    else
    {
        StartTimer(kLockTimer, kParamLockMs);
    }
    mControlNumber = controlNumber;
    mMode4Assignment = mode4Assignment;
    mLastParamId = static_cast<std::int32_t>(paramId);

    const DisplayedParameter facts = mServices.describeParameter(paramId, value);
    if (!facts.displayable)
        return;
    std::string name = facts.unassigned ? std::string("Unassigned") : facts.name;
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    if (name != mParamName)
    {
        mParamName = name;
        mNameChanged = true;
    }
    mTooltipTextParamId = -1;
    std::string valueText;
    if (facts.unassigned)
    {
        valueText = std::to_string(Value127(value));
    }
    else if (facts.tooltipIndex >= 0)
    {
        // The engine writes the text of the index asked for.
        if (mServices.writeParameter)
            mServices.writeParameter(facts.tooltipUpdateId, static_cast<float>(facts.tooltipIndex));
        if (facts.tooltipTextId >= 0)
        {
            mTooltipTextParamId = static_cast<std::int32_t>(facts.tooltipTextId);
            mTooltipUpdateParamId = static_cast<std::int32_t>(facts.tooltipUpdateId);
            mTooltipIndex = facts.tooltipIndex;
        }
    }
    else
    {
        valueText = facts.valueText;
    }
    if (!valueText.empty())
        mValueText = valueText;
    if (!valueApplied)
        mValueText += "*";
    BuildParameterDisplay(value);

    if (!IsTimerRunning(kRefreshTimer) && !IsTimerRunning(kRepeatTimer))
    {
        SendParameterPayload();
        StartTimer(kRefreshTimer, kRefreshMs);
    }
    if (mTooltipTextParamId != -1)
        StartTimer(kTooltipTimer, 300);
    StartTimer(kReturnTimer, 2000);
}

void OutputHWManager::BuildParameterDisplay(float value)
{
    if (mScreenModel.GetSysexBrowser() != nullptr)
    {
        mRequestValid = true;
        mRequestValue = Value127(value);
        return;
    }
    mParameterPayload = IsTvxe3() ? BuildTvxe3ParameterPayload(value) : BuildKeyedParameterPayload(value);
}

void OutputHWManager::SendParameterPayload()
{
    if (IsSilentControl(mControlNumber))
        return;
    if (mScreenModel.GetSysexBrowser() == nullptr)
    {
        SendDisplayText(mParameterPayload, false);
        return;
    }
    if (mRequestValid)
        mScreenModel.OfferSysexParameterRequest(!mMode4Assignment, mParamName, mValueText, mRequestValue);
}

void OutputHWManager::RefreshParameter(int type)
{
    bool again = type == kRefreshTimer;
    if (mTooltipTextParamId != -1 && mLastParamId != -1)
    {
        if (mServices.writeParameter)
            mServices.writeParameter(static_cast<std::uint32_t>(mTooltipUpdateParamId),
                                     static_cast<float>(mTooltipIndex));
        mValueText = mServices.parameterText ? mServices.parameterText(static_cast<std::uint32_t>(mTooltipTextParamId))
                                             : std::string();
        const float value =
            mServices.parameterValue ? mServices.parameterValue(static_cast<std::uint32_t>(mLastParamId)) : 0.0f;
        BuildParameterDisplay(value);
        again = again || IsTimerRunning(kTooltipTimer);
    }
    SendParameterPayload();
    if (mServices.setStatusText)
        mServices.setStatusText(mParamName + " " + mValueText);
    const auto now = mServices.now ? mServices.now() : std::chrono::steady_clock::now();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - mLastDisplayTime).count();
    if (mServices.announce)
    {
        if (mNameChanged || since > 2000)
        {
            mServices.announce(mParamName);
            mNameChanged = false;
        }
        else if (since > 300 && !mValueText.empty())
        {
            mServices.announce(mValueText);
        }
    }
    mLastDisplayTime = now;
    if (again)
        StartTimer(kRepeatTimer, kRefreshMs);
}

std::string OutputHWManager::BuildTvxe3ParameterPayload(float value) const
{
    if (mValueText.empty())
        return mParameterPayload;
    const std::string name = mParamName.size() >= kMaxNameChars ? mParamName.substr(0, 13) + "..." : mParamName;
    return BuildTypedPayload(mMode4Assignment ? 20 : 21, {{1, name}, {2, mValueText}, {3, ByteText(Value127(value))}},
                             true);
}

std::string OutputHWManager::BuildKeyedParameterPayload(float value) const
{
    if (mValueText.empty())
        return mParameterPayload;
    return SerializeKeyedFields({{1, mParamName},
                                 {2, mValueText},
                                 {3, ""},
                                 {4, "c" + ByteText(mControlNumber) + ByteText(Value127(value)) + ";"}});
}

// ---- Preset display

std::optional<PresetData> OutputHWManager::GetLoadedPreset() const
{
    return mServices.loadedPreset ? mServices.loadedPreset() : std::nullopt;
}

void OutputHWManager::ShowLoadedPreset(bool resetBrowseState)
{
    if (const std::optional<PresetData> loaded = GetLoadedPreset())
        ShowPreset(*loaded, resetBrowseState, true);
}

void OutputHWManager::OnPresetLoaded(const PresetData& record, std::int32_t first, std::int32_t second)
{
    (void)first;
    (void)second;
    ShowPreset(record, true, true);
}

bool OutputHWManager::UpdateShownIsNotLoaded(const PresetData& loaded)
{
    const std::int32_t target = GetTargetPart();
    const PresetData& shown = mShownPreset;
    bool differs = false;
    if (target > 0 && loaded.parts.size() >= static_cast<std::size_t>(target))
        differs = IdentityDiffers(shown.id, loaded.parts[static_cast<std::size_t>(target - 1)]);
    else if (loaded.id.instrumentIndex == 60 && !IsTwoPartPreset(loaded) && !loaded.parts.empty())
    {
        if (!shown.parts.empty())
            differs = IdentityDiffers(shown.parts[0], loaded.parts[0]);
        else
            differs = IdentityDiffers(shown.id, loaded.id.mode == 0 ? loaded.parts[0] : loaded.id);
    }
    else
        differs = IdentityDiffers(shown.id, loaded.id);
    // A multi made in memory of the current preset shows its parts as the loaded preset.
    if (target == 0 && differs && IsTwoPartPreset(loaded) && loaded.id.instrumentIndex == 60 && !loaded.parts.empty() &&
        loaded.id.isConvertedToMulti && shown.id.name == loaded.id.name)
    {
        const bool matchesPart = !IdentityDiffers(shown.id, loaded.parts[0]) ||
                                 (loaded.parts.size() > 1 && !IdentityDiffers(shown.id, loaded.parts[1]));
        if (matchesPart)
            differs = false;
    }
    return differs;
}

void OutputHWManager::ShowPreset(const PresetData& preset, bool resetBrowseState, bool isLoaded)
{
    if (mScreenModel.GetSysexBrowser() != nullptr && !mScreenModel.SysexAcceptsPresetUpdate())
        return;
    // The screens read the shown preset's identity only; its values (a whole instrument's, for
    // a loaded preset) stay with the record they came with.
    if (&preset != &mShownPreset)
    {
        mShownPreset.id = preset.id;
        mShownPreset.parts = preset.parts;
        mShownPreset.subParts = preset.subParts;
        mShownPreset.values.clear();
        mShownPreset.textValues.clear();
    }
    const std::optional<PresetData> loaded = GetLoadedPreset();
    if (isLoaded)
        mShownIsNotLoaded = false;
    else if (loaded)
        mShownIsNotLoaded = UpdateShownIsNotLoaded(*loaded);
    if (mScreenModel.GetSysexBrowser() != nullptr)
    {
        mScreenModel.ShowPresetOnSysexTree(mShownIsNotLoaded || !loaded ? mShownPreset.id : loaded->id,
                                           resetBrowseState);
        return;
    }
    if (IsTvxe3())
    {
        if (resetBrowseState)
            EnterBrowseState(kBrowsingPresetsState);
        ShowPresetOnTvxe3(loaded);
    }
    else
        ShowPresetOnOthers(loaded);
}

std::string OutputHWManager::GetPresetDisplayName(const PresetData& preset) const
{
    const std::int32_t target = GetTargetPart();
    std::string name;
    if (target == 0)
        name = preset.id.name;
    else
    {
        const std::optional<PresetData> loaded = GetLoadedPreset();
        if (mShownIsNotLoaded)
            name = loaded && preset.id.name == loaded->id.name ? std::string() : preset.id.name;
        else if (loaded && loaded->parts.size() >= static_cast<std::size_t>(target))
            name = loaded->parts[static_cast<std::size_t>(target - 1)].name;
    }
    if (!name.empty())
        return name;
    return IsTalvexMk3() && target != 0 ? preset.id.name : std::string("Browse to load");
}

std::string OutputHWManager::InstrumentText(const PresetData& preset, std::int32_t target) const
{
    const auto nameOf = [this](std::int64_t index) {
        return index > 104 || !mServices.instrumentName ? std::string()
                                                        : mServices.instrumentName(static_cast<std::int32_t>(index));
    };
    if (target > 0)
        return preset.parts.size() >= static_cast<std::size_t>(target)
                   ? nameOf(preset.parts[static_cast<std::size_t>(target - 1)].instrumentIndex)
                   : std::string();
    std::int64_t index = preset.id.instrumentIndex;
    // The preset player's own numbers stand for the instrument of their first part.
    const bool player = index == 1 || index == 50 || index == 60;
    if (player && !(IsTwoPartPreset(preset) && (index == 60 || index == 1)))
    {
        if (preset.id.instrumentPart1 != 0)
            index = preset.id.instrumentPart1;
        else if (preset.id.instrumentPart2 != 0)
            index = preset.id.instrumentPart2;
        else if (preset.parts.size() < 2)
            index = 0;
        else
            index = preset.parts[0].instrumentIndex != 0 ? preset.parts[0].instrumentIndex
                                                         : preset.parts[1].instrumentIndex;
    }
    return nameOf(index);
}

void OutputHWManager::ShowPresetOnOthers(const std::optional<PresetData>& loaded)
{
    const PresetData& shown = mShownPreset;
    if (const auto playlist = mServices.playlistTexts ? mServices.playlistTexts(mShownIsNotLoaded, true) : std::nullopt)
    {
        SendDisplayText(SerializeKeyedFields({{1, playlist->first}, {2, playlist->second}, {3, playlist->first}}),
                        true);
        return;
    }
    const std::int32_t target = GetTargetPart();
    const std::string instrument = InstrumentText(shown, target);
    const bool asLoaded = !mShownIsNotLoaded || (loaded && shown.id.name == loaded->id.name);
    const std::string name = (asLoaded ? "*" : " ") + GetPresetDisplayName(shown);
    const std::string liked = target == 0 && shown.id.isFavorite ? GetLikedMarker() : std::string();
    const std::string first = target == 0 ? (instrument.empty() ? std::string("Preset") : instrument)
                                          : "Part" + std::to_string(target) + " " +
                                                (instrument.empty() ? std::string("Replace") : instrument);
    SendDisplayText(SerializeKeyedFields({{1, first}, {2, name}, {3, TypeText(shown.id)}, {4, liked}}), true);
}

void OutputHWManager::ShowPresetOnTvxe3(const std::optional<PresetData>& loaded)
{
    const PresetData& shown = mShownPreset;
    // The part and button lights follow the loaded preset at most every 100 ms.
    if (!mShownIsNotLoaded)
    {
        if (IsTimerRunning(kButtonLEDsTimer))
            mButtonLEDsPending = true;
        else
        {
            UpdatePartLEDState();
            SendScreenButtonLEDs();
            StartTimer(kButtonLEDsTimer, 100);
        }
    }
    const std::int32_t target = GetTargetPart();
    const std::string iconLine = target == 0 ? BuildIconLine(0, "") : BuildIconLine(42, mAddPartText);
    KeyedFields fields = {{1, GetPresetDisplayName(shown)}};
    if (target == 0 && GetBrowseStateId() == kControllingPartState)
    {
        fields[2] = "Controlling Part " + std::to_string(mPartLEDState - 1);
        fields[3] = ByteText(9);
    }
    else if (const auto playlist =
                 mServices.playlistTexts ? mServices.playlistTexts(mShownIsNotLoaded, false) : std::nullopt)
    {
        fields[2] = playlist->first;
        fields[3] = "";
    }
    else
    {
        fields[2] = TypeText(shown.id);
        fields[3] = ByteText(CategoryIcons(shown.id.type).second & 0xFF);
    }
    const bool sameFile = loaded && mServices.presetFilePath &&
                          mServices.presetFilePath(loaded->id) == mServices.presetFilePath(shown.id);
    if (mBrowseContext != nullptr && mBrowseContext->GetCurrent() != nullptr)
        mBrowseContext->GetCurrent()->RefreshButtons();
    SetScreen({BuildTypedPayload(sameFile ? 28 : 31, fields), BuildScreenButtonsRecord(mScreenButtons), iconLine});
}

bool OutputHWManager::ShowLiked(bool liked, const PresetDataId& preset)
{
    if (!mServices.writeDisplay)
        return false;
    if (mServices.controllerFlags && (mServices.controllerFlags() & kDontDisplayLikeAnimation) != 0)
        return false;
    const std::string text = std::string(liked ? "Liked" : "Unliked") + " " + preset.name;
    SendDisplayText(SerializeKeyedFields({{1, text}, {2, ""}, {3, text}}), true);
    StartTimer(kLikedTimer, 2000);
    return true;
}

// ---- Hardware events

Tvxe3Browser::State* OutputHWManager::CurrentBrowseState() const
{
    return IsTvxe3() && mBrowseContext != nullptr ? mBrowseContext->GetCurrent() : nullptr;
}

void OutputHWManager::OnBrowseTurn(std::int32_t step, float value)
{
    if (Tvxe3Browser::State* state = CurrentBrowseState(); state != nullptr && state->OnEncoderTurn(step, value))
        return;
    if (mServices.browseStep)
        mServices.browseStep(step, value);
}

void OutputHWManager::OnEncoderPress(bool pressed)
{
    if (mScreenModel.OfferSysexKind(SysexScreenModel::kSysexEncoderClick, pressed))
        return;
    OnBrowsePress(pressed);
}

void OutputHWManager::OnBrowsePress(bool pressed)
{
    if (Tvxe3Browser::State* state = CurrentBrowseState(); state != nullptr && state->OnEncoderPress(pressed))
        return;
    if (mServices.browsePress)
        mServices.browsePress(pressed);
}

void OutputHWManager::OnScreenButton(std::uint32_t index, bool pressed)
{
    if (mScreenModel.OfferSysexScreenButton(index, pressed))
        return;
    Tvxe3Browser::State* state = CurrentBrowseState();
    if (state == nullptr)
        return;
    state->OnScreenButton(static_cast<std::int32_t>(index), pressed);
    if (index > 3)
        return;
    const ScreenButton& button = mScreenButtons[index];
    mLights.SetHardwareScreenButtonLEDState(
        index, pressed && button.ledState != 0 ? 2u : static_cast<std::uint32_t>(button.ledState));
}

void OutputHWManager::SendScreenButtonLEDs()
{
    for (std::uint32_t index = 0; index < mScreenButtons.size(); ++index)
        mLights.SetHardwareScreenButtonLEDState(index, static_cast<std::uint32_t>(mScreenButtons[index].ledState));
}

// ---- Soft connection and the bound values

void OutputHWManager::OnSoftConnect()
{
    CLog::LogParts("controllers", CLog::kDebug, "Received soft connect event");
    mScreenModel.OfferSysexKind(SysexScreenModel::kSysexSoftConnect, false);
    SendSoftConnect(true);
}

void OutputHWManager::ResendBoundValues()
{
    ++mResendCount;
    if (mServices.resendValues)
        mServices.resendValues();
}
} // namespace Quilvane::WrapperLib
