// The product's contents (orvella/resources/Orvella.xml) against the engine
// itself: every host parameter that shows a value in a unit, or a list of
// steps, shows the value the engine's own parameter record makes of the same
// position, and the sample slots' root keys set from the host reach the
// slots' root frequencies.

#include "VornakHost.h"

#include "arp/ArpSeqTables.h"
#include "synth/SynthEngine.h"
#include "tables/UnisonChords.h"

#include "PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace Quilvane;
using vornaktest::VornakHost;

/** One host parameter of the contents, as the generator writes it: one
    element per line, its items on the lines after it. */
struct HostParam
{
    std::map<std::string, std::string> attributes;
    std::vector<std::string> items;

    std::string Get(const std::string& key) const
    {
        const auto found = attributes.find(key);
        return found != attributes.end() ? found->second : std::string();
    }
    bool Has(const std::string& key) const { return attributes.count(key) != 0; }
    std::string EngineName() const { return Has("processor_paramname") ? Get("processor_paramname") : Get("name"); }
};

std::string Unescape(std::string text)
{
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

/** The attributes of the element on one line: key="value" pairs. */
std::map<std::string, std::string> Attributes(const std::string& line)
{
    std::map<std::string, std::string> attributes;
    for (std::size_t equals = line.find("=\""); equals != std::string::npos; equals = line.find("=\"", equals + 1))
    {
        const std::size_t key = line.rfind(' ', equals) + 1;
        const std::size_t end = line.find('"', equals + 2);
        attributes[line.substr(key, equals - key)] = Unescape(line.substr(equals + 2, end - equals - 2));
        equals = end;
    }
    return attributes;
}

std::vector<HostParam> HostParams()
{
    std::ifstream file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/Orvella.xml");
    std::vector<HostParam> params;
    bool inHost = false;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.find("<vst>") != std::string::npos)
            inHost = true;
        else if (line.find("</vst>") != std::string::npos)
            break;
        else if (inHost && line.find("<param ") != std::string::npos)
        {
            params.push_back(HostParam{Attributes(line), {}});
        }
        else if (inHost && line.find("<item ") != std::string::npos && !params.empty())
        {
            // An item run (from, to) stands for one item per whole number.
            std::map<std::string, std::string> item = Attributes(line);
            if (item.count("from") != 0 && item.count("to") != 0)
                for (int n = std::stoi(item["from"]); n <= std::stoi(item["to"]); ++n)
                    params.back().items.push_back(std::to_string(n));
            else
                params.back().items.push_back(item["text"]);
        }
    }
    return params;
}

/** The effects' parameters, some of which show a value derived from the
    engine's (a width from a mid/side mix), are checked with the effects. */
bool IsEffect(const HostParam& param)
{
    const std::string name = param.Get("name");
    return name.find("_InsertFx") != std::string::npos ||
           (name.rfind("MasterFX_", 0) == 0 && name.find("OutputGain") == std::string::npos);
}

/** A parameter the engine passes on as a position to another record, which
    converts it: an envelope's delay reaches its generator's delay, a random
    slot's synced rates its Turing source's (and its sample-and-hold's, the
    same table). Empty for the others. */
std::string ConvertingRecord(const std::string& name)
{
    const std::string delay = "_DelayTime";
    if (name.size() > delay.size() && name.compare(name.size() - delay.size(), delay.size(), delay) == 0 &&
        name.find("_ADSR_") == std::string::npos)
        return name.substr(0, name.size() - delay.size()) + "_ADSR" + delay;
    for (const char* slot : {"Random1_", "Random2_"})
        for (const char* rate : {"RateSynced", "AllRateSynced"})
            if (name == std::string(slot) + rate)
                return std::string(slot) + "Turing_" + rate;
    return {};
}

/** The engine's ids by name. */
std::map<std::string, std::uint32_t> EngineIds(Processor::Vornak& engine)
{
    std::map<std::string, std::uint32_t> ids;
    for (std::uint32_t id = 0; id <= 20030; ++id)
    {
        std::string name;
        engine.GetParameterName(id, name);
        ids.emplace(name, id);
    }
    return ids;
}

bool ParseNumber(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

class ContentsMapping : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sParams = HostParams();
        sHost = new VornakHost();
        sIds = EngineIds(sHost->Engine());
        for (const auto& [name, id] : sIds)
            if (dsp::ModuleParam* record = sHost->Engine().FindParam(id))
                sPositions[name] = std::min(std::max(record->GetNormalized(), 0.0f), 1.0f);
    }
    static void TearDownTestSuite()
    {
        delete sHost;
        sHost = nullptr;
    }

    static const HostParam* Find(const std::string& name)
    {
        for (const HostParam& param : sParams)
            if (param.Get("name") == name)
                return &param;
        return nullptr;
    }

    static inline std::vector<HostParam> sParams;
    static inline VornakHost* sHost = nullptr;
    static inline std::map<std::string, std::uint32_t> sIds;
    /** Where the engine puts each parameter when it is built. */
    static inline std::map<std::string, float> sPositions;
};
} // namespace

