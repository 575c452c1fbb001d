// The editor's size in the preference file: the file names the sizes its size
// value counts among, so a file an older build wrote (when the list held 75, 90
// and 100 %) opens the editor at the size it was left at, not at the size the
// same value means in today's longer list.

#include "ControllerTestSupport.h"

#include "VST3/BaseController.h"
#include "VST3/EditorSizeSteps.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace
{
using controllertest::ControllerPtr;

const std::vector<std::string> kSizes = {"75%", "90%", "100%", "125%", "150%", "200%"};

float SizeValue(const std::string& name)
{
    const auto at = std::find(kSizes.begin(), kSizes.end(), name);
    EXPECT_NE(at, kSizes.end()) << name;
    return static_cast<float>(at - kSizes.begin()) / static_cast<float>(kSizes.size() - 1);
}

class EditorSizePreference : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        std::string sizes;
        for (const std::string& size : kSizes)
            sizes += "<item text=\"" + size + "\"/>";
        controllertest::InstallProduct(
            "editor-size-preference",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"GUI Size\" transmittedtoprocessor=\"0\" savedinpreffile=\"1\" notsetmodified=\"1\" "
            "default_item=\"2\">" +
                sizes + "</param>\n");
    }

    static ControllerPtr Initialised()
    {
        ControllerPtr controller(new BaseController());
        EXPECT_EQ(controller->initialize(nullptr), kResultOk);
        return controller;
    }

    /** Where the instrument keeps its preference file. */
    static std::string FilePath()
    {
        ControllerPtr controller = Initialised();
        return controller->SlotEngines().Slots()[0].mPreferences.GetFilePath();
    }

    static void Write(const std::string& path, const std::string& body)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::trunc) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                             << body << "</rootnode>\n";
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static float Size(BaseController& controller)
    {
        const std::optional<std::uint32_t> id = controller.SlotEngines().GetGeneralParamId(6, 0);
        EXPECT_TRUE(id.has_value());
        return id ? FindParamInterface(*id, controller.SlotEngines().Context(0))->GetValue().GetFloat() : -1.0f;
    }
};
} // namespace

TEST_F(EditorSizePreference, AnOlderFileOpensAtItsSizeAndAFileWrittenNowKeepsTheLargerSizes)
{
    const std::string path = FilePath();
    const std::string marked =
        "\t<guiStr name=\"__STATE__RESERVED__GUI_SIZES\" value=\"75%|90%|100%|125%|150%|200%\"/>\n";
    const struct
    {
        const char* mLabel;
        std::string mBody;
        const char* mSize;
    } cases[] = {
        // An older build's file: the value among three sizes, no list beside it.
        {"older 1.0", "\t<param name=\"GUI Size\" value=\"1.000000\"/>\n", "100%"},
        {"older 0.5", "\t<param name=\"GUI Size\" value=\"0.500000\"/>\n", "90%"},
        {"older 0.0", "\t<param name=\"GUI Size\" value=\"0.000000\"/>\n", "75%"},
        // Written with today's list: the value is today's.
        {"marked 1.0", "\t<param name=\"GUI Size\" value=\"1.000000\"/>\n" + marked, "200%"},
        {"marked 0.6", "\t<param name=\"GUI Size\" value=\"0.600000\"/>\n" + marked, "125%"},
        // Another list: the same size by name.
        {"two sizes",
         "\t<param name=\"GUI Size\" value=\"1.000000\"/>\n"
         "\t<guiStr name=\"__STATE__RESERVED__GUI_SIZES\" value=\"100%|150%\"/>\n",
         "150%"},
    };
    for (const auto& entry : cases)
    {
        Write(path, entry.mBody);
        {
            ControllerPtr controller = Initialised();
            EXPECT_FLOAT_EQ(Size(*controller), SizeValue(entry.mSize)) << entry.mLabel;
        }
        // The file written back at the instance's end names today's sizes and keeps the size:
        // the next opening is at the same size.
        const std::string written = Read(path);
        EXPECT_NE(written.find("value=\"75%|90%|100%|125%|150%|200%\""), std::string::npos) << entry.mLabel << "\n"
                                                                                            << written;
        ControllerPtr again = Initialised();
        EXPECT_FLOAT_EQ(Size(*again), SizeValue(entry.mSize)) << entry.mLabel;
    }
    std::filesystem::remove(path);
}
