// The hardware screen's parameter and preset display on a display parameter that
// records what is written, with manual timers (each expiry is called by the test)
// and a settable clock.

#include "Midi/ControllerDescription.h"
#include "Midi/OutputHWManager.h"
#include "Params/InternalParam.h"
#include "ManualTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace HardwareDisplayTest
{
using namespace Quilvane::WrapperLib;
using namespace std::string_literals;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;

constexpr std::uint32_t kCutoff = 7;
constexpr std::uint32_t kResonance = 8;

struct Hardware
{
    explicit Hardware(std::string model = "Generic MIDI Controller") : name(std::move(model))
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return written.push_back(bytes), true; };
        services.currentControllerName = [this] { return name; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.describeParameter = [this](std::uint32_t id, float value) {
            DisplayedParameter found = facts[id];
            if (found.valueText == "%")
                found.valueText = std::to_string(static_cast<int>(value * 100.0f)) + " %";
            return found;
        };
        services.parameterValue = [](std::uint32_t) { return 0.25f; };
        services.writeParameter = [this](std::uint32_t id, float value) { parameterWrites.push_back({id, value}); };
        services.parameterText = [this](std::uint32_t) { return engineText; };
        services.setStatusText = [this](const std::string& text) { status.push_back(text); };
        services.announce = [this](const std::string& text) { announced.push_back(text); };
        services.now = [this] { return now; };
        services.loadedPreset = [this]() -> std::optional<PresetData> {
            if (!hasLoaded)
                return std::nullopt;
            return loaded;
        };
        services.targetPart = [this] { return target; };
        services.presetFilePath = [](const PresetDataId& id) { return "/presets/" + id.packName + "/" + id.name; };
        services.instrumentName = [](std::int32_t index) {
            return index == 0 ? std::string() : "Instrument " + std::to_string(index);
        };
        services.controllerFlags = [this] { return flags; };
        services.browseStep = [this](std::int32_t step, float) { steps.push_back(step); };
        services.browsePress = [this](bool pressed) { presses.push_back(pressed); };
        services.hostName = [this] { return host; };
        services.disconnectSilentPort = [this] { ++disconnects; };
        facts[kCutoff] = {true, "Cutoff", false, "%"};
        facts[kResonance] = {true, "Resonance", false, "%"};
        manager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
    }
    std::string name;
    std::map<std::uint32_t, DisplayedParameter> facts;
    std::vector<std::string> written;
    std::vector<std::pair<std::uint32_t, float>> parameterWrites;
    std::string engineText;
    std::vector<std::string> status;
    std::vector<std::string> announced;
    std::chrono::steady_clock::time_point now{};
    PresetData loaded;
    bool hasLoaded = true;
    std::int32_t target = 0;
    std::uint64_t flags = 0;
    std::vector<std::int32_t> steps;
    std::vector<bool> presses;
    std::string host = "Reaper";
    int disconnects = 0;
    std::unique_ptr<OutputHWManager> manager;
};

std::string Keyed(const std::string& name, const std::string& value, int control, int value7)
{
    return "\x01" + name + "\0\x02"s + value + "\0\x03\0\x04"s + "c" + char(control) + char(value7) + ";" + '\0';
}

PresetData Preset(const std::string& name, std::int32_t instrument, const std::string& type, const std::string& subtype)
{
    PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Factory";
    preset.id.instrumentIndex = instrument;
    preset.id.type = type;
    preset.id.subtype = subtype;
    return preset;
}

TEST(HardwareDisplayTest, AMovedParameterShowsItsNameAndValueByModel)
{
    const struct
    {
        const char* model;
        DisplayedParameter facts;
        bool mode4;
        bool applied;
        float value;
        std::string expected;
    } cases[] = {
        {"Generic MIDI Controller", {true, "Cutoff", false, "%"}, false, true, 0.5f, Keyed("Cutoff", "50 %", 21, 63)},
        // Not caught up by the takeover yet: starred.
        {"Talvex mk3", {true, "Cutoff", false, "%"}, false, false, 1.0f, Keyed("Cutoff", "100 %*", 21, 127)},
        // Names come without their 00 bytes; a mapped parameter without destination.
        {"Generic MIDI Controller", {true, "Cut\0off"s, false, "%"}, false, true, 0.0f, Keyed("Cutoff", "0 %", 21, 0)},
        {"Generic MIDI Controller", {true, "Macro 1", true, ""}, false, true, 0.5f, Keyed("Unassigned", "63", 21, 63)},
        // The essential edition: typed 21, or 20 for a mode-4 assignment; 14 characters are cut.
        {"Talvex Essential mk3",
         {true, "Filter Cutoff 1", false, "%"},
         false,
         true,
         0.5f,
         "\x15\x01"
         "Filter Cutoff...\0\x02"
         "50 %\0\x03\x3F\0\x01"s},
        {"Talvex Essential mk3",
         {true, "Filter Cutoff", false, "%"},
         true,
         true,
         0.5f,
         "\x14\x01"
         "Filter Cutoff\0\x02"
         "50 %\0\x03\x3F\0\x01"s},
    };
    for (const auto& row : cases)
    {
        Hardware hardware(row.model);
        hardware.facts[kCutoff] = row.facts;
        hardware.manager->DisplayParameterChange(kCutoff, 21, row.mode4, row.applied, row.value);
        ASSERT_EQ(hardware.written.size(), 1u) << row.model;
        EXPECT_EQ(hardware.written[0], row.expected) << row.model << " " << row.facts.name;
        EXPECT_TRUE(hardware.manager->IsTimerRunning(1));
        EXPECT_TRUE(hardware.manager->IsTimerRunning(0));
        EXPECT_TRUE(hardware.manager->IsTimerRunning(9));
    }
    EXPECT_EQ(DisplayUnit("s-ms"), "s");
    EXPECT_EQ(DisplayUnit("ms-s"), "ms");
    EXPECT_EQ(DisplayUnit("Hz"), "Hz");
}

TEST(HardwareDisplayTest, TheScreenKeepsOneParameterFor200msAndRefreshesEvery33ms)
{
    Hardware hardware;
    OutputHWManager& manager = *hardware.manager;
    manager.SendDisplayText("preset page", true);
    hardware.written.clear();

    manager.DisplayParameterChange(kCutoff, 21, false, true, 0.5f);
    manager.DisplayParameterChange(kResonance, 22, false, true, 0.25f); // locked out
    manager.DisplayParameterChange(kCutoff, 21, false, true, 0.75f);    // within 33 ms: kept for the refresh
    ASSERT_EQ(hardware.written, std::vector<std::string>{Keyed("Cutoff", "50 %", 21, 63)});
    EXPECT_EQ(manager.GetDisplayedParamName(), "Cutoff");

    manager.OnTimer(1);
    EXPECT_EQ(hardware.written.back(), Keyed("Cutoff", "75 %", 21, 95));
    EXPECT_EQ(hardware.status.back(), "Cutoff 75 %");
    EXPECT_TRUE(manager.IsTimerRunning(2));
    manager.OnTimer(2); // no tooltip: not started again
    EXPECT_FALSE(manager.IsTimerRunning(2));
    EXPECT_EQ(hardware.written.size(), 3u);

    // The lock ended: another parameter is shown.
    manager.OnTimer(9);
    manager.DisplayParameterChange(kResonance, 22, false, true, 0.25f);
    EXPECT_EQ(hardware.written.back(), Keyed("Resonance", "25 %", 22, 31));

    // Two seconds later the screen returns to the preset page and the status line clears.
    manager.OnTimer(0);
    EXPECT_EQ(hardware.written.back(), "preset page");
    EXPECT_EQ(hardware.status.back(), "");
}

