// The two parameter lists of an instrument: the `vst` list with the reserved
// host parameters and MIDI CC helpers, then the `internal` list with the
// parameters the wrapper itself needs.

#include "Content/ContentLoader.h"

#include "Content/ContentXml.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/HostDetection.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <array>

namespace Quilvane::WrapperLib
{
using namespace ContentXml;

namespace
{
/** The host parameter's items: every host code's display name, in code order. */
std::vector<std::string> HostDisplayNames()
{
    std::vector<std::string> names;
    for (std::int32_t code = 0; code < HostDetection::kHostCodeCount; ++code)
        names.emplace_back(HostDetection::GetHostDisplayName(code));
    return names;
}

using D = ParameterDescriptor;

constexpr std::uint32_t kMidiCCHelperChannels = 16;
constexpr std::uint32_t kMidiCCHelperControllers = 130;
constexpr std::uint32_t kPrimaryReservedHostParams = 94 + kMidiCCHelperChannels * kMidiCCHelperControllers;

struct ControllerRoute
{
    const char* mName;
    std::int32_t mController;
};
constexpr std::array<ControllerRoute, 14> kControllerRoutes = {{{"VST3_PitchBend", 129},
                                                                {"VST3_AfterTouch", 128},
                                                                {"VST3_CtrlSustainOnOff", 64},
                                                                {"VST3_CtrlSustenutoOnOff", 66},
                                                                {"VST3_CtrlSoftPedalOnOff", 67},
                                                                {"VST3_CtrlExpression", 11},
                                                                {"VST3_CtrlModWheel", 1},
                                                                {"VST3_CtrlBreath", 2},
                                                                {"VST3_CtrlAllNotesOff", 123},
                                                                {"VST3_CtrlAllSoundsOff", 120},
                                                                {"VST3_CtrlOmniModeOff", 124},
                                                                {"VST3_CtrlOmniModeOn", 125},
                                                                {"VST3_CtrlPolyModeOnOff", 126},
                                                                {"VST3_CtrlPolyModeOn", 127}}};

struct HardwareParam
{
    const char* mName;
    const char* mDisplayName;
    bool mMidiAssignable;
    float mDefault;
};
constexpr std::array<HardwareParam, 21> kHardwareParams = {
    {{"Select Preset Timeout", "", false, 0.5f},
     {"Browse Preset", "Navigate through presets", true, 0.5f},
     {"Validate Preset", "Select Preset", true, 0.5f},
     {"Browse Filter", "Navigate through filters", true, 0.5f},
     {"Validate Filter", "Add/Remove selected filter", true, 0.5f},
     {"Select Multi Filter", "", false, 0.5f},
     {"Clear Filters", "", false, 0.5f},
     {"Active Filter Preset", "", false, 0.5f},
     {"Active Filter Category", "", false, 0.5f},
     {"Browse Back", "", false, 0.5f},
     {"SendValuesToMIDIController", "", false, 0.5f},
     {"Previous Preset", "", true, 0.0f},
     {"Next Preset", "", true, 0.0f},
     {"HW Controller Shift", "", false, 0.0f},
     {"Select TalvexMk2 Filter", "", false, 0.0f},
     {"Oct Minus", "", false, 0.0f},
     {"Oct Plus", "", false, 0.0f},
     {"HardwareSaveControl", "Saves the current preset", true, 0.0f},
     {"HardwareUndoControl", "Undo the last action", true, 0.0f},
     {"HardwareRedoControl", "Redo the last action", true, 0.0f},
     {"HardwareDisplayControl", "", false, 0.0f}}};

void ClearFlags(D& d, std::uint64_t bits)
{
    d.mFlags &= ~bits;
}

/** A new item list of the set filled with the texts (automatic values). */
ParamItemList* NewList(ParameterDescriptors& set, const std::vector<std::string>& texts)
{
    ParamItemList* list = set.NewItemList();
    list->mTexts = texts;
    list->mProcessorValues.resize(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        list->mProcessorValues[i] = static_cast<std::int32_t>(i);
    return list;
}

std::vector<std::string> Numbered(const char* first, int from, int to)
{
    std::vector<std::string> texts;
    if (first != nullptr)
        texts.emplace_back(first);
    for (int n = from; n <= to; ++n)
        texts.push_back(std::to_string(n));
    return texts;
}

void AddHostReserved(ContentLoader::ParametersParsingHelper& helper, const D& d)
{
    helper.AddParameter(D(d));
}

bool Automatable(const D& d)
{
    return (d.mVstFlags & D::kVstCanAutomate) != 0;
}

/** Logs the automatable host parameters as a host lists them, up to the first other one. */
void DumpHostParameters(const ParameterDescriptors& set)
{
    std::string dump = "VST Parameters:\n";
    const std::size_t count = set.mVstParamDescriptors.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t index = set.mHostOrder.empty() ? static_cast<std::uint32_t>(i) : set.mHostOrder[i];
        const D& d = set.mVstParamDescriptors[index];
        if (!Automatable(d))
            break;
        dump += std::to_string(index) + ": " + d.mDisplayName + "\n";
    }
    CLog::LogParts("parameters", CLog::kInfo, dump);
}

/** The order a host lists the VST parameters in: the `param` children of `hostorder`
    by name, then the other automatable parameters and then the rest, each in index order.
    Hosts expect the automatable parameters first: one listed after a non-automatable
    one is a content error. */
std::vector<std::uint32_t> HostOrder(const Node& element, const ParameterDescriptors& set)
{
    const std::size_t count = set.mVstParamDescriptors.size();
    std::vector<std::uint32_t> order;
    order.reserve(count);
    std::vector<bool> placed(count, false);
    for (const Node* child = element.first_node("param"); child != nullptr; child = child->next_sibling("param"))
    {
        const std::string name = Required(*child, "name", "hostorder");
        const std::optional<std::uint32_t> id = set.FindParamId(name);
        if (!id || *id >= count)
            QUILVANE_THROW("hostorder: " + name + " is not a host parameter");
        if (placed[*id])
            QUILVANE_THROW("hostorder: " + name + " is listed twice");
        placed[*id] = true;
        order.push_back(*id);
    }
    for (const bool automatable : {true, false})
        for (std::uint32_t index = 0; index < count; ++index)
            if (!placed[index] && Automatable(set.mVstParamDescriptors[index]) == automatable)
                order.push_back(index);
    bool previousAutomatable = true;
    for (const std::uint32_t index : order)
    {
        const D& d = set.mVstParamDescriptors[index];
        if (Automatable(d) && !previousAutomatable)
            QUILVANE_THROW("Parameter " + d.mName +
                           " can't be automatable because the previous parameter  is non automatable.");
        previousAutomatable = Automatable(d);
    }
    return order;
}
} // namespace

void ContentLoader::CreateProgramChangeParam(ParameterDescriptor& d, ParametersParsingHelper& helper, int n)
{
    d = ParameterDescriptor();
    d.mDefaultValue.SetFloat(0.0f);
    d.mVstFlags = D::kVstIsProgramChange;
    d.mTarget = D::kTargetNotTransmitted;
    ClearFlags(d, D::kSavedInState | D::kSavedInPreset | D::kMidiAssignable);
    d.mFlags |= D::kIgnoreOnLoad;
    d.mIsList = true;
    ParamItemList* list = helper.mDescriptors->NewItemList();
    list->mTexts = Numbered(nullptr, 0, 127);
    d.mItemList = list;
    d.mDisplayName = "VST_ProgramChange_" + std::to_string(n);
    d.mName = d.mDisplayName;
}

void ContentLoader::ReadHostParameterNode(const rapidxml::xml_node<char>& root)
{
    const Node* vst = root.first_node("vst");
    xml_tools::RequireNode(vst, "ContentLoader", __LINE__, "vst");
    if (vst->next_sibling("vst") != nullptr)
        QUILVANE_THROW("Only one vst node is allowed");
    const Node* internal = root.first_node("internal");
    xml_tools::RequireNode(internal, "ContentLoader", __LINE__, "internal");
    if (internal->next_sibling("internal") != nullptr)
        QUILVANE_THROW("Only one internal node is allowed");

    const bool primary = mMode != 0;
    ParameterDescriptors& set = *mInfo.mDescriptors;
    std::unique_ptr<ParametersParsingHelper> helper =
        CreateParametersParsingHelper(set, true, primary, mAllowAssignableInternalParam, mMidiAssignableByDefault);
    helper->mMainProcessorName = mMainProcessorName;
    const Node* hostOrder = root.first_node("hostorder");
    if (hostOrder != nullptr && hostOrder->next_sibling("hostorder") != nullptr)
        QUILVANE_THROW("Only one hostorder node is allowed");
    helper->mHostOrderGiven = hostOrder != nullptr;

    // Host parameters added after the reserved ones below, so that adding one
    // moves no earlier host id.
    const Node* appended = root.first_node("vstappended");
    if (appended != nullptr && appended->next_sibling("vstappended") != nullptr)
        QUILVANE_THROW("Only one vstappended node is allowed");
    const std::uint64_t vstCount =
        CountParamsTags(*vst, mInfo) + (appended != nullptr ? CountParamsTags(*appended, mInfo) : 0);
    const std::uint64_t internalCount = CountParamsTags(*internal, mInfo);
    set.Reserve((primary ? kPrimaryReservedHostParams : 94) + vstCount,
                ParameterDescriptors::kReservedInternalParamCount + internalCount);

    const SBlockContext top;
    ReadAndInsertParamsTags(*vst, mInfo, *helper, top);

    // Logged once the host order is known, below.
    const bool dumpParameters = primary && CLog::GetInstance()->IsEnabled("parameters", CLog::kInfo);
    if (dumpParameters && hostOrder == nullptr)
        DumpHostParameters(set);
    for (const ControllerRoute& route : kControllerRoutes)
        set.AddMidiCCHelper(route.mName, route.mController);

    CLog::LogParts("description", CLog::kInfo, "[XML] Init Vst Reserved parameters.");
    for (int n = 0; n < 16; ++n)
    {
        D programChange;
        CreateProgramChangeParam(programChange, *helper, n);
        helper->AddParameter(std::move(programChange));
    }

    for (const HardwareParam& row : kHardwareParams)
    {
        const bool numbered = std::string(row.mName) == "HardwareDisplayControl";
        for (int k = 1; k <= (numbered ? 8 : 1); ++k)
        {
            D d;
            d.mName = numbered ? row.mName + std::to_string(k) : row.mName;
            d.mDisplayName = row.mDisplayName[0] != '\0' ? row.mDisplayName : d.mName;
            d.mVstFlags = D::kVstIsReadOnly;
            d.mTarget = D::kTargetNotTransmitted;
            ClearFlags(d, D::kSavedInState | D::kSavedInPreset | D::kMidiAssignable);
            d.mFlags |= D::kIgnoreOnLoad | (row.mMidiAssignable ? std::uint64_t(D::kMidiAssignable) : 0);
            d.mDefaultValue.SetFloat(row.mDefault);
            AddHostReserved(*helper, d);
        }
    }
    {
        D back;
        back.mName = back.mDisplayName = "HardwareBackControl";
        back.mVstFlags = D::kVstIsReadOnly;
        back.mTarget = D::kTargetNotTransmitted;
        ClearFlags(back, D::kSavedInState | D::kSavedInPreset | D::kMidiAssignable);
        back.mFlags |= D::kIgnoreOnLoad;
        back.mDefaultValue.SetFloat(0.0f);
        AddHostReserved(*helper, back);
    }

    const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->GetProcessorByInstance(mMainProcessorName);
    if (main.mInstanceName.empty())
        QUILVANE_THROW("No main processor !");
    const auto addMpe = [&](const std::string& name, float minimum, std::int32_t channel, std::int32_t controller) {
        D d;
        d.mName = d.mDisplayName = d.mProcessorParamName = name;
        d.mTarget = D::kTargetProcessor;
        d.mProcessorIndex = static_cast<std::uint32_t>(main.mIndex);
        d.mVstFlags = D::kVstMidiCCHelper;
        ClearFlags(d, D::kSavedInState | D::kSavedInPreset | D::kMidiAssignable);
        d.mFlags |= D::kIgnoreOnLoad;
        d.mDefaultValue.SetFloat(0.5f);
        d.mMapping.SetRange(minimum, 1.0f);
        AddHostReserved(*helper, d);
        set.AddMidiControllerParam(name, channel, controller);
    };
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_PitchBend_" + std::to_string(c), -1.0f, c, 129);
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_Aftertouch_" + std::to_string(c), 0.0f, c, 128);
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_Brightness_" + std::to_string(c), 0.0f, c, 74);
    addMpe("MPE_GlobalBrightness", 0.0f, -1, 74);
    set.AddMidiControllerParam("VST3_PitchBend", -1, 129);
    set.AddMidiControllerParam("VST3_AfterTouch", -1, 128);

    if (primary)
    {
        set.mFirstMIDIHelper = static_cast<std::uint32_t>(set.mVstParamDescriptors.size());
        D d;
        d.mVstFlags = D::kVstMidiCCHelper;
        d.mTarget = D::kTargetNotTransmitted;
        ClearFlags(d, D::kSavedInState | D::kSavedInPreset | D::kMidiAssignable);
        d.mDefaultValue.SetFloat(-1.0f);
        d.mResetValue = -1.0f;
        for (std::uint32_t c = 1; c <= kMidiCCHelperChannels; ++c)
            for (std::uint32_t n = 0; n < kMidiCCHelperControllers; ++n)
            {
                d.mName = d.mDisplayName = "MIDI CC helper " + std::to_string(n) + " [" + std::to_string(c) + "]";
                AddHostReserved(*helper, d);
            }
    }
    CLog::LogParts("description", CLog::kInfo, "[XML] Init Vst Reserved parameters done.");
    if (appended != nullptr)
    {
        helper->mPreviousAutomatable = true;
        ReadAndInsertParamsTags(*appended, mInfo, *helper, top);
    }
    if (hostOrder != nullptr)
    {
        set.mHostOrder = HostOrder(*hostOrder, set);
        if (dumpParameters)
            DumpHostParameters(set);
    }

    helper->mVstParameters = false;
    helper->mPreviousAutomatable = true;
    ReadAndInsertParamsTags(*internal, mInfo, *helper, top);
    AddAutomaticInternalParams(*helper);
}

void ContentLoader::AddAutomaticInternalParams(ParametersParsingHelper& helper)
{
    ParameterDescriptors& set = *helper.mDescriptors;
    const ProcessorDescriptor main =
        ProcessorDescriptors::GetInstance()->GetProcessorByInstance(helper.mMainProcessorName);
    if (main.mInstanceName.empty())
        QUILVANE_THROW("No main processor !");

    // Every automatic parameter: not MIDI-assignable, flags and transmission as given.
    const auto make = [](const char* name, std::uint64_t flags, std::int32_t target, std::int32_t vstFlags) {
        D d;
        d.mName = name;
        d.mFlags = flags;
        d.mTarget = target;
        d.mVstFlags = vstFlags;
        return d;
    };
    const auto discrete = [&](D& d, const std::vector<std::string>& texts, float defaultValue) {
        d.mIsList = true;
        d.mItemList = NewList(set, texts);
        d.mDefaultValue.SetFloat(defaultValue);
    };
    const auto data = [](D& d, std::size_t size) { d.mDefaultValue.SetData(nullptr, size); };
    const auto toMain = [&](D& d) {
        d.mProcessorParamName = d.mName;
        d.mProcessorIndex = static_cast<std::uint32_t>(main.mIndex);
    };
    const auto add = [&](D& d) { helper.AddParameter(D(d)); };
    const auto addChecked = [&](D& d) {
        if (set.FindParamId(d.mName))
        {
            CLog::LogParts("description", CLog::kWarning, "Internal parameter ", d.mName,
                           " is automatically added on the ContentLoader - please remove it from the param xml file");
            return;
        }
        add(d);
    };
    constexpr std::int32_t kNotSent = D::kTargetNotTransmitted;
    constexpr std::int32_t kSent = D::kTargetProcessor;

    const std::vector<std::string> channels = Numbered("All", 1, 16);
    const std::vector<std::string> offOn = {"Off", "On"};
    {
        D d = make("CPU", 0x8, kNotSent, 1);
        d.mDefaultValue.SetFloat(0.0f);
        addChecked(d);
    }
    {
        D d = make("MIDI Channel", 0xD, kNotSent, 1);
        d.mTextDesc = "Defines the instrument input MIDI channel";
        if (!set.FindParamId(d.mName))
            discrete(d, channels, 0.0f);
        addChecked(d);
    }
    {
        D d = make("MIDI Assign", 0x18, kNotSent, 1);
        d.mTextDesc = "Enables the MIDI learn mode";
        if (!set.FindParamId(d.mName))
            discrete(d, offOn, 0.0f);
        addChecked(d);
    }
    {
        D d = make("ParamIdMidiAssignmentChanged", 0x18, kNotSent, 1);
        data(d, 24);
        addChecked(d);
    }
    {
        D d = make("CurrentParamIdSelectedForMidiCCAssignment", 0x18, kNotSent, 1);
        d.mDefaultValue.SetFloat(-1.0f);
        addChecked(d);
    }
    if (mPatchwellParams)
    {
        D d = make("", 0x3, kNotSent, 1);
        d.mMappingFlags = D::kIsMappingParam;
        const std::int32_t none = -1;
        d.mDefaultValue.SetData(&none, sizeof(none));
        for (const char* base : {"__Mapped__", "__HW_Mapped__"})
            for (int i = 0; i < 20; ++i)
            {
                d.mName = d.mDisplayName = base + std::to_string(i);
                add(d);
            }
    }
    {
        D d = make("MIDI Controller", 0x10, kNotSent, 2);
        d.mTextDesc = "Sets the MIDI Controller type for the MIDI mapping";
        discrete(d, mControllerNames.empty() ? std::vector<std::string>{"None"} : mControllerNames, 0.5f);
        add(d);
    }
    {
        D d = make("MidiControllerName", 0x9, kNotSent, 2);
        data(d, 32);
        add(d);
    }
    {
        D d = make("Hardware Display", 0x8, kNotSent, 1);
        data(d, 1024);
        add(d);
    }
    {
        D d = make("Preview Mode", 0x8, kNotSent, 1);
        d.mDefaultValue.SetFloat(0.0f);
        add(d);
    }
    {
        D d = make("Hardware TalvexMk2 Filter Display", 0x8, kNotSent, 1);
        std::vector<std::string> buttons = {"Off"};
        for (int i = 1; i <= 9; ++i)
            buttons.push_back("Btn" + std::to_string(i));
        discrete(d, buttons, 0.0f);
        add(d);
    }
    {
        D d = make("Hardware TalvexMk2 Filter Mode", 0x8, kNotSent, 1);
        discrete(d, {"Category", "Preset"}, 0.0f);
        add(d);
    }
    {
        D d = make("MIDITakeOverMode", 0xC, kNotSent, 1);
        d.mDisplayName = "Fader Pick-Up Mode";
        discrete(d, {"None", "Hook", "Scale"}, 1.0f);
        add(d);
    }
    {
        D d = make("GUI Visible", 0x8, kSent, 1);
        toMain(d);
        discrete(d, offOn, 0.0f);
        add(d);
    }
    {
        D d = make("PluginHostType", 0x8, kNotSent, 1);
        d.mProcessorParamName = d.mName;
        discrete(d, HostDisplayNames(), 0.0f);
        add(d);
    }
    {
        D d = make("PolyLimiter", 0x8, kSent, 1);
        toMain(d);
        discrete(d, Numbered("None", 1, 512), 0.0f);
        d.mItemList->mAutomaticValues = false;
        add(d);
    }
    {
        D d = make("PolyBudget", 0x8, kSent, 1);
        toMain(d);
        discrete(d, Numbered("None", 1, 1000), 0.0f);
        d.mItemList->mAutomaticValues = false;
        add(d);
    }
    {
        D d = make("PolyMaxAllowedCPU", 0x8, kSent, 1);
        toMain(d);
        d.mIsList = false;
        d.mDefaultValue.SetFloat(0.0f);
        add(d);
    }
    {
        D d = make("HardwareMappingChanged", 0x2, kNotSent, 1);
        discrete(d, offOn, 0.0f);
        add(d);
    }
    {
        D d = make("EnableAccessibility", 0x18, kNotSent, 1);
        d.mProcessorParamName = d.mName;
        discrete(d, offOn, 1.0f);
        add(d);
    }
    {
        D d = make("HardwareReceiveSoftConnect", 0x18, kNotSent, 2);
        d.mDisplayName = "Hardware Receive Soft Connect";
        discrete(d, offOn, 1.0f);
        add(d);
    }
    {
        D d = make("HardwareSendSoftConnect", 0x18, kNotSent, 2);
        d.mDisplayName = "Hardware Send Soft Connect";
        discrete(d, offOn, 1.0f);
        add(d);
    }
    {
        D d = make("WarnSafetyClip", 0x8, kNotSent, 1);
        d.mDefaultValue.SetFloat(0.0f);
        add(d);
    }
    {
        D d = make("GlobalInputMidiChannel", 0xD, kNotSent, 1);
        d.mTextDesc = "Defines the global input MIDI channel";
        discrete(d, channels, 0.0f);
        add(d);
    }
}
} // namespace Quilvane::WrapperLib
