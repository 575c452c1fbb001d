// The editor's size in the host's state: the state names the sizes its size
// value counts among, so a state written when the list held 75, 90 and 100 %
// opens at the size it was saved at, not at the size the same value means in
// today's longer list; a state written now keeps its size through restores.

#include "ControllerTestSupport.h"

#include "Params/ParamIds.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/EditorSizeSteps.h"
#include "VST3/StateStream.h"

#include "public.sdk/source/common/memorystream.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using Quilvane::JuceQuilvaneLib::PresetData;

namespace
{
const std::vector<std::string> kSizesNow = {"75%", "90%", "100%", "125%", "150%", "200%"};

/** The normalised value of the size `name` in today's list. */
float SizeNow(const std::string& name)
{
    const auto at = std::find(kSizesNow.begin(), kSizesNow.end(), name);
    EXPECT_NE(at, kSizesNow.end()) << name;
    return static_cast<float>(at - kSizesNow.begin()) / static_cast<float>(kSizesNow.size() - 1);
}

/** A state's record as an older build wrote it: its size value and no list of sizes. */
PresetData UnmarkedSizeRecord(float size)
{
    PresetData record;
    record.id.name = "STATE";
    record.id.packName = "STATE";
    record.values = {{"GUI Size", size}, {"Cutoff", 0.25f}};
    record.textValues = {{"__STATE__RESERVED__MODIFIED", "0"}};
    return record;
}
} // namespace

TEST(EditorSizeSteps, AValueMovesToTheSameSizeInTodaysList)
{
    const struct
    {
        std::optional<std::string> mMarked; // the list the record names; none: an older state
        float mValue;
        float mExpected;
    } cases[] = {
        // Written before the larger sizes: three sizes, 100 % at the top.
        {std::nullopt, 0.0f, SizeNow("75%")},
        {std::nullopt, 0.5f, SizeNow("90%")},
        {std::nullopt, 1.0f, SizeNow("100%")},
        {std::nullopt, 0.74f, SizeNow("90%")}, // the nearest step, as the editor reads it
        {std::nullopt, 0.76f, SizeNow("100%")},
        {std::nullopt, 7.0f, SizeNow("100%")}, // out of range: the top
        // Written with today's list: unchanged, whatever the value.
        {std::string("75%|90%|100%|125%|150%|200%"), 1.0f, 1.0f},
        {std::string("75%|90%|100%|125%|150%|200%"), 0.6f, 0.6f},
        {std::string("75%|90%|100%|125%|150%|200%"), 0.33f, 0.33f},
        // Another list: by name, else the nearest per cent.
        {std::string("100%|200%"), 1.0f, SizeNow("200%")},
        {std::string("100%|200%"), 0.0f, SizeNow("100%")},
        {std::string("50%|110%|300%"), 0.0f, SizeNow("75%")},
        {std::string("50%|110%|300%"), 0.5f, SizeNow("100%")},
        {std::string("50%|110%|300%"), 1.0f, SizeNow("200%")},
        // A list without sizes to read: the value stays.
        {std::string("small|large"), 1.0f, 1.0f},
    };
    for (const auto& entry : cases)
    {
        PresetData record = UnmarkedSizeRecord(entry.mValue);
        if (entry.mMarked)
            record.textValues[EditorSizeSteps::kStepsKey] = *entry.mMarked;
        EditorSizeSteps::BringUpToDate(record, "GUI Size", kSizesNow);
        const std::string label = entry.mMarked.value_or("unmarked") + " " + std::to_string(entry.mValue);
        EXPECT_FLOAT_EQ(record.values.at("GUI Size"), entry.mExpected) << label;
        EXPECT_EQ(record.textValues.at(EditorSizeSteps::kStepsKey), "75%|90%|100%|125%|150%|200%") << label;
        EXPECT_EQ(record.values.at("Cutoff"), 0.25f) << label;
    }

    // Without a size value, or without sizes to move to, nothing changes.
    PresetData sizeless;
    sizeless.values = {{"Cutoff", 0.25f}};
    EditorSizeSteps::BringUpToDate(sizeless, "GUI Size", kSizesNow);
    EXPECT_EQ(sizeless.textValues.count(EditorSizeSteps::kStepsKey), 0u);
    PresetData listless = UnmarkedSizeRecord(1.0f);
    EditorSizeSteps::BringUpToDate(listless, "GUI Size", {});
    EXPECT_EQ(listless.values.at("GUI Size"), 1.0f);
    EXPECT_EQ(EditorSizeSteps::StepsText({"75%"}), "75%");
    EXPECT_EQ(EditorSizeSteps::StepsText({}), "");
}