TEST(HardwareDisplayTest, PedalsAndHiddenParametersLeaveTheScreen)
{
    for (const int control : {1, 11, 64, 66, 67, 68, 129})
    {
        Hardware hardware;
        hardware.manager->DisplayParameterChange(kCutoff, control, false, true, 0.5f);
        EXPECT_TRUE(hardware.written.empty()) << control;
        hardware.manager->OnTimer(1);
        EXPECT_TRUE(hardware.written.empty()) << control;
        EXPECT_EQ(hardware.status.back(), "Cutoff 50 %") << control;
    }
    Hardware hardware;
    hardware.facts[kCutoff].displayable = false;
    hardware.manager->DisplayParameterChange(kCutoff, 21, false, true, 0.5f);
    EXPECT_TRUE(hardware.written.empty());
    for (const int id : {0, 1, 2, 3})
        EXPECT_FALSE(hardware.manager->IsTimerRunning(id)) << id;
    EXPECT_TRUE(hardware.manager->IsTimerRunning(9));
}

TEST(HardwareDisplayTest, AnEngineTooltipIsAskedForAndShownWhenItArrives)
{
    Hardware hardware;
    hardware.facts[kCutoff] = {true, "Wave", false, "", 12, 2000, 2001};
    OutputHWManager& manager = *hardware.manager;
    manager.DisplayParameterChange(kCutoff, 21, false, true, 0.5f);
    ASSERT_EQ(hardware.parameterWrites.size(), 1u);
    EXPECT_EQ(hardware.parameterWrites[0], (std::pair<std::uint32_t, float>{2000, 12.0f}));
    EXPECT_TRUE(manager.IsTimerRunning(3));

    hardware.engineText = "Saw";
    manager.OnTimer(1);
    EXPECT_EQ(hardware.parameterWrites.size(), 2u);
    // The payload carries the parameter's current value.
    EXPECT_EQ(hardware.written.back(), Keyed("Wave", "Saw", 21, 31));
    EXPECT_TRUE(manager.IsTimerRunning(2));
    manager.OnTimer(2); // the tooltip timer still runs: again
    EXPECT_TRUE(manager.IsTimerRunning(2));
    manager.OnTimer(3);
    manager.OnTimer(2);
    EXPECT_FALSE(manager.IsTimerRunning(2));
}

TEST(HardwareDisplayTest, AnnouncementsNameTheParameterThenItsValue)
{
    Hardware hardware;
    OutputHWManager& manager = *hardware.manager;
    const auto step = [&](int milliseconds, float value) {
        hardware.now += std::chrono::milliseconds(milliseconds);
        manager.DisplayParameterChange(kCutoff, 21, false, true, value);
        manager.OnTimer(1);
    };
    step(10, 0.25f);  // a new name
    step(100, 0.5f);  // too soon for the value
    step(400, 0.75f); // the value
    step(2100, 1.0f); // long after: the name again
    EXPECT_EQ(hardware.announced, (std::vector<std::string>{"Cutoff", "75 %", "Cutoff"}));
}

TEST(HardwareDisplayTest, APresetIsShownWithItsInstrumentNameTypeAndLike)
{
    PresetData liked = Preset("Deep", 12, "Bass", "Sub Bass");
    liked.id.isFavorite = true;
    PresetData player = Preset("Layered", 60, "Keys", "");
    player.id.instrumentPart1 = 33;
    const struct
    {
        PresetData shown;
        bool isLoaded;
        std::int32_t target;
        std::string expected;
    } cases[] = {
        {liked, true, 0,
         "\x01Instrument 12\0\x02*Deep\0\x03Sub Bass\0\x04"
         "F \0"s},
        {Preset("Other", 12, "Bass", ""), false, 0,
         "\x01Instrument 12\0\x02 Other\0\x03"
         "Bass\0\x04\0"s},
        {Preset("", 200, "Pad", ""), false, 0, "\x01Preset\0\x02 Browse to load\0\x03Pad\0\x04\0"s},
        // The preset player stands for its first part's instrument.
        {player, false, 0, "\x01Instrument 33\0\x02 Layered\0\x03Keys\0\x04\0"s},
        // Browsing for part 1: the part's instrument, or "Replace" without one.
        {Preset("Other", 12, "Bass", ""), false, 1,
         "\x01Part1 Replace\0\x02 Other\0\x03"
         "Bass\0\x04\0"s},
    };
    for (const auto& row : cases)
    {
        Hardware hardware;
        hardware.loaded = liked;
        hardware.target = row.target;
        hardware.manager->ShowPreset(row.shown, false, row.isLoaded);
        ASSERT_EQ(hardware.written.size(), 1u) << row.shown.id.name;
        EXPECT_EQ(hardware.written[0], row.expected) << row.shown.id.name;
        EXPECT_EQ(hardware.manager->GetScreen().GetRememberedText(), row.expected);
        EXPECT_EQ(hardware.manager->IsShownNotLoaded(), !row.isLoaded);
    }
}

TEST(HardwareDisplayTest, TheEssentialEditionTellsTheLoadedPresetFromABrowsedOne)
{
    const PresetData loaded = Preset("Deep", 12, "Bass", "Sub Bass");
    const struct
    {
        PresetData shown;
        bool hasLoaded;
        std::uint8_t type;
    } cases[] = {
        {loaded, true, 28},
        {Preset("Other", 12, "Pad", ""), true, 31},
        {loaded, false, 31},
    };
    for (const auto& row : cases)
    {
        Hardware hardware("Talvex Essential mk3");
        hardware.loaded = loaded;
        hardware.hasLoaded = row.hasLoaded;
        hardware.manager->ShowPreset(row.shown, false, false);
        const std::string type = row.shown.id.subtype.empty() ? row.shown.id.type : row.shown.id.subtype;
        const char icon = static_cast<char>(CategoryIcons(row.shown.id.type).second);
        const std::string main =
            std::string(1, char(row.type)) + "\x01" + row.shown.id.name + "\0\x02"s + type + "\0\x03"s + icon + '\0';
        const std::array<std::string, 3>& screen = hardware.manager->GetScreen().GetScreenMessages();
        EXPECT_EQ(screen[0], main) << row.shown.id.name;
        EXPECT_EQ(screen[1], BuildScreenButtonsRecord(hardware.manager->GetScreenButtons()));
        EXPECT_EQ(screen[2], "\x01\x01\0\0\x02\0"s);
        ASSERT_FALSE(hardware.written.empty());
        EXPECT_EQ(hardware.written[0], main);
    }
    EXPECT_EQ(CategoryIcons("Bass"), (std::pair<std::uint16_t, std::uint16_t>{3, 4}));
    EXPECT_EQ(CategoryIcons("Template"), (std::pair<std::uint16_t, std::uint16_t>{51, 0}));
    EXPECT_EQ(CategoryIcons("Brass & Winds"), (std::pair<std::uint16_t, std::uint16_t>{5, 6}));
    EXPECT_EQ(CategoryIcons("Ambient"), (std::pair<std::uint16_t, std::uint16_t>{0, 0}));
}

