// The slots of a preset: the instrument and version each holds, the effect
// selectors of a preset-player multi, the replacement of one of its slots by
// a single preset of the product, and one part's parameters applied through
// a parameter wrapper.

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quilvane::JuceQuilvaneLib;
using Quilvane::stlutils::Version;

namespace
{
PresetDataId SlotsIdentity(const std::string& name, std::int32_t instrument, const std::string& version)
{
    PresetDataId id("Pack", name, "Keys", "Mira Solberg", 0);
    id.instrumentIndex = instrument;
    id.instrumentVersion = version;
    return id;
}

/** A preset-player multi with the given parts. */
PresetData Multi(const std::vector<PresetDataId>& parts)
{
    PresetData multi;
    multi.id = SlotsIdentity("Layered", 60, "5");
    multi.id.mode = 1;
    multi.parts = parts;
    multi.subParts.resize(parts.size());
    return multi;
}

/** Records what the part application asks of it. */
class RecordingWrapper : public BasicPresetParamWrapper
{
public:
    std::vector<std::uint32_t> GetPartParameterIds(std::int32_t part, std::int32_t /*selector*/) override
    {
        mAskedParts.push_back(part);
        return {1, 2, 3, 4};
    }
    std::int32_t GetParameterGroup(std::uint32_t id) override { return id % 2 == 0 ? 7 : 3; }
    void ApplyParameter(PresetData& /*preset*/, std::uint32_t id, std::int32_t /*selector*/) override
    {
        mCalls.push_back("apply " + std::to_string(id));
    }
    void ApplyPartIndex(PresetData& /*preset*/, std::int32_t part, std::int32_t /*selector*/) override
    {
        mCalls.push_back("part " + std::to_string(part));
    }
    void ApplyParameterFromPreset(PresetData& /*preset*/, std::uint32_t id, std::int32_t /*selector*/) override
    {
        mCalls.push_back("from preset " + std::to_string(id));
    }

    std::vector<std::int32_t> mAskedParts;
    std::vector<std::string> mCalls;
};

class NameRefreshingManager : public BasicPresetManager
{
public:
    void UpdatePresetNames(IPresetParamWrapper& /*wrapper*/, PresetData& /*preset*/) override { ++mRefreshes; }
    int mRefreshes = 0;
};
} // namespace

TEST(PresetSlots, InstrumentsAndVersionsOfTheSlots)
{
    testsupport::LogLinesCapture log({"preset"});
    const PresetData multi = Multi({SlotsIdentity("A", 9, "2.1.5.9876"), SlotsIdentity("B", 22, "1.2")});
    EXPECT_EQ(PresetData::GetInstrumentIndexOnSlot(multi, 0), 60);
    EXPECT_EQ(PresetData::GetInstrumentIndexOnSlot(multi, 2), 22);
    EXPECT_EQ(PresetData::GetInstrumentIndexOnSlot(multi, 3), 0);
    EXPECT_EQ(PresetData::GetVersionTextOnSlot(multi, 3), "");
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Cannot get instrument on slot 3 - only 2 slots availables").size(), 2u);
    }

    const struct
    {
        unsigned slot;
        Version version;
    } versions[] = {{1, Version("2.1.5")}, {2, Version("1.2.0")}, {3, Version()}};
    for (const auto& each : versions)
        EXPECT_EQ(PresetData::GetVersionOnSlot(multi, each.slot), each.version) << each.slot;
    EXPECT_EQ(PresetData::GetVersionOnSlot(multi, 1).mPatch, 5);
}

TEST(PresetSlots, EffectSelectorsFollowTheFirstPart)
{
    PresetData multi = Multi({SlotsIdentity("A", 9, "2.0"), SlotsIdentity("B", 11, "2.0")});
    ASSERT_TRUE(PresetData::SetFxSelectorsFromSlots(multi));
    EXPECT_FLOAT_EQ(multi.values.at("FX1_SELECTOR"), 0.5f);
    EXPECT_FLOAT_EQ(multi.values.at("FX2_SELECTOR"), 4.0f / 12.0f);

    PresetData single;
    single.id = SlotsIdentity("Single", 101, "2.0");
    PresetData empty = Multi({});
    for (PresetData* untouched : {&single, &empty})
    {
        EXPECT_FALSE(PresetData::SetFxSelectorsFromSlots(*untouched));
        EXPECT_TRUE(untouched->values.empty());
    }
}

