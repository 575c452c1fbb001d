#pragma once
// What the plug-in knows of one hardware MIDI controller: the port names under
// which the device shows up, its protocol settings and the output actions that
// turn parameter changes, selection and closing into messages for it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
/** Index into the table of action type texts. */
enum ActionType : std::uint64_t
{
    kSetValue = 0,
    kSetLed = 1,
    kSetLedColor = 2,
    kLcd = 3,
    kSendCurrentValues = 4,
    kRpn = 5,
    kNrpn = 6,
    kSetValueWide = 7,
    kSetLedColorString = 8,
    kConnect = 9,
    kSetProperty = 10,
    kSoftConnectAction = 11
};

constexpr std::size_t kActionTypeCount = 12;
constexpr std::uint64_t kHighestProtocolVersion = 3;

/** The type texts of the description files, by type index. */
extern const std::array<std::string_view, kActionTypeCount> kActionTypeTexts;

/** The behaviour flags of a controller (bit numbers of `ControllerDescription::flags`). */
enum ControllerFlags : std::uint64_t
{
    kDisplayValues = 1u << 0,
    kCanSelectFilteringMode = 1u << 1,
    kFixBrowsingParams = 1u << 2,
    kLockInCategory = 1u << 3,
    kAddBackButtonInCategory = 1u << 4,
    kSelectFirstPresetOnCategoryChange = 1u << 5,
    kDontDisplayLikeAnimation = 1u << 6,
    kIncludeAllTypeSubtype = 1u << 7,
    kIncludeAllTypeSubtypeOnlyOnController = 1u << 8,
    kSingleInstanceLink = 1u << 9
};

/** One output action. */
struct ActionEntry
{
    std::uint64_t type = 0;
    std::uint64_t version = 0;
    std::int32_t paramId = -1;
    std::int32_t controlNumber = -1;
    std::int32_t subcommandId = -1;
    std::int32_t itemId = -1;
    /** Item ids of an item list; 0 stands for all items off. */
    std::vector<std::int32_t> items;
    /** Byte strings of "set_led_color_string". */
    std::vector<std::string> values;
    std::int32_t onValue = -1;
    std::int32_t discreteCount = 0;
    bool transmitFromCC = false;
    bool transmitFromRPN = false;
    bool transmitFromOther = true;
    std::chrono::steady_clock::time_point lastCCTime{};
    bool onlyIfChanged = false;
    bool async = false;
    std::uint8_t index = 0;
    bool mUseMultipleItems = false;
};

/** One controller as its description declares it. */
struct ControllerDescription
{
    std::string name;
    std::vector<std::string> outputNames;
    std::vector<std::string> inputNames;
    std::unordered_map<std::uint32_t, ActionEntry> paramActions;
    std::unordered_map<std::int32_t, ActionEntry> controlActions;
    std::vector<ActionEntry> initActions;
    std::vector<ActionEntry> closeActions;
    bool openOutput = true;
    bool synth = false;
    /** 0 none, 1 all notes, 2 parts. */
    std::int32_t midiForward = 0;
    bool substringMatch = false;
    std::int32_t patchIdSetValues = 0;
    std::int32_t patchIdGlobal = 0;
    std::uint64_t flags = 0;
    bool sleepBetweenMessages = true;

    /** Whether a device name matches a listed port name (whole, or inside it with substringMatch). */
    bool Matches(std::string_view device, std::string_view listed) const
    {
        return device == listed || (substringMatch && device.find(listed) != std::string_view::npos);
    }
};

/** What the description reader asks of the parameter model. */
struct ParamFacts
{
    /** The item names of the parameter's descriptor (0 without an item list). */
    std::int32_t itemNameCount = 0;
    bool discrete = false;
    /** The parameter's item count (read when discrete). */
    std::int32_t itemCount = 0;
};

/** A parameter name to its id (-1 for an unknown name). */
using ParamIdOf = std::function<std::int32_t(const std::string&)>;
/** The facts of a parameter id. */
using ParamFactsOf = std::function<ParamFacts(std::uint32_t)>;

/** The standalone host's port settings of the main description file. */
struct StandaloneSettings
{
    bool openAllInputs = false;
    bool openAllOutputs = false;
    bool enableMidiOutput = false;
    std::vector<std::string> midiInputs;
    std::vector<std::string> midiOutputs;
    std::vector<std::string> excludedMidiInputs;
    std::vector<std::string> excludedMidiOutputs;
};
} // namespace Quilvane::WrapperLib
