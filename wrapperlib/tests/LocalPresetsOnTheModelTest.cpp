// Local presets of a block of the controller's own parameters: a save writes
// a well-formed XML file into the User folder with plain values and Base64
// data values, a load brings the values back as one step of the edit
// history framed by the "PresetLoading" parameter, names cannot leave the
// User folder, and factory presets are never deleted.

#include "LocalPresetModelFixture.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "actions/LocalPresetManager.h"

#include "DeclarativeUI/IUndoSystem.h"
#include "../../basictools/tests/ExternalTool.h"
#include "ParsedXmlDocument.h"
#include "VST3/ControllerHostParams.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using lib::LocalPresetManager;

namespace
{
const std::string kBlob("\x01\x02"
                        "ABC\x00\x7f\xff",
                        8);

class LocalPresetsOnTheModel : public localpresetmodel::Fixture
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "local-presets-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Mode\"><item text=\"Saw\"/><item text=\"Square\"/><item text=\"Noise\"/></param>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.75\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Shape\" datasize=\"8\" savedinstate=\"1\" savedinpreset=\"1\"/>\n");
    }

protected:
    void SetUp() override
    {
        StartController("Local Presets Host");
        BuildManager(R"(<actions><localpresetmanager title="Shapes" extension="lpreset" path="LocalPresetsTest">
                          <controlled-block><controlled param="Gain"/><controlled param="Mode"/>
                            <controlled param="Shape"/><controlled param="Cutoff"/></controlled-block>
                        </localpresetmanager></actions>)",
                     "Shapes");
    }

    void SetValues(float gain, float mode, const std::string& shape, float cutoff)
    {
        CallOnMessageThread([&] {
            Controller("Gain")->SetNormalizedValue(gain);
            Controller("Mode")->SetNormalizedValue(mode);
            Controller("Shape")->SetData(shape, true);
            Controller("Cutoff")->SetNormalizedValue(cutoff);
        });
    }
    float Value(const std::string& name)
    {
        float value = -1.0f;
        CallOnMessageThread([&] { value = Controller(name)->GetNormalizedValue(); });
        return value;
    }
    std::string Data(const std::string& name)
    {
        std::string data;
        CallOnMessageThread([&] { data = Controller(name)->GetDataAsString(); });
        return data;
    }
    void WritePreset(const std::string& folder, const std::string& name, const std::string& body)
    {
        testsupport::WriteFileBytes(mRoot + "/" + folder + "/" + name + ".lpreset",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>" + body + "</rootnode>\n");
    }
};
} // namespace

TEST_F(LocalPresetsOnTheModel, ASavedPresetIsWellFormedXmlWithPlainAndBase64Values)
{
    SetValues(0.5f, 1.0f, kBlob, 0.125f);
    bool saved = false;
    CallOnMessageThread([&] { saved = mManager->SavePreset("Warm", 0, true); });
    ASSERT_TRUE(saved) << LocalPresetManager::ErrorMessages[mManager->GetLastError()];
    const std::string path = mRoot + "/User/Warm.lpreset";
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)), 0);

    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
    Quilvane::ParsedXmlDocument document{std::string(text), false, path};
    const rapidxml::xml_node<>* root = document.FirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name(), "rootnode");
    ASSERT_NE(root->first_node("protection"), nullptr);
    EXPECT_STREQ(root->first_node("protection")->first_attribute("flag")->value(), "User");
    EXPECT_STREQ(root->first_node("size")->first_attribute("nb-params")->value(), "4");
    std::vector<std::pair<std::string, std::string>> params;
    for (const auto* param = root->first_node("param"); param != nullptr; param = param->next_sibling("param"))
        params.emplace_back(param->first_attribute("id")->value(), param->first_attribute("value")->value());
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0], (std::pair<std::string, std::string>{"0", "0.500000"}));
    EXPECT_EQ(params[1], (std::pair<std::string, std::string>{"1", "1.000000"}));
    EXPECT_EQ(params[3], (std::pair<std::string, std::string>{"3", "0.125000"}));
    // The data value is the parameter's bytes in standard Base64.
    const std::string decoded = mRoot + "/decoded.bin";
    ASSERT_EQ(testsupport::RunCommand("printf %s " + testsupport::ShellQuote(params[2].second) + " | base64 -d > " +
                                      testsupport::ShellQuote(decoded)),
              0);
    EXPECT_EQ(testsupport::ReadFileBytes(decoded), kBlob);
    EXPECT_EQ(mManager->GetCurrentPresetName(0), "Warm");

    // The same name again with failIfExists is refused and leaves the file.
    CallOnMessageThread([&] { EXPECT_FALSE(mManager->SavePreset("Warm", 0, true)); });
    EXPECT_EQ(mManager->GetLastError(), LocalPresetManager::kAlreadyExisting);
    EXPECT_EQ(testsupport::ReadFileBytes(path), text);
}