TEST(HardwareDisplayTest, ALikeIsShownForTwoSecondsUnlessTheControllerDoesNotWantIt)
{
    Hardware hardware;
    hardware.loaded = Preset("Deep", 12, "Bass", "");
    PresetDataId browsed = Preset("Other", 12, "Pad", "").id;
    hardware.manager->ShowPreset(Preset("Other", 12, "Pad", ""), false, false);
    hardware.written.clear();
    EXPECT_TRUE(hardware.manager->ShowLiked(true, browsed));
    EXPECT_EQ(hardware.written, std::vector<std::string>{"\x01Liked Other\0\x02\0\x03Liked Other\0"s});
    EXPECT_TRUE(hardware.manager->IsTimerRunning(5));
    hardware.manager->OnTimer(5); // back to the shown preset
    EXPECT_EQ(hardware.written.back(), "\x01Instrument 12\0\x02 Other\0\x03Pad\0\x04\0"s);

    Hardware quiet;
    quiet.flags = kDontDisplayLikeAnimation;
    EXPECT_FALSE(quiet.manager->ShowLiked(false, browsed));
    EXPECT_TRUE(quiet.written.empty());
    EXPECT_FALSE(quiet.manager->IsTimerRunning(5));
}

TEST(HardwareDisplayTest, AWithdrawalDisconnectsASilentPortOutsideTheStandaloneHost)
{
    const struct
    {
        const char* host;
        bool active;
        int disconnects;
    } cases[] = {{"Reaper", false, 1}, {"Standalone Quilvane", false, 0}, {"Reaper", true, 0}};
    for (const auto& row : cases)
    {
        Hardware hardware;
        hardware.host = row.host;
        hardware.manager->SendSoftConnect(row.active);
        EXPECT_EQ(hardware.disconnects, row.disconnects) << row.host << " " << row.active;
        EXPECT_EQ(hardware.manager->IsSoftConnected(), row.active);
    }
    Hardware hardware;
    hardware.manager->SendSoftConnect(false);
    hardware.manager->OnSoftConnect();
    EXPECT_TRUE(hardware.manager->IsSoftConnected());
}

TEST(HardwareDisplayTest, TheBrowseEncoderFallsBackOnThePresetBrowser)
{
    Hardware hardware;
    hardware.manager->OnEncoderTurn(-2, 0.0f);
    hardware.manager->OnEncoderPress(true);
    hardware.manager->OnEncoderPress(false);
    EXPECT_EQ(hardware.steps, std::vector<std::int32_t>{-2});
    EXPECT_EQ(hardware.presses, (std::vector<bool>{true, false}));
}
} // namespace HardwareDisplayTest

namespace HardwareDisplayTest
{
/** Reserved parameters of slot 0 by name, made on first use. */
struct Reserved
{
    InternalParam& Add(const std::string& name, float value, std::vector<std::string> names = {})
    {
        auto& items = itemLists.emplace_back(std::make_unique<std::vector<std::string>>(std::move(names)));
        auto& made = parameters[name];
        made = std::make_unique<InternalParam>(static_cast<std::uint32_t>(parameters.size()), name, !items->empty(),
                                               items.get(), std::string(), ParamValue(value), nullptr);
        return *made;
    }
    BaseParameter* Find(const std::string& name)
    {
        const auto found = parameters.find(name);
        return found != parameters.end() ? found->second.get() : nullptr;
    }
    float Value(const std::string& name) { return Find(name)->GetValue().GetFloat(); }
    std::vector<std::unique_ptr<std::vector<std::string>>> itemLists;
    std::map<std::string, std::unique_ptr<InternalParam>> parameters;
};

struct PartHardware : Hardware
{
    explicit PartHardware(std::string model) : Hardware(std::move(model))
    {
        OutputHWManager::Services services = CommonServices();
        services.selectAdjacent = [this](std::int32_t step) -> std::optional<PresetData> {
            position += step;
            return Preset("Preset " + std::to_string(position), 12, "Pad", "");
        };
        services.loadSelected = [this] { loads.push_back(position); };
        manager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
    }
    /** The recorded screen, the model, manual timers, the reserved parameters, the loaded
        preset and the target part. */
    OutputHWManager::Services CommonServices()
    {
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return written.push_back(bytes), true; };
        services.currentControllerName = [this] { return name; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.reservedParameter = [this](const std::string& wanted) { return reserved.Find(wanted); };
        services.loadedPreset = [this]() -> std::optional<PresetData> { return loaded; };
        services.targetPart = [this] { return target; };
        return services;
    }
    Reserved reserved;
    int position = 0;
    std::vector<int> loads;
};

float Note(int note)
{
    return static_cast<float>(note) / 128.0f;
}

TEST(HardwareDisplayTest, ThePartRangesPageShowsTheSplitOrEachRangeEnd)
{
    const struct
    {
        int notes[4];
        std::int32_t item;
        bool rangeMode;
        std::string iconText;
    } cases[] = {
        {{0, 59, 60, 127}, 0, false, "Split Point: B2"}, {{60, 127, 0, 59}, 1, false, "Split Point: C3"},
        {{0, 59, 70, 127}, 0, false, "Multi Part"},      {{0, 59, 60, 127}, 2, true, "Part 2 Start: C3"},
        {{0, 59, 60, 127}, 1, true, "Part 1 Stop: B2"},  {{0, 59, 60, 127}, 4, true, ""},
    };
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex Essential mk3");
        const char* names[4] = {"Slot1_LowNote", "Slot1_HighNote", "Slot2_LowNote", "Slot2_HighNote"};
        for (int index = 0; index < 4; ++index)
            hardware.reserved.Add(names[index], Note(row.notes[index]));
        hardware.manager->PartPages().ShowPartRanges(row.item, row.rangeMode);
        const std::array<std::string, 3>& screen = hardware.manager->GetScreen().GetScreenMessages();
        const std::string main = "\x1D\x01"s + char(row.notes[0]) + "\0\x02"s + char(row.notes[1]) + "\0\x03"s +
                                 char(row.notes[2]) + "\0\x04"s + char(row.notes[3]) + "\0\x05"s + char(row.item) +
                                 "\0\x06"s + char(row.rangeMode ? 1 : 0) + '\0';
        EXPECT_EQ(screen[0], main) << row.iconText;
        EXPECT_EQ(screen[2], row.iconText.empty() ? std::string() : BuildIconLine(0, row.iconText));
    }
    // A missing range parameter leaves the page without its main payload.
    PartHardware missing("Talvex Essential mk3");
    missing.reserved.Add("Slot1_LowNote", 0.0f);
    missing.manager->PartPages().ShowPartRanges(0, false);
    EXPECT_EQ(missing.manager->GetScreen().GetScreenMessages()[0], "");
}