TEST_F(ContentsMapping, ValuesInAUnitAreTheEnginesValues)
{
    ASSERT_GT(sParams.size(), 4000u);
    const float positions[] = {0.0f, 0.05f, 0.25f, 0.5f, 0.7f, 0.95f, 1.0f};
    std::size_t compared = 0;
    for (const HostParam& param : sParams)
    {
        if (!param.Has("mapping") || IsEffect(param))
            continue;
        SCOPED_TRACE(param.Get("name"));
        const auto id = sIds.find(param.EngineName());
        if (id == sIds.end())
            continue; // one of the processor's own parameters
        const dsp::ModuleParam* record = sHost->Engine().FindParam(id->second);
        ASSERT_NE(record, nullptr);
        const std::string converter = ConvertingRecord(param.EngineName());
        if (record->Kind() == dsp::ModuleParam::kContinuous && !converter.empty())
            record = sHost->Engine().FindParam(sIds.at(converter));
        const MappingTools::PotardMapping shown = MappingTools::CreatePotardMappingFromText(
            param.Get("mapping"), -1, std::stof(param.Get("mapping-min")), std::stof(param.Get("mapping-max")));
        // A value shown in per cent, cents or milliseconds may stand for the
        // engine's fraction, semitones or seconds.
        const std::string unit = param.Get("unit");
        const float shownSpan = shown.GetValue(1.0f) - shown.GetValue(0.0f);
        const float engineSpan = record->ValueOf(1.0f) - record->ValueOf(0.0f);
        float scale = 1.0f;
        if ((unit == "%" || unit == "ct") && std::fabs(shownSpan - 100.0f * engineSpan) < 1e-3f * std::fabs(shownSpan))
            scale = 100.0f;
        else if (unit == "ms" && std::fabs(shownSpan - 1000.0f * engineSpan) < 1e-3f * std::fabs(shownSpan))
            scale = 1000.0f;
        if (record->Kind() == dsp::ModuleParam::kContinuous)
        {
            // The engine works with the position itself: only a straight
            // line can show it.
            EXPECT_EQ(param.Get("mapping"), "linear");
            continue;
        }
        if (param.Has("defaultvalnorm"))
        {
            // Where the contents keep the engine's own start.
            EXPECT_FLOAT_EQ(std::stof(param.Get("defaultvalnorm")), sPositions.at(param.Get("name")));
        }
        for (const float position : positions)
        {
            const float engine = record->ValueOf(position);
            EXPECT_NEAR(shown.GetValue(position) / scale, engine, 1e-4f * std::max(1.0f, std::fabs(engine)))
                << "at " << position;
        }
        ++compared;
    }
    EXPECT_GT(compared, 500u);
}