TEST_F(LocalPresetsOnTheModel, LoadingRestoresTheValuesAsOneUndoStep)
{
    SetValues(0.5f, 1.0f, kBlob, 0.125f);
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->SavePreset("Warm", 0, true)); });
    SetValues(0.9f, 0.0f, std::string(8, 'z'), 0.6f);
    lib::IUndoSystem* undo = mBuilder->GetPresetManager()->GetUndoSystem();
    ASSERT_NE(undo, nullptr);
    std::int32_t before = 0;
    CallOnMessageThread([&] {
        undo->EndTransaction(false);
        before = undo->GetCurrentTransactionNumber();
        EXPECT_TRUE(mManager->LoadPreset(IndexOf("Warm"), 0))
            << LocalPresetManager::ErrorMessages[mManager->GetLastError()];
    });
    EXPECT_FLOAT_EQ(Value("Gain"), 0.5f);
    EXPECT_FLOAT_EQ(Value("Mode"), 1.0f);
    EXPECT_EQ(Data("Shape"), kBlob);
    EXPECT_FLOAT_EQ(Value("Cutoff"), 0.125f);
    CallOnMessageThread([&] {
        EXPECT_EQ(undo->GetCurrentTransactionNumber(), before + 1);
        EXPECT_EQ(undo->GetTransactionName(before + 1), "Load Warm");
        EXPECT_TRUE(undo->Undo());
    });
    // One undo takes every value of the load back.
    EXPECT_TRUE(controllertest::WaitFor([&] {
        return std::abs(Controller("Gain")->GetNormalizedValue() - 0.9f) < 1e-5f &&
               std::abs(Controller("Cutoff")->GetNormalizedValue() - 0.6f) < 1e-5f &&
               Controller("Mode")->GetNormalizedValue() == 0.0f;
    }));
}