TEST(HardwareDisplayTest, PartOctaveAndChannelPagesReadTheirPartsParameters)
{
    PartHardware hardware("Talvex Essential mk3");
    hardware.reserved.Add("Slot1_TransposeOctave", 0.75f);
    hardware.reserved.Add("Slot2_MidiChannel", 2.0f / 16.0f, {"Omni", "1", "2", "3"});
    OutputHWManager& manager = *hardware.manager;
    const auto main = [&] { return manager.GetScreen().GetScreenMessages()[0]; };
    manager.PartPages().ShowPartOctave(1);
    EXPECT_EQ(main(), "\x1E\x01Octave\0\x02"
                      "2\0"s);
    EXPECT_EQ(manager.GetScreen().GetScreenMessages()[2], BuildIconLine(0, "Editing part 1"));
    manager.PartPages().ShowPartOctave(3);
    EXPECT_EQ(main(), "\x1E\x01Octave\0\x02"
                      "0\0"s);
    manager.PartPages().ShowPartChannel(2);
    EXPECT_EQ(main(), "\x1E\x01Midi Ch.\0\x02"
                      "2\0"s);
    hardware.reserved.Find("Slot2_MidiChannel")->UpdateValue(ParamValue(0.5f), 2, 1);
    manager.PartPages().ShowPartChannel(2); // beyond the value names: the number
    EXPECT_EQ(main(), "\x1E\x01Midi Ch.\0\x02"
                      "8\0"s);
    manager.PartPages().ShowRemovePart2();
    EXPECT_EQ(main(), "\x1A\x01Remove Part 2 ?\0\x03\x0A\0"s);
    EXPECT_EQ(manager.GetScreen().GetScreenMessages()[2], "");

    // Other controllers have no part pages; the transpose page is plain text.
    PartHardware generic("Talvex mk3");
    generic.manager->PartPages().ShowPartOctave(1);
    generic.manager->PartPages().ShowTransposeOctave(2, "+3", true, 3);
    generic.manager->PartPages().ShowTransposeOctave(1, "-1", false, -1);
    EXPECT_EQ(generic.written, (std::vector<std::string>{"Part 2 Transp:\n+3", "Part 1 Oct:\n-1"}));
}

TEST(HardwareDisplayTest, ThePartLightShowsTheControlledPartOfATwoPartPreset)
{
    const std::vector<std::string> seven = {"0", "1", "2", "3", "4", "5", "6"};
    PresetData twoParts = Preset("Split", 60, "Keys", "");
    twoParts.id.mode = 1;
    twoParts.id.instrumentPart1 = 12;
    twoParts.id.instrumentPart2 = 14;
    PresetData onePart = twoParts;
    onePart.id.instrumentPart2 = 0;
    const struct
    {
        PresetData loaded;
        float tab;
        std::int32_t state;
    } cases[] = {{twoParts, 0.5f, 2}, {twoParts, 0.0f, 1}, {twoParts, 0.99f, 3}, {onePart, 0.5f, 0}};
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex Essential mk3");
        hardware.loaded = row.loaded;
        hardware.reserved.Add("HardwarePartLEDControl", 0.5f, seven);
        hardware.reserved.Add("MapControllerTab", row.tab);
        hardware.manager->UpdatePartLEDState();
        EXPECT_EQ(hardware.manager->GetPartLEDState(), row.state);
        EXPECT_FLOAT_EQ(hardware.reserved.Value("HardwarePartLEDControl"), static_cast<float>(row.state) / 7.0f);
    }
    // A light without its seven value names is left alone.
    PartHardware hardware("Talvex Essential mk3");
    hardware.loaded = twoParts;
    hardware.reserved.Add("HardwarePartLEDControl", 0.5f, {"off", "on"});
    hardware.manager->UpdatePartLEDState();
    EXPECT_FLOAT_EQ(hardware.reserved.Value("HardwarePartLEDControl"), 0.5f);
}

TEST(HardwareDisplayTest, ShortcutLightsColourTheSideAwayFromZero)
{
    const std::vector<std::string> octaves = {"-2", "-1", "0", "1", "2"};
    const std::vector<std::string> colours = {"off", "part1", "on", "part2"};
    const struct
    {
        float octave;
        std::int32_t part;
        float minus;
        float plus;
    } cases[] = {{0.9f, 0, 0.0f, 0.5f}, {0.1f, 0, 0.5f, 0.0f}, {0.5f, 0, 0.0f, 0.0f}, {0.9f, 1, 0.25f, 0.75f}};
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex mk3");
        hardware.reserved.Add("ControlPartShortcuts", 0.0f);
        hardware.reserved.Add(row.part == 0 ? "Slot1_TransposeOctave" : "Slot2_TransposeOctave", row.octave, octaves);
        for (const char* led :
             {"HWOctaveMinusLEDColor", "HWOctavePlusLEDColor", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor"})
            hardware.reserved.Add(led, 0.9f, colours);
        hardware.manager->Lights().SetControlPartShortcuts(row.part, true);
        EXPECT_FLOAT_EQ(hardware.reserved.Value("ControlPartShortcuts"), 1.0f);
        EXPECT_FLOAT_EQ(hardware.reserved.Value("HWOctaveMinusLEDColor"), row.minus) << row.octave;
        EXPECT_FLOAT_EQ(hardware.reserved.Value("HWOctavePlusLEDColor"), row.plus) << row.octave;
        // The transpose parameter is missing: its lights keep their value.
        EXPECT_FLOAT_EQ(hardware.reserved.Value("HWTransposePlusLEDColor"), 0.9f);
    }
}

TEST(HardwareDisplayTest, PresetStepsShowAtOnceAndLoadOnlyTheLast)
{
    PartHardware hardware("Generic MIDI Controller");
    OutputHWManager& manager = *hardware.manager;
    manager.SelectAdjacentPreset(1, true);
    manager.SelectAdjacentPreset(1, true);
    manager.SelectAdjacentPreset(-1, true);
    EXPECT_EQ(manager.GetShownPreset().id.name, "Preset 1");
    EXPECT_EQ(hardware.written.size(), 3u);
    EXPECT_TRUE(hardware.loads.empty());
    EXPECT_TRUE(manager.IsTimerRunning(8));
    manager.OnTimer(8);
    EXPECT_EQ(hardware.loads, std::vector<int>{1});
    EXPECT_FALSE(manager.IsTimerRunning(8));
}

PresetData TwoPartPreset()
{
    PresetData preset = Preset("Split", 60, "Keys", "");
    preset.id.mode = 1;
    preset.id.instrumentPart1 = 12;
    preset.id.instrumentPart2 = 14;
    preset.parts = {Preset("Low", 12, "Bass", "").id, Preset("", 14, "Pad", "").id};
    return preset;
}

TEST(HardwareDisplayTest, AShownPresetKeepsItsIdentityAndNotItsValues)
{
    // A preset shown with its values (a loaded one, as a start-up shows its default preset)
    // shows as the same preset without them: names, parts and sub-parts as it came.
    for (const char* model : {"Generic MIDI Controller", "Talvex Essential mk3"})
    {
        PartHardware hardware(model);
        PresetData shown = TwoPartPreset();
        shown.id.isFavorite = true;
        shown.subParts = {{Preset("Low A", 12, "Bass", "").id}, {Preset("Pad B", 14, "Pad", "").id}};
        shown.values = {{"Cutoff", 0.25f}, {"Level", 0.5f}};
        shown.textValues = {{"Playlist", "One"}};
        PresetData bare = shown;
        bare.values.clear();
        bare.textValues.clear();

        PartHardware plain(model);
        plain.manager->ShowPreset(bare, true, false);
        hardware.manager->ShowPreset(shown, true, false);
        EXPECT_EQ(hardware.manager->GetShownPreset(), bare) << model;
        EXPECT_EQ(hardware.written, plain.written) << model;
        EXPECT_EQ(hardware.manager->GetScreen().GetScreenMessages(), plain.manager->GetScreen().GetScreenMessages())
            << model;
        // Shown again from what it keeps, it shows the same.
        hardware.manager->ShowPreset(hardware.manager->GetShownPreset(), true, false);
        EXPECT_EQ(hardware.manager->GetShownPreset(), bare) << model;
    }
}

TEST(HardwareDisplayTest, AddingOrReplacingAPartNamesWhatHappens)
{
    const struct
    {
        std::int32_t target;
        std::string text;
    } cases[] = {{1, "Replacing Part 1"}, {2, "Adding Part 2"}};
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex Essential mk3");
        hardware.loaded = TwoPartPreset();
        hardware.target = row.target;
        hardware.manager->AddOrReplacePart(row.target);
        EXPECT_EQ(hardware.manager->GetAddPartText(), row.text);
        // The browse screen's icon line says it.
        hardware.manager->ShowPreset(Preset("Other", 12, "Pad", ""), false, false);
        EXPECT_EQ(hardware.manager->GetScreen().GetScreenMessages()[2], BuildIconLine(42, row.text));
    }
    PartHardware hardware("Generic MIDI Controller");
    hardware.loaded = TwoPartPreset();
    hardware.manager->AddOrReplacePart(0); // back to the loaded preset
    EXPECT_EQ(hardware.manager->GetShownPreset().id.name, "Split");
    EXPECT_FALSE(hardware.manager->IsShownNotLoaded());
}