namespace
{
using controllertest::ControllerPtr;
using controllertest::WaitFor;

class EditorSizeState : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        std::string sizes;
        for (const std::string& size : kSizesNow)
            sizes += "<item text=\"" + size + "\"/>";
        controllertest::InstallProduct(
            "editor-size-state",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"GUI Size\" transmittedtoprocessor=\"0\" savedinstate=\"1\" savedinpreset=\"0\" "
            "notsetmodified=\"1\" default_item=\"2\">" +
                sizes + "</param>\n");
    }

    static ControllerPtr Initialised()
    {
        ControllerPtr controller(new BaseController());
        EXPECT_EQ(controller->initialize(nullptr), kResultOk);
        return controller;
    }

    static std::string Saved(BaseController& controller)
    {
        auto stream = owned(new MemoryStream());
        EXPECT_EQ(controller.getState(stream), kResultOk);
        return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
    }

    /** setState, then waits until the message thread applied it. */
    static void Restore(BaseController& controller, const std::string& bytes)
    {
        const std::int32_t loads = controller.GetPresetManager()->mLoadCount;
        auto stream = owned(new MemoryStream());
        int32 written = 0;
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        EXPECT_EQ(controller.setState(stream), kResultOk);
        EXPECT_TRUE(WaitFor([&] { return controller.GetPresetManager()->mLoadCount > loads; }));
    }

    /** The editor size parameter's value. */
    static float Size(BaseController& controller)
    {
        const std::optional<std::uint32_t> id = controller.SlotEngines().GetGeneralParamId(6, 0);
        EXPECT_TRUE(id.has_value());
        return id ? FindParamInterface(*id, controller.SlotEngines().Context(0))->GetValue().GetFloat() : -1.0f;
    }
};
} // namespace

TEST_F(EditorSizeState, AnOlderStateOpensAtItsSizeAndANewOneKeepsTheLargerSizes)
{
    // States of a build whose list ended at 100 %: their 1.0 is 100 %, 0.5 is 90 %.
    const struct
    {
        float mWritten;
        const char* mSize;
    } older[] = {{0.0f, "75%"}, {0.5f, "90%"}, {1.0f, "100%"}};
    ControllerPtr target = Initialised();
    for (const auto& entry : older)
    {
        Restore(*target, StateStream::ToArchiveText(UnmarkedSizeRecord(entry.mWritten)));
        EXPECT_FLOAT_EQ(Size(*target), SizeNow(entry.mSize)) << entry.mSize;
        // Saved again, the state names today's sizes and holds the same size.
        PresetData saved;
        StateStream::ReadFromArchiveText(saved, Saved(*target));
        EXPECT_EQ(saved.textValues.at(EditorSizeSteps::kStepsKey), "75%|90%|100%|125%|150%|200%");
        EXPECT_FLOAT_EQ(saved.values.at("GUI Size"), SizeNow(entry.mSize)) << entry.mSize;
    }

    // A state saved now at each size restores at that size, in another instance and after
    // a second save.
    for (const std::string& size : kSizesNow)
    {
        ControllerPtr source = Initialised();
        PresetData record = UnmarkedSizeRecord(0.0f);
        record.values["GUI Size"] = SizeNow(size);
        EditorSizeSteps::Mark(record, kSizesNow);
        Restore(*source, StateStream::ToArchiveText(record));
        ASSERT_FLOAT_EQ(Size(*source), SizeNow(size)) << size;
        const std::string chunk = Saved(*source);
        ControllerPtr copy = Initialised();
        Restore(*copy, chunk);
        EXPECT_FLOAT_EQ(Size(*copy), SizeNow(size)) << size;
        EXPECT_EQ(Saved(*copy), chunk) << size;
    }
}