TEST(PresetSlots, ASingleReplacesAPlayerSlot)
{
    PresetData single;
    single.id = SlotsIdentity("Glass Keys", 101, "2.0");
    single.id.variationIndex = 3;
    single.parts = {SlotsIdentity("Inner", 101, "2.0")};
    single.values = {{"Cutoff", 0.25f}};
    single.textValues = {{"SamplePath", "keys.wav"}};

    // Slot 2 of a multi with one part: a second part is added first, then filled.
    PresetData multi = Multi({SlotsIdentity("A", 9, "2.0")});
    multi.id.instrumentVersion = "4";
    multi.values = {{"_Slot2_Cutoff", 0.9f}, {"_Slot2_Old", 0.1f}, {"_Slot1_Cutoff", 0.5f}, {"Volume", 0.7f}};
    multi.textValues = {{"_Slot2_OldPath", "old.wav"}};
    ASSERT_TRUE(ReplacePatchwellSlotWithPluginSingle(multi, single, 2));
    ASSERT_EQ(multi.parts.size(), 2u);
    EXPECT_EQ(multi.parts[0].name, "A");
    EXPECT_EQ(multi.parts[1], single.id);
    EXPECT_EQ(multi.subParts[1].size(), 1u);
    EXPECT_EQ(multi.id.instrumentPart2, 101u);
    EXPECT_EQ(multi.id.instrumentPart2VariationIdx, 3);
    EXPECT_EQ(multi.id.instVersionPart2, "2.0");
    EXPECT_EQ(multi.id.instrumentVersion, "5");
    EXPECT_EQ(multi.values,
              (std::map<std::string, float>{{"_Slot1_Cutoff", 0.5f}, {"_Slot2_Cutoff", 0.25f}, {"Volume", 0.7f}}));
    EXPECT_EQ(multi.textValues, (std::map<std::string, std::string>{{"_Slot2_SamplePath", "keys.wav"}}));

    // Refusals leave the multi as it was.
    testsupport::LogLinesCapture log({"preset"});
    PresetData notMulti = Multi({SlotsIdentity("A", 9, "2.0")});
    notMulti.id.mode = 0;
    PresetData otherInstrument = Multi({SlotsIdentity("A", 9, "2.0")});
    otherInstrument.id.instrumentIndex = 101;
    PresetData playerSingle = single;
    playerSingle.id.instrumentIndex = 60;
    const struct
    {
        PresetData target;
        const PresetData* source;
        unsigned slot;
        const char* logged;
    } refusals[] = {
        {Multi({}), &single, 0, "Cannot load a preset on slot 0 "},
        {Multi({}), &single, 3, "Cannot convert on slot bigger than 2 (patchwell slots nb)"},
        {otherInstrument, &single, 1, "Cannot replace a slot in a preset that is not an patchwell preset."},
        {Multi({}), &playerSingle, 1, "Must replace an patchwell slot with a single instrument preset data source."},
        {notMulti, &single, 1, "Patchwell presets must have eMode_Multi."},
    };
    for (const auto& each : refusals)
    {
        SCOPED_TRACE(each.logged);
        PresetData target = each.target;
        EXPECT_FALSE(ReplacePatchwellSlotWithPluginSingle(target, *each.source, each.slot));
        EXPECT_EQ(target, each.target);
        if (log.Active())
        {
            EXPECT_FALSE(log.LinesWith(std::string(each.logged) + "p : Layered").empty());
        }
    }
}

TEST(PresetSlots, APartsParametersGoThroughTheWrapper)
{
    RecordingWrapper wrapper;
    EXPECT_EQ(PresetData::GetParamIndexesForPart(wrapper, 7, 1, 0), (std::vector<std::uint32_t>{2, 4}));

    NameRefreshingManager manager;
    PresetData multi = Multi({SlotsIdentity("A", 101, "2.0"), SlotsIdentity("", 101, "2.0")});
    // A part without a name applies nothing and refreshes no names.
    PresetData::ApplyPartParameters(wrapper, {2, 4}, multi, 2, 0, &manager);
    EXPECT_TRUE(wrapper.mCalls.empty());
    EXPECT_EQ(manager.mRefreshes, 0);
    PresetData::ApplyPartParameters(wrapper, {2, 4}, multi, 1, 0, &manager);
    EXPECT_EQ(wrapper.mCalls, (std::vector<std::string>{"apply 2", "apply 4", "part 1"}));
    EXPECT_EQ(manager.mRefreshes, 1);

    // The basic wrapper asks part 0's parameters for a preset-player single, the given part
    // otherwise, and applies each from the preset afterwards.
    wrapper.mCalls.clear();
    PresetData playerSingle = multi;
    playerSingle.id.mode = 0;
    EXPECT_TRUE(wrapper.ApplyPart(playerSingle, 1, 0));
    EXPECT_TRUE(wrapper.ApplyPart(multi, 1, 0));
    EXPECT_EQ(wrapper.mAskedParts, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(wrapper.mCalls.back(), "from preset 4");
    EXPECT_EQ(wrapper.mCalls.size(), 2u * (4u + 1u + 4u));
}