TEST(HardwareDisplayTest, ControllingAPartOfATwoPartPresetIsShownOnTheEssentialEdition)
{
    const struct
    {
        float tab;
        bool twoParts;
        std::string last;
    } cases[] = {
        {0.5f, true,
         "\x17\x01"
         "Controlling P1\0\x02Long press to ed\0"s},
        {0.0f, true, ""},
        {0.9f, false, ""},
    };
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex Essential mk3");
        hardware.loaded = TwoPartPreset();
        if (!row.twoParts)
            hardware.loaded.id.instrumentPart2 = 0;
        hardware.reserved.Add("MapControllerTab", row.tab);
        hardware.manager->OnControlledPartChanged();
        ASSERT_FALSE(hardware.written.empty());
        // Otherwise only the preset page is shown again: no two-line page.
        const auto pages = std::count_if(hardware.written.begin(), hardware.written.end(),
                                         [](const std::string& payload) { return payload[0] == '\x17'; });
        EXPECT_EQ(pages, row.last.empty() ? 0 : 1) << row.tab;
        if (!row.last.empty())
        {
            EXPECT_EQ(hardware.written.back(), row.last);
        }
        EXPECT_EQ(hardware.manager->GetScreen().GetScreenMessages()[0][0], '\x1F');
    }
}

TEST(HardwareDisplayTest, ThePartTypesFollowTheShownAndTheLoadedPreset)
{
    PresetData single = Preset("Deep", 12, "Bass", "");
    const struct
    {
        PresetData loaded;
        PresetData shown;
        std::int32_t target;
        std::pair<std::int32_t, std::int32_t> types;
    } cases[] = {
        {TwoPartPreset(), TwoPartPreset(), 0, {12, 14}},
        {single, single, 0, {12, 0}},
        {TwoPartPreset(), Preset("Other", 20, "Pad", ""), 1, {20, 14}},
        {TwoPartPreset(), Preset("Other", 20, "Pad", ""), 2, {12, 20}},
        {single, Preset("Other", 20, "Pad", ""), 0, {20, 0}},
    };
    for (const auto& row : cases)
    {
        PartHardware hardware("Talvex mk3");
        hardware.loaded = row.loaded;
        hardware.target = row.target;
        hardware.manager->ShowPreset(row.shown, false, row.shown == row.loaded);
        EXPECT_EQ(hardware.manager->GetPartTypes(), row.types) << row.shown.id.name << " " << row.target;
    }
}

TEST(HardwareDisplayTest, AFilterItemIsLaidOutByModel)
{
    const FilterInfo item = {"Bass", "Types", "", false};
    const std::string arrows = "\x01<    Types     >\0\x02      Bass      \0\x03<    Types     >\0"s;
    const std::string plain = "\x01Types\0\x02      Bass      \0\x03Types\0"s;
    const std::string centred = "\x01Types\0\x02<     Bass     >\0\x03Types\0\x04i"s;
    const struct
    {
        const char* model;
        bool playlist;
        bool shift;
        std::int32_t level;
        std::string expected;
    } cases[] = {
        {"Generic MIDI Controller", false, false, -1, arrows},
        {"Generic MIDI Controller", true, false, -1, plain},
        {"Talvex mk3", true, true, -1, arrows},
        {"Pocora 3", false, false, 2, centred + "\x02\0"s},
        {"Pocora 3", false, false, -1, centred + "\x01\0"s},
        {"Talvex Essential mk3", false, false, -1, ""},
    };
    for (const auto& row : cases)
    {
        Hardware hardware(row.model);
        OutputHWManager::Services services;
        services.writeDisplay = [&hardware](const std::string& bytes) {
            return hardware.written.push_back(bytes), true;
        };
        services.currentControllerName = [&row] { return std::string(row.model); };
        services.playlistActive = [&row] { return row.playlist; };
        services.browserShift = [&row] { return row.shift; };
        services.filterLevelType = [&row] { return row.level; };
        hardware.manager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
        hardware.manager->ShowFilterInfo(item);
        EXPECT_EQ(hardware.written,
                  row.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.expected})
            << row.model << " " << row.playlist;
    }
}
} // namespace HardwareDisplayTest