TEST_F(LocalPresetsOnTheModel, NamesThatLeaveTheUserFolderAreRefused)
{
    for (const char* name : {"../x", "/", "a/b", "..", "", "..\\x"})
    {
        CallOnMessageThread([&] { EXPECT_FALSE(mManager->SavePreset(name, 0, false)) << name; });
        EXPECT_EQ(mManager->GetLastError(), LocalPresetManager::kInvalidName) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/x.lpreset"));
    EXPECT_TRUE(std::filesystem::is_empty(mRoot + "/User"));
    EXPECT_STREQ(LocalPresetManager::ErrorMessages[LocalPresetManager::kInvalidName], "Invalid file name.");
}

TEST_F(LocalPresetsOnTheModel, FactoryPresetsAreNeverDeletedAndUserPresetsAre)
{
    const std::string body = "<size nb-params=\"1\"/><param id=\"0\" value=\"0.300000\"/>";
    WritePreset("Factory", "InFactoryFlaggedUser", "<protection flag=\"User\"/>" + body);
    WritePreset("User", "InUserFlaggedFactory", "<protection flag=\"Factory\"/>" + body);
    WritePreset("User", "Mine", "<protection flag=\"User\"/>" + body);
    CallOnMessageThread([&] { mManager->RefreshPresetList(); });
    for (const char* name : {"InFactoryFlaggedUser", "InUserFlaggedFactory"})
    {
        CallOnMessageThread([&] { EXPECT_FALSE(mManager->DeletePreset(IndexOf(name))) << name; });
        EXPECT_EQ(mManager->GetLastError(), LocalPresetManager::kFactoryRemoval);
        EXPECT_STREQ(LocalPresetManager::ErrorMessages[mManager->GetLastError()],
                     "Removing factory presets is not allowed.");
    }
    EXPECT_TRUE(std::filesystem::exists(mRoot + "/Factory/InFactoryFlaggedUser.lpreset"));
    EXPECT_TRUE(std::filesystem::exists(mRoot + "/User/InUserFlaggedFactory.lpreset"));
    CallOnMessageThread([&] { EXPECT_TRUE(mManager->DeletePreset(IndexOf("Mine"))); });
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/User/Mine.lpreset"));
    EXPECT_EQ(mManager->GetUserPresets(), std::vector<std::string>{"InUserFlaggedFactory"});
}

TEST_F(LocalPresetsOnTheModel, StoredIdsWithGapsKeepTheLoadedValues)
{
    // Saved while entries 1 and 3 were not shown: ids 0 and 2 only.
    WritePreset("User", "Gaps",
                "<protection flag=\"User\"/><size nb-params=\"2\"/><param id=\"0\" value=\"0.400000\"/>"
                "<param id=\"2\" value=\"AQIDBAUGBwg=\"/>");
    SetValues(0.9f, 1.0f, std::string(8, 'z'), 0.6f);
    CallOnMessageThread([&] {
        mManager->RefreshPresetList();
        EXPECT_TRUE(mManager->LoadPreset(IndexOf("Gaps"), 0));
    });
    EXPECT_FLOAT_EQ(Value("Gain"), 0.4f);
    EXPECT_EQ(Data("Shape"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // The entries without a value return to their defaults.
    EXPECT_FLOAT_EQ(Value("Mode"), 0.0f);
    EXPECT_FLOAT_EQ(Value("Cutoff"), 0.75f);
}

TEST_F(LocalPresetsOnTheModel, AnInconsistentFileChangesNothing)
{
    WritePreset("User", "Short",
                "<protection flag=\"User\"/><size nb-params=\"3\"/><param id=\"0\" value=\"0.400000\"/>"
                "<param id=\"1\" value=\"0.000000\"/>");
    SetValues(0.9f, 1.0f, std::string(8, 'z'), 0.6f);
    CallOnMessageThread([&] {
        mManager->RefreshPresetList();
        EXPECT_FALSE(mManager->LoadPreset(IndexOf("Short"), 0));
    });
    EXPECT_EQ(mManager->GetLastError(), LocalPresetManager::kCorrupted);
    EXPECT_FLOAT_EQ(Value("Gain"), 0.9f);
    EXPECT_FLOAT_EQ(Value("Mode"), 1.0f);
}

namespace
{
/** Writes "<name>=<value>" into a shared log for every value it hears. */
class LoadOrderRecorder : public IParamListener
{
public:
    LoadOrderRecorder(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void ParamChanged(std::uint32_t, const ParamValue& value, std::int32_t) override
    {
        mLog.push_back(mName + "=" + (value.IsFloat() ? std::to_string(value.GetFloat()) : "data"));
    }
    std::vector<std::string>& mLog;
    std::string mName;
};
} // namespace

// The controller's "PresetLoading" is 1 from before the load's first value
// until after its last, then 0: the engine knows a block is being rewritten.
TEST_F(LocalPresetsOnTheModel, ALoadRaisesThePresetLoadingParameterAroundItsValues)
{
    SetValues(0.5f, 1.0f, kBlob, 0.125f);
    CallOnMessageThread([&] { ASSERT_TRUE(mManager->SavePreset("Warm", 0, true)); });
    SetValues(0.9f, 0.0f, std::string(8, 'z'), 0.6f);
    const std::optional<std::uint32_t> loading = mController->Face().ReservedIds().GetGeneralParamId(4, 0);
    ASSERT_TRUE(loading.has_value());
    std::vector<std::string> log;
    LoadOrderRecorder flag(log, "loading"), gain(log, "gain"), cutoff(log, "cutoff");
    CallOnMessageThread([&] {
        ParamListenerRegistry& registry = mController->Face().HostParams().GetListenerRegistry();
        registry.AddListener(*loading, &flag);
        registry.AddListener(Id("Gain"), &gain);
        registry.AddListener(Id("Cutoff"), &cutoff);
        EXPECT_TRUE(mManager->LoadPreset(IndexOf("Warm"), 0));
        registry.RemoveListener(*loading, &flag);
        registry.RemoveListener(Id("Gain"), &gain);
        registry.RemoveListener(Id("Cutoff"), &cutoff);
    });
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "loading=1.000000");
    EXPECT_EQ(log.back(), "loading=0.000000");
    EXPECT_NE(std::find(log.begin(), log.end(), "gain=0.500000"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "cutoff=0.125000"), log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "loading=1.000000"), 1);
    EXPECT_EQ(mController->Face().GetParamFloat(*loading), 0.0f);
}