TEST_F(ContentsMapping, ListsHaveOneItemPerEngineStep)
{
    std::size_t compared = 0;
    for (const HostParam& param : sParams)
    {
        if (param.items.empty() || IsEffect(param))
            continue;
        SCOPED_TRACE(param.Get("name"));
        const auto id = sIds.find(param.EngineName());
        if (id == sIds.end())
            continue;
        const dsp::ModuleParam* record = sHost->Engine().FindParam(id->second);
        ASSERT_NE(record, nullptr);
        const std::size_t count = param.items.size();
        ASSERT_GE(count, 2u);
        const std::string converter = ConvertingRecord(param.EngineName());
        if (record->Kind() == dsp::ModuleParam::kContinuous && !converter.empty())
            record = sHost->Engine().FindParam(sIds.at(converter));
        const std::string& name = param.Get("name");
        const auto endsWith = [&name](const std::string& end) {
            return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        if (record->Kind() == dsp::ModuleParam::kContinuous &&
            (endsWith("_MultiPointEnvelope_CntrlSrc") || endsWith("_MultiPointEnvelope_Destination")))
        {
            // A function's stored source and destination, which its
            // generator never reads: named for the matrix's sources and
            // destinations, "None" first.
            EXPECT_EQ(param.items.front(), "None");
            EXPECT_GT(count, 30u);
            continue;
        }
        if (record->Kind() == dsp::ModuleParam::kContinuous)
        {
            // A switch the engine reads as off below the middle, on above.
            EXPECT_EQ(param.items, (std::vector<std::string>{"Off", "On"}));
            continue;
        }
        if (record->Kind() != dsp::ModuleParam::kStepped)
            continue; // a mapped engine value shown in coarser steps (the octaves)
        EXPECT_EQ(static_cast<float>(count), record->StepCount());
        for (std::size_t i = 0; i < count; ++i)
        {
            // The host sends item i as i / (count - 1).
            const float engine = record->ValueOf(static_cast<float>(i) / static_cast<float>(count - 1));
            const float offset = static_cast<float>(i) * std::fabs(record->StepSize());
            EXPECT_EQ(engine, record->StepSize() >= 0.0f ? record->Low() + offset : record->High() - offset)
                << "item " << i;
            float number = 0.0f;
            if (ParseNumber(param.items[i], number))
            {
                EXPECT_EQ(number, engine) << "item " << i;
            }
        }
        const int item = std::atoi(param.Get("default_item").c_str());
        ASSERT_GE(item, 0);
        ASSERT_LT(item, static_cast<int>(count));
        if (!param.Has("processor_paramname"))
        {
            // The default item is the step the engine starts at.
            EXPECT_EQ(record->ValueOf(static_cast<float>(item) / static_cast<float>(count - 1)),
                      record->ValueOf(sPositions.at(param.Get("name"))));
        }
        ++compared;
    }
    EXPECT_GT(compared, 200u);
}

TEST_F(ContentsMapping, TheHostsRootKeySetsTheSlotsRootFrequency)
{
    for (const char* part : {"Synth1", "Synth2"})
        for (int slot = 1; slot <= 6; slot += 5)
        {
            const std::string synth = part;
            const std::string root = synth + "_Engine_SampleGranularOsc_Slot" + std::to_string(slot) + "_RootNote";
            SCOPED_TRACE(root);
            const HostParam* param = nullptr;
            for (const HostParam& candidate : sParams)
                if (candidate.Get("name") == root)
                    param = &candidate;
            ASSERT_NE(param, nullptr);
            ASSERT_EQ(param->EngineName(), root + "_Internal");
            ASSERT_EQ(param->items.size(), 128u);
            EXPECT_EQ(param->Get("default_item"), "60");
            const std::uint32_t key = sIds.at(root + "_Internal");
            // The slot's frequency in the synth part's voices (each voice
            // keeps its own engine): its position in a voice's engine.
            const std::uint32_t frequency = sIds.at(root) - sIds.at(synth + "_Engine_VA3Osc_Unison_Mode");
            Processor::SynthEngine& engine =
                synth == "Synth1" ? sHost->Engine().GetSynth1().GetEngine() : sHost->Engine().GetSynth2().GetEngine();
            // Key k as the host sends it: k / 127; its item named as the
            // keyboards name it (key 60 "C3").
            const std::tuple<int, const char*, float> cases[] = {
                {60, "C3", 261.62558f}, {69, "A3", 440.0f}, {127, "G8", 12543.854f}, {0, "C-2", 8.175799f}};
            for (const auto& [note, name, hertz] : cases)
            {
                EXPECT_EQ(param->items[note], name);
                // A voice's engine runs its control pass while it plays.
                sHost->Set(key, static_cast<float>(note) / 127.0f);
                sHost->Midi(0x90, 60, 100);
                sHost->Slice();
                sHost->Slice();
                float played = 0.0f;
                for (std::uint32_t voice = 0; voice < 16; ++voice)
                    if (sHost->Engine().GetVoice(voice).state == 1 && !sHost->Engine().GetVoice(voice).released)
                        played = engine.GetVoice(voice).FindParam(frequency)->GetValue();
                EXPECT_NEAR(played, hertz, hertz * 1e-5f) << "key " << note;
                sHost->Midi(0x80, 60, 0);
                sHost->Slice();
            }
        }
}

TEST_F(ContentsMapping, UnisonChordNamesAreTheChordsTheVoicesTake)
{
    // The pitch classes (and ninths) each chord name stands for.
    const std::map<std::string, std::set<float>> chords = {{"Octaves", {0}},
                                                           {"Fifth", {0, 7}},
                                                           {"Minor", {0, 3, 7}},
                                                           {"Minor 7", {0, 3, 7, 10}},
                                                           {"Minor add 9", {0, 3, 7, 14}},
                                                           {"Major", {0, 4, 7}},
                                                           {"Dominant 7", {0, 4, 7, 10}},
                                                           {"Major 7", {0, 4, 7, 11}},
                                                           {"Major add 9", {0, 4, 7, 14}},
                                                           {"6/9", {0, 4, 9, 14}},
                                                           {"Sus 2", {0, 2, 7}},
                                                           {"Sus 4", {0, 5, 7}}};
    for (const char* name : {"Synth1_Engine_VA3Osc_Unison_Chord", "Synth2_Engine_WTOsc_Unison_Chord",
                             "Synth1_Engine_SampleGranularOsc_Unison_Chord"})
    {
        SCOPED_TRACE(name);
        const HostParam* param = Find(name);
        ASSERT_NE(param, nullptr);
        ASSERT_EQ(param->items.size(), static_cast<std::size_t>(dsp::kUnisonChordCount));
        for (int i = 0; i < dsp::kUnisonChordCount; ++i)
        {
            const dsp::UnisonChord chord = dsp::GetUnisonChord(i);
            const std::set<float> intervals(chord.mIntervals, chord.mIntervals + chord.mCount);
            ASSERT_EQ(chords.count(param->items[i]), 1u) << param->items[i];
            EXPECT_EQ(intervals, chords.at(param->items[i])) << param->items[i];
        }
    }
}

TEST_F(ContentsMapping, ScaleNamesAreTheScalesTheArpeggiatorQuantizesTo)
{
    // Each name's pitch-class mask and weights C to B, as the preset browser
    // knows the scale by that name ("Custom" is the user's own mask).
    struct Scale
    {
        const char* name;
        std::uint16_t mask;
        std::array<std::int32_t, 12> weights;
    };
    const Scale scales[] = {
        {"Chromatic", 0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {"Major", 0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}},
        {"Natural Minor", 0x5AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 3, 1}},
        {"Harmonic Minor", 0x9AD, {6, 1, 3, 4, 1, 2, 1, 4, 3, 1, 1, 3}},
        {"Melodic Minor", 0xAAD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 3, 1, 3}},
        {"Contrasting Minor", 0x5AD, {6, 1, 2, 5, 1, 2, 1, 5, 2, 1, 3, 1}},
        {"Lydian", 0xAD5, {6, 1, 2, 1, 4, 1, 4, 4, 1, 2, 1, 2}},
        {"Mixolydian", 0x6B5, {6, 1, 2, 1, 4, 3, 1, 4, 1, 2, 4, 1}},
        {"Dorian", 0x6AD, {6, 1, 2, 4, 1, 2, 1, 4, 1, 4, 3, 1}},
        {"Phrygian", 0x5AB, {6, 4, 1, 4, 1, 2, 1, 4, 2, 1, 3, 1}},
        {"Locrian", 0x56B, {6, 4, 1, 4, 1, 2, 4, 1, 2, 1, 3, 1}},
        {"Major Pentatonic", 0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}},
        {"Minor Pentatonic", 0x4A9, {6, 1, 1, 5, 1, 4, 1, 5, 1, 1, 4, 1}},
        {"Blues", 0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}},
        {"Fifth", 0x081, {6, 1, 1, 1, 1, 1, 1, 6, 1, 1, 1, 1}},
        {"Acid Trap Style", 0x5AB, {6, 5, 1, 4, 1, 2, 1, 5, 2, 1, 4, 1}},
        {"Pentacidic", 0x4A3, {6, 5, 1, 1, 1, 3, 1, 5, 1, 1, 5, 1}},
        {"All About The Bass", 0x5AB, {6, 3, 1, 3, 1, 2, 1, 3, 2, 1, 3, 1}},
        {"Fifth Cruiser", 0x5A9, {6, 1, 1, 2, 1, 4, 1, 5, 4, 1, 4, 1}},
        {"Diminished", 0x249, {6, 1, 1, 4, 1, 1, 4, 1, 1, 4, 1, 1}},
        {"Desert", 0x4B3, {6, 4, 1, 1, 5, 4, 1, 2, 1, 1, 4, 1}},
        {"Oriental", 0x6CD, {6, 1, 4, 2, 1, 1, 2, 4, 1, 4, 2, 1}},
        {"Asian Penta", 0x295, {6, 1, 6, 1, 5, 1, 1, 5, 1, 5, 1, 1}},
        {"Japanese Thriller", 0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1}},
        {"BlueAcid", 0x6BD, {6, 1, 2, 3, 3, 2, 1, 4, 1, 3, 4, 1}},
        {"Swinggity", 0x4E9, {6, 1, 1, 5, 1, 4, 5, 4, 1, 1, 2, 1}},
    };
    const HostParam* param = Find("ArpSeq_PitchScale");
    ASSERT_NE(param, nullptr);
    ASSERT_EQ(param->items.size(), static_cast<std::size_t>(engine::arptables::kScaleCount));
    const std::array<std::int32_t, 12> current = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
    for (std::uint32_t i = 0; i < engine::arptables::kScaleCount; ++i)
    {
        SCOPED_TRACE(param->items[i]);
        const engine::arptables::ScaleEntry entry = engine::arptables::ScaleFor(i, 0x123, current);
        if (i == engine::arptables::kUserScale)
        {
            EXPECT_EQ(param->items[i], "Custom");
            EXPECT_EQ(entry.mask, 0x123);
            continue;
        }
        const Scale* scale = nullptr;
        for (const Scale& candidate : scales)
            if (param->items[i] == candidate.name)
                scale = &candidate;
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(entry.mask, scale->mask);
        EXPECT_EQ(entry.weights, scale->weights);
    }
}