namespace HardwareDisplayTest
{
/** The browser's side as a log of the calls the manager makes. */
struct BrowseHardware : PartHardware
{
    explicit BrowseHardware(std::string model,
                            const std::function<void(OutputHWManager::Services&, BrowseHardware&)>& more = {})
        : PartHardware(std::move(model))
    {
        loaded = Preset("Loaded", 12, "Bass", "");
        OutputHWManager::Services services = CommonServices();
        services.playlistActive = [this] { return playlist; };
        services.browserShift = [this] { return shift; };
        services.controllerFlags = [this] { return flags; };
        services.presetModified = [this] { return modified; };
        services.canSaveInPlace = [this] { return saveable; };
        services.secondSaveFlag = [] { return false; };
        services.clearFilters = [this](bool oneMore) { calls.push_back(oneMore ? "clear+1" : "clear"); };
        services.selectFilterCategory = [this](std::int32_t kind) { calls.push_back("kind " + std::to_string(kind)); };
        services.selectBanksCategory = [this] { calls.push_back("banks"); };
        services.setCategoryTitle = [this](const std::string& title) { calls.push_back("title " + title); };
        services.filterItem = [this](std::int32_t step) {
            calls.push_back("item " + std::to_string(step));
            return item;
        };
        services.leaveFilterView = [this] { calls.push_back("leave"); };
        services.showFilterPanel = [this] { calls.push_back("panel"); };
        services.validateHighlightedFilter = [this] { calls.push_back("validate"); };
        services.filterLevelName = [this] { return level; };
        services.showLikedPresets = [this](bool liked) { calls.push_back(liked ? "liked list" : "all list"); };
        services.setLoadedPresetLiked = [this](bool liked) {
            calls.push_back(liked ? "like loaded" : "unlike loaded");
        };
        services.toggleHighlightedLike = [this]() -> std::optional<std::pair<bool, PresetDataId>> {
            calls.push_back("toggle highlighted");
            return std::pair{true, Preset("Browsed", 12, "Pad", "").id};
        };
        services.refreshBrowser = [this] { calls.push_back("refresh"); };
        services.hasDevice = [this] { return device; };
        services.browserSelectionChanged = [this](std::int32_t reason) {
            calls.push_back("selection " + std::to_string(reason));
        };
        services.selectAdjacent = [this](std::int32_t step) -> std::optional<PresetData> {
            calls.push_back("step " + std::to_string(step));
            return Preset("Selected", 12, "Pad", "");
        };
        services.selectSlot = [this](std::int32_t slot) { calls.push_back("slot " + std::to_string(slot)); };
        if (more)
            more(services, *this);
        manager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
    }
    bool playlist = false;
    bool shift = false;
    bool modified = false;
    bool saveable = true;
    bool device = true;
    FilterInfo item = {"Bass", "Types", "", false};
    std::optional<std::string> level = std::string("Types");
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(HardwareDisplayTest, AFilterCategoryClearsTheFiltersAndSelectsItsKind)
{
    const struct
    {
        std::int32_t category;
        Calls calls;
    } cases[] = {
        {0, {"clear", "kind 1"}},
        {1, {"clear+1", "title Genres", "kind 4"}},
        {2, {"clear", "banks"}},
        {3, {"clear", "kind 0"}},
        // Not a category: the filters are cleared and the value kept all the same.
        {5, {"clear"}},
    };
    for (const auto& row : cases)
    {
        BrowseHardware hardware("Generic MIDI Controller");
        hardware.manager->SetFilterCategory(row.category);
        EXPECT_EQ(hardware.calls, row.calls) << row.category;
        EXPECT_EQ(hardware.manager->BrowserRequests().GetFilterCategory(), row.category);
    }
}

TEST(HardwareDisplayTest, TheFilterPageOpensAndClosesByModel)
{
    const std::string essentialItem = "\x1B\x01"
                                      "Bass\0\x03\x03\0"s;
    const struct
    {
        const char* model;
        bool playlist;
        std::int32_t target;
        Calls opening;
        std::int32_t openState;
        Calls closing;
        std::int32_t closedState;
    } cases[] = {
        {"Generic MIDI Controller", false, 0, {"item 0"}, 0, {}, 0},
        {"Talvex mk3", false, 0, {"panel"}, 0, {"leave"}, 0},
        // Back on the presets, the browser's selection is shown.
        {"Talvex Essential mk3", false, 0, {"panel", "item 0"}, 1, {"leave", "step 0"}, 0},
        {"Talvex Essential mk3", false, 2, {"panel", "item 0"}, 1, {"leave"}, 3},
        // With a playlist the two models stay on it.
        {"Talvex Essential mk3", true, 0, {}, 0, {"leave"}, 0},
    };
    for (const auto& row : cases)
    {
        BrowseHardware hardware(row.model);
        hardware.playlist = row.playlist;
        hardware.target = row.target;
        OutputHWManager& manager = *hardware.manager;
        manager.SetFiltersPageActive(true);
        manager.SetFiltersPageActive(true);
        EXPECT_EQ(hardware.calls, row.opening) << row.model;
        EXPECT_EQ(manager.GetBrowseStateId(), row.openState) << row.model;
        if (row.openState == 1)
        {
            // The essential edition's filter item: its name with the small icon, the group's line.
            ASSERT_EQ(hardware.written.size(), 3u);
            EXPECT_EQ(hardware.written[0], essentialItem);
            EXPECT_EQ(hardware.written[2], "\x01\x01\x00\x00\x02Types\0"s);
        }
        hardware.calls.clear();
        manager.SetFiltersPageActive(false);
        EXPECT_EQ(hardware.calls, row.closing) << row.model;
        EXPECT_EQ(manager.GetBrowseStateId(), row.closedState) << row.model;
    }
}

TEST(HardwareDisplayTest, AValidatePressOnAFilterPageValidatesOrLeaves)
{
    const struct
    {
        const char* model;
        bool onFilterPage;
        bool shift;
        std::optional<std::string> level;
        std::int32_t target;
        bool validated;
        std::int32_t state;
    } cases[] = {
        {"Talvex Essential mk3", true, false, std::string("Types"), 0, true, 1},
        {"Talvex Essential mk3", true, false, std::nullopt, 0, true, 1},
        {"Talvex Essential mk3", true, false, std::string("Root"), 0, false, 0},
        {"Talvex Essential mk3", true, true, std::string("Types"), 1, false, 3},
        // Not on the filter page, or another model: nothing.
        {"Talvex Essential mk3", false, false, std::string("Types"), 0, false, 0},
        {"Generic MIDI Controller", true, false, std::string("Types"), 0, false, 0},
        {"Talvex mk3", false, false, std::string("Types"), 0, true, 0},
        {"Talvex mk3", false, false, std::string("Root"), 0, false, 0},
    };
    for (const auto& row : cases)
    {
        BrowseHardware hardware(row.model);
        hardware.shift = row.shift;
        hardware.level = row.level;
        if (row.onFilterPage)
            hardware.manager->SetFiltersPageActive(true);
        hardware.calls.clear();
        hardware.target = row.target;
        EXPECT_EQ(hardware.manager->ValidateBrowseItem(), row.validated) << row.model;
        EXPECT_EQ(std::count(hardware.calls.begin(), hardware.calls.end(), "validate"), row.validated ? 1 : 0)
            << row.model;
        EXPECT_EQ(hardware.manager->GetBrowseStateId(), row.state) << row.model;
    }
}

TEST(HardwareDisplayTest, ALikeFromTheHardwareGoesToTheShownPreset)
{
    // The loaded preset is shown: the browser toggles its like.
    BrowseHardware loaded("Generic MIDI Controller");
    loaded.loaded.id.isFavorite = true;
    loaded.manager->LikeHighlightedPreset();
    EXPECT_EQ(loaded.calls, Calls{"unlike loaded"});

    // A browsed preset: the highlighted row's like, shown on the screen.
    BrowseHardware browsed("Generic MIDI Controller");
    browsed.manager->SelectAdjacentPreset(1, false);
    browsed.written.clear();
    browsed.calls.clear();
    browsed.manager->LikeHighlightedPreset();
    EXPECT_EQ(browsed.calls, Calls{"toggle highlighted"});
    EXPECT_EQ(browsed.written, std::vector<std::string>{"\x01Liked Browsed\0\x02\0\x03Liked Browsed\0"s});

    // A controller that does not show likes: the browser redraws instead.
    BrowseHardware silent("Generic MIDI Controller");
    silent.flags = kDontDisplayLikeAnimation;
    silent.manager->SelectAdjacentPreset(1, false);
    silent.written.clear();
    silent.calls.clear();
    silent.manager->LikeHighlightedPreset();
    EXPECT_EQ(silent.calls, (Calls{"toggle highlighted", "refresh"}));
    EXPECT_TRUE(silent.written.empty());

    BrowseHardware list("Generic MIDI Controller");
    list.manager->SetLikedFilter(true);
    list.manager->SetLikedFilter(false);
    EXPECT_EQ(list.calls, (Calls{"liked list", "all list"}));
}

TEST(HardwareDisplayTest, TheSaveLightOfTheTalvexMk3ShowsAPresetToSaveInPlace)
{
    const struct
    {
        const char* model;
        bool saveable;
        bool modified;
        bool highlighted;
        float light;
    } cases[] = {
        {"Talvex mk3", true, true, false, 0.5f},
        {"Talvex mk3", true, true, true, 1.0f},
        {"Talvex mk3", true, false, true, 0.0f},
        {"Talvex mk3", false, true, true, 0.0f},
        // Other controllers leave it as it is.
        {"Generic MIDI Controller", true, true, true, 0.25f},
    };
    for (const auto& row : cases)
    {
        BrowseHardware hardware(row.model);
        hardware.reserved.Add("HardwareSaveLEDControl", 0.25f);
        hardware.saveable = row.saveable;
        hardware.modified = row.modified;
        hardware.manager->Lights().SetPresetModified(row.modified);
        hardware.manager->Lights().ApplyHardwareParamChange(row.highlighted);
        EXPECT_FLOAT_EQ(hardware.reserved.Value("HardwareSaveLEDControl"), row.light) << row.model;
    }
}

TEST(HardwareDisplayTest, TheBrowsersHooksReachTheScreen)
{
    BrowseHardware hardware("Generic MIDI Controller");
    Quilvane::JuceQuilvaneLib::IOutputHWManager& output = *hardware.manager;
    // A browse position and an empty one.
    output.ShowDisplayInfo({"Bass", "Types", "F ", false});
    output.ShowDisplayInfo({"", "", "F ", true});
    EXPECT_EQ(hardware.written,
              std::vector<std::string>{"\x01<    Types     >\0\x02      Bass      \0\x03<    Types     >\0"s});
    output.SendPresetData(Preset("Browsed", 0, "Pad", ""), 0, 0);
    EXPECT_EQ(hardware.manager->GetShownPreset().id.name, "Browsed");
    EXPECT_TRUE(hardware.manager->IsShownNotLoaded());
    output.SendCurrentPreset(false);
    EXPECT_EQ(hardware.manager->GetShownPreset().id.name, "Loaded");
    EXPECT_FALSE(output.KeepsCategoryList());
    EXPECT_EQ(output.GetFavoriteMark(), "F ");
    // Browse mode is the filter page.
    output.SetBrowseMode(true);
    EXPECT_TRUE(hardware.manager->IsFiltersPageActive());
    EXPECT_TRUE(BrowseHardware("Talvex mk3").manager->KeepsCategoryList());

    // A selection change with a device: the browser hears of it and the selection is shown.
    hardware.calls.clear();
    hardware.manager->OnBrowserSelectionChanged(3);
    EXPECT_EQ(hardware.calls, (Calls{"selection 3", "step 0"}));
    hardware.device = false;
    hardware.calls.clear();
    hardware.manager->OnBrowserSelectionChanged(3);
    EXPECT_TRUE(hardware.calls.empty());
}

TEST(HardwareDisplayTest, ThePartLightShowsTheTargetedPartWhileOnePartIsEdited)
{
    const std::vector<std::string> seven = {"0", "1", "2", "3", "4", "5", "6"};
    const struct
    {
        std::int32_t target;
        std::int32_t state;
    } cases[] = {{0, 4}, {1, 5}, {2, 6}};
    for (const auto& row : cases)
    {
        BrowseHardware hardware("Talvex Essential mk3");
        hardware.reserved.Add("HardwarePartLEDControl", 0.0f, seven);
        hardware.target = row.target;
        hardware.manager->AddOrReplacePart(1);
        EXPECT_EQ(hardware.manager->GetBrowseStateId(), 3);
        hardware.manager->UpdatePartLEDState();
        EXPECT_EQ(hardware.manager->GetPartLEDState(), row.state);
        // Back to the whole preset: leaving the part selects slot 0, the light shows a one-part preset.
        hardware.calls.clear();
        hardware.manager->ShowLoadedPreset(true);
        EXPECT_EQ(hardware.manager->GetBrowseStateId(), 0);
        EXPECT_EQ(hardware.calls, Calls{"slot 0"});
        EXPECT_EQ(hardware.manager->GetPartLEDState(), 0);
    }
}
} // namespace HardwareDisplayTest

namespace HardwareDisplayTest
{
/** The essential edition with its four screen-button lights (four value names each). */
struct EssentialHardware : BrowseHardware
{
    EssentialHardware() : BrowseHardware("Talvex Essential mk3", &EssentialHardware::More)
    {
        for (const char* led : {"HardwareDisplayLEDControl1", "HardwareDisplayLEDControl2",
                                "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4"})
            reserved.Add(led, 0.9f, {"off", "on", "lit", "x"});
    }
    /** The controller's filter and part handlers and the browser's part removal, logged. */
    static void More(OutputHWManager::Services& services, BrowseHardware& hardware)
    {
        std::vector<std::string>& calls = hardware.calls;
        services.filterValidate = [&calls](bool pressed) { calls.push_back(pressed ? "validate press" : "release"); };
        services.filterBrowseStep = [&calls](std::int32_t step, float) {
            calls.push_back("filter step " + std::to_string(step));
        };
        services.partNoteStep = [&calls](std::int32_t item, std::int32_t step) {
            calls.push_back("note " + std::to_string(item) + " " + std::to_string(step));
        };
        services.removePart = [&calls](std::int32_t slot) { calls.push_back("remove " + std::to_string(slot)); };
    }
    std::vector<float> Lights()
    {
        std::vector<float> values;
        for (const char* led : {"HardwareDisplayLEDControl1", "HardwareDisplayLEDControl2",
                                "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4"})
            values.push_back(reserved.Value(led));
        return values;
    }
    std::vector<std::uint16_t> Icons()
    {
        std::vector<std::uint16_t> icons;
        for (const ScreenButton& button : manager->GetScreenButtons())
            icons.push_back(button.icon);
        return icons;
    }
    void Press(std::uint32_t index)
    {
        manager->OnScreenButton(index, true);
        manager->OnScreenButton(index, false);
    }
};

TEST(HardwareDisplayTest, TheEssentialEditionsButtonsFollowItsBrowseState)
{
    EssentialHardware hardware;
    OutputHWManager& manager = *hardware.manager;
    // The first state writes no light.
    EXPECT_EQ(manager.GetBrowseStateId(), 0);
    EXPECT_EQ(hardware.Icons(), (std::vector<std::uint16_t>{0, 29, 58, 57}));
    EXPECT_EQ(hardware.Lights(), (std::vector<float>(4, 0.9f)));

    // "Types" opens the filter page: its buttons, and the pressed one lit while held.
    manager.OnScreenButton(0, true);
    EXPECT_EQ(manager.GetBrowseStateId(), 1);
    EXPECT_TRUE(manager.IsFiltersPageActive());
    EXPECT_EQ(hardware.Icons(), (std::vector<std::uint16_t>{2, 61, 59, 60}));
    EXPECT_EQ(hardware.Lights(), (std::vector<float>{0.5f, 0.25f, 0.25f, 0.25f}));
    manager.OnScreenButton(0, false);
    EXPECT_EQ(hardware.Lights(), (std::vector<float>(4, 0.25f)));

    // The encoder browses the filters; the arrows step through the items.
    hardware.calls.clear();
    manager.OnEncoderTurn(2, 0.0f);
    manager.OnEncoderPress(true);
    hardware.Press(3);
    EXPECT_EQ(hardware.calls, (Calls{"filter step 2", "validate press", "item 1"}));

    // Button 1 leaves without validating; a release changes nothing.
    hardware.calls.clear();
    hardware.Press(1);
    EXPECT_EQ(manager.GetBrowseStateId(), 0);
    EXPECT_FALSE(manager.IsFiltersPageActive());
    EXPECT_EQ(hardware.calls, (Calls{"leave", "step 0"}));

    // Leaving another way (a preset shown with a reset) first releases the filter press.
    hardware.Press(0);
    hardware.calls.clear();
    manager.ShowLoadedPreset(true);
    EXPECT_EQ(manager.GetBrowseStateId(), 0);
    EXPECT_EQ(hardware.calls, (Calls{"release", "leave", "step 0"}));

    // Preset steps on buttons 2 and 3.
    hardware.calls.clear();
    hardware.Press(2);
    hardware.Press(3);
    EXPECT_EQ(hardware.calls, (Calls{"step -1", "step 1"}));
}

TEST(HardwareDisplayTest, TheEssentialEditionEditsThePartsOfAPreset)
{
    EssentialHardware hardware;
    OutputHWManager& manager = *hardware.manager;
    manager.PartPages().ShowPartRanges(0, false);
    EXPECT_EQ(manager.GetBrowseStateId(), 4);
    EXPECT_EQ(hardware.Icons(), (std::vector<std::uint16_t>{2, 39, 39, 10}));
    // Split mode: the item wraps both ways.
    manager.OnEncoderTurn(-1, 0.0f);
    EXPECT_EQ(manager.PartPages().GetPartEditItem(), 3);
    manager.OnEncoderTurn(1, 0.0f);
    EXPECT_EQ(manager.PartPages().GetPartEditItem(), 0);
    // A press switches to range mode, where the encoder moves the item's note.
    manager.OnEncoderPress(true);
    manager.OnEncoderPress(false);
    EXPECT_TRUE(manager.PartPages().IsPartRangeMode());
    hardware.calls.clear();
    manager.OnEncoderTurn(1, 0.0f);
    EXPECT_EQ(hardware.calls, Calls{"note 0 1"});

    // Part 1's page, back, then the removal page: the encoder is swallowed there.
    hardware.Press(1);
    EXPECT_EQ(manager.GetBrowseStateId(), 5);
    EXPECT_EQ(hardware.Icons(), (std::vector<std::uint16_t>{2, 42, 0, 0}));
    hardware.Press(0);
    EXPECT_EQ(manager.GetBrowseStateId(), 4);
    hardware.Press(3);
    EXPECT_EQ(manager.GetBrowseStateId(), 7);
    hardware.calls.clear();
    manager.OnEncoderTurn(1, 0.0f);
    manager.OnEncoderPress(true);
    hardware.Press(2);
    EXPECT_TRUE(hardware.calls.empty());
    EXPECT_EQ(manager.GetBrowseStateId(), 7);
    // "Yes" removes part 2 and returns to the presets.
    hardware.Press(1);
    EXPECT_EQ(hardware.calls, (Calls{"remove 2", "step 0"}));
    EXPECT_EQ(manager.GetBrowseStateId(), 0);

    // Slots outside 1 and 2 are not removed.
    hardware.calls.clear();
    manager.RemoveSlotOnCurrentPreset(0);
    EXPECT_TRUE(hardware.calls.empty());
}

TEST(HardwareDisplayTest, ShowingTheLoadedPresetLightsItsControlledPart)
{
    EssentialHardware hardware;
    hardware.loaded = TwoPartPreset();
    hardware.reserved.Add("HardwarePartLEDControl", 0.0f, {"0", "1", "2", "3", "4", "5", "6"});
    hardware.reserved.Add("MapControllerTab", 0.5f);
    hardware.manager->ShowLoadedPreset(false);
    EXPECT_EQ(hardware.manager->GetPartLEDState(), 2);
    EXPECT_FLOAT_EQ(hardware.reserved.Value("HardwarePartLEDControl"), 2.0f / 7.0f);
}

TEST(HardwareDisplayTest, BackFromAddingAPartTheSelectionIsNotShownAgain)
{
    EssentialHardware hardware;
    OutputHWManager& manager = *hardware.manager;
    hardware.target = 1;
    manager.AddOrReplacePart(1);
    EXPECT_EQ(manager.GetBrowseStateId(), 3);
    EXPECT_EQ(hardware.manager->GetScreenButtons()[1].icon, 10);
    hardware.calls.clear();
    hardware.target = 0;
    hardware.Press(1);
    EXPECT_EQ(manager.GetBrowseStateId(), 0);
    // Slot 0 again, and no browser selection redisplayed.
    EXPECT_EQ(hardware.calls, Calls{"slot 0"});
}
} // namespace HardwareDisplayTest
