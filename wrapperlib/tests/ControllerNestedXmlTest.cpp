// Initialisation, as a host's scan runs it, with installed or user files whose
// XML nests elements deeper than any reader accepts: the file is refused with
// its name and line before it is parsed, and the controller goes on.

#include "ControllerModelSupport.h"

#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using controllertest::ModelController;

namespace
{
constexpr Vst::ParamID kNestedCutoff = 2;

/** A description whose root holds elements nested 50,000 deep, all on line 3. */
std::string Nested(const std::string& element)
{
    std::string text = "<?xml version=\"1.0\"?>\n<rootnode>\n";
    for (int i = 0; i < 50000; ++i)
        text += "<" + element + " name=\"A\" value=\"0.5\">";
    for (int i = 0; i < 50000; ++i)
        text += "</" + element + ">";
    return text + "\n</rootnode>\n";
}

std::size_t LinesWithBoth(const testsupport::LogLinesCapture& capture, const std::string& first,
                          const std::string& second)
{
    std::size_t count = 0;
    for (const std::string& line : capture.LinesWith(first))
        count += line.find(second) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST(ControllerNestedXml, DeepContentsOrPreferencesFilesAreRefusedAndTheControllerGoesOn)
{
    controllertest::InstallProduct("controller-nested-xml",
                                   "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
                                   "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n",
                                   "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    // The logger is set up by the first controller and reset when the last one
    // goes: this one stays for the whole test, and the capture comes after it.
    const ModelController holder;
    const std::string contents = holder.ContentsFile();
    testsupport::LogLinesCapture capture({"description", "gui"});
    const std::string depthError = "with message: \"elements nested deeper than 256 levels\"";

    // The installed contents: initialisation fails, naming the file and the line.
    const std::string installed = testsupport::ReadFileBytes(contents);
    testsupport::WriteFileBytes(contents, Nested("vst"));
    {
        const ModelController controller;
        EXPECT_EQ(controller.Edit().initialize(nullptr), kResultFalse);
    }
    if (capture.Active())
    {
        EXPECT_EQ(1u,
                  LinesWithBoth(capture, "[XML] Error on parse file " + contents, "Failed to parse file: " + contents));
        EXPECT_EQ(1u, capture.LinesWith(depthError).size());
        EXPECT_EQ(1u, capture.LinesWith("at line 3").size());
    }

    // Mended, the same contents load in the same process.
    testsupport::WriteFileBytes(contents, installed);
    std::string preferences;
    {
        const ModelController controller;
        ASSERT_EQ(controller.Edit().initialize(nullptr), kResultOk);
        preferences = controller.HostParamsHost().SlotEngines().Slots()[0].mPreferences.GetFilePath();
    }

    // The user's preferences: reported, left out, and initialisation completes.
    capture.Clear();
    std::filesystem::create_directories(std::filesystem::path(preferences).parent_path());
    testsupport::WriteFileBytes(preferences, Nested("param"));
    const ModelController controller;
    ASSERT_EQ(controller.Edit().initialize(nullptr), kResultOk);
    EXPECT_TRUE(controller.HostParamsHost().SlotEngines().Slots()[0].mPreferences.GetParamValues().empty());
    EXPECT_EQ(controller.Edit().setParamNormalized(kNestedCutoff, 0.25), kResultOk);
    EXPECT_EQ(controller.Edit().getParamNormalized(kNestedCutoff), 0.25);
    if (capture.Active())
    {
        EXPECT_EQ(1u, LinesWithBoth(capture, "[XML] Error on parse preferences file " + preferences,
                                    "Failed to parse file: " + preferences));
        EXPECT_EQ(1u, capture.LinesWith(depthError).size());
    }
}
