// The MIDI page's face on a real configuration manager and its files: cell
// edits told to the page once per cell, configurations chosen, saved, deleted,
// imported and exported by name, and what the page may not do.

#include "Midi/MidiConfigAccess.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Quilvane::JuceQuilvaneLib::IMidiConfigAccess;
using Quilvane::JuceQuilvaneLib::MidiCellView;
using Quilvane::JuceQuilvaneLib::MidiConfigAccess;
using Quilvane::JuceQuilvaneLib::MidiConfigManager;
using Quilvane::WrapperLib::MidiAssignmentCell;

namespace MidiConfigAccessTest
{
namespace fs = std::filesystem;

/** Does to the manager's tables what the controller does of an edit, and keeps the calls. */
class TableEdits : public MidiConfigAccess::ICellEdits
{
public:
    explicit TableEdits(MidiConfigManager& configs) : mConfigs(configs) {}

    bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration, bool notifyHost) override
    {
        mCalls.push_back("assign " + std::to_string(paramId) + " " + std::to_string(controller) + " " +
                         std::to_string(channel) + (notifyHost ? " host" : ""));
        mConfigs.MarkConfigChanged(configuration != 0);
        return mConfigs.GetConfig(configuration).Assign(static_cast<std::uint32_t>(paramId), controller, channel);
    }
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration, float minimum,
                            float maximum) override
    {
        mCalls.push_back("range " + std::to_string(controller) + " " + std::to_string(channel));
        mConfigs.MarkConfigChanged(configuration != 0);
        mConfigs.GetConfig(configuration).Update(controller, channel, [&](MidiAssignmentCell& cell) {
            cell.mMinimum = static_cast<std::uint8_t>(minimum * 127.0f + 0.5f);
            cell.mMaximum = static_cast<std::uint8_t>(maximum * 127.0f + 0.5f);
        });
    }
    void SelectParamForLearn(std::int32_t paramId, bool) override
    {
        mCalls.push_back("select " + std::to_string(paramId));
    }
    void SetMidiLearn(bool on) override { mCalls.push_back(on ? "learn on" : "learn off"); }
    std::string GetParamName(std::int32_t paramId) override { return "Param " + std::to_string(paramId); }
    std::vector<std::int32_t> GetParamIds() override { return {}; }
    void PublishAssignments(bool cleared) override
    {
        mCalls.push_back((cleared ? "publish cleared " : "publish ") + mConfigs.GetCurrentMidiConfigName());
    }

    MidiConfigManager& mConfigs;
    std::vector<std::string> mCalls;
};

/** What the page hears, one text per notification. */
class Heard : public IMidiConfigAccess::IListener
{
public:
    void OnConfigsChanged() override { mTold.push_back("configs"); }
    void OnParamSelectedForAssignment(std::int32_t paramId, bool fallback) override
    {
        mTold.push_back("selected " + std::to_string(paramId) + (fallback ? " fallback" : ""));
    }
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool fallback,
                             float minimum, float maximum) override
    {
        mTold.push_back("cell " + std::to_string(controller) + "/" + std::to_string(channel) + " = " +
                        std::to_string(paramId) + (fallback ? " fallback" : "") + Range(minimum, maximum));
    }
    void OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                                  float maximum) override
    {
        mTold.push_back("range " + std::to_string(controller) + "/" + std::to_string(channel) +
                        (fallback ? " fallback" : "") + Range(minimum, maximum));
    }
    void OnFallbackConfigChanged() override { mTold.push_back("fallback"); }

    static std::string Range(float minimum, float maximum)
    {
        return " " + std::to_string(static_cast<int>(minimum * 127.0f + 0.5f)) + ".." +
               std::to_string(static_cast<int>(maximum * 127.0f + 0.5f));
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> told;
        told.swap(mTold);
        return told;
    }

    std::vector<std::string> mTold;
};

std::string RootOf(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "\n</rootnode>\n";
}

/** A manager over fresh folders whose factory file holds "Generic" (CC 7 of channel 1 on parameter 3). */
struct Page
{
    explicit Page(const std::string& name)
    {
        const std::string root = testsupport::FreshScratchFolder("midiaccess-" + name);
        mFactory = root + "/resources";
        mUser = root + "/tmp";
        mRoot = root;
        fs::create_directories(mFactory);
        fs::create_directories(mUser);
        testsupport::WriteFileBytes(mFactory + "/plugin.prefmidi.xml",
                                    RootOf("<midiconfig name=\"Generic\" factory=\"1\">"
                                           "<assignment controller=\"7\" paramid=\"3\" channel=\"0\"/></midiconfig>"));
        mConfigs.SetConfigFolders(mFactory, mUser);
        mConfigs.LoadAllMIDIConfigs(true);
        mConfigs.SetCurrentMidiConfigName({"Generic", true});
        // The controller makes its page's face once the configurations are loaded.
        mMade = std::make_unique<MidiConfigAccess>(mConfigs, mEdits);
        mMade->AddConfigListener(&mHeard);
    }
    ~Page() { mMade->RemoveConfigListener(&mHeard); }

    std::string mRoot, mFactory, mUser;
    MidiConfigManager mConfigs;
    TableEdits mEdits{mConfigs};
    Heard mHeard;
    std::unique_ptr<MidiConfigAccess> mMade;
    MidiConfigAccess& Access() { return *mMade; }
};

bool XmlLintAccepts(const std::string& path)
{
    return testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)) == 0;
}
} // namespace MidiConfigAccessTest

using namespace MidiConfigAccessTest;

TEST(MidiConfigAccess, EditsAreToldOncePerCellAndTheSavedFileHoldsThem)
{
    Page page("edits");
    IMidiConfigAccess& access = page.Access();
    MidiCellView cell;
    ASSERT_TRUE(access.LookupCell(7, 0, false, cell));
    EXPECT_EQ(cell.mParamId, 3);
    EXPECT_TRUE(access.IsCurrentConfigFactory());

    // A parameter moved to another cell: the old one is freed first, then the new one filled.
    access.SetMIDICCAssigned(3, 74, 1, false, true);
    EXPECT_EQ(page.mHeard.Take(),
              (std::vector<std::string>{"cell 7/0 = -1 0..127", "cell 74/1 = 3 0..127", "configs"}));
    EXPECT_FALSE(access.LookupCell(7, 0, false, cell));
    // The first edit of a factory configuration made a user copy of it.
    EXPECT_EQ(access.GetCurrentConfigName(), "Generic");
    EXPECT_FALSE(access.IsCurrentConfigFactory());
    EXPECT_TRUE(access.IsCurrentConfigModified());

    // A cell given to another parameter: only that cell is told, with its new holder.
    access.SetMIDICCAssigned(5, 74, 1, false, false);
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"cell 74/1 = 5 0..127"}));
    access.SetAssignmentRange(74, 1, false, 0.25f, 0.75f);
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"range 74/1 32..95"}));
    access.SetAssignmentRelative(true, 74, 1, false);
    ASSERT_TRUE(access.LookupCell(74, 1, false, cell));
    EXPECT_EQ(cell.mParamId, 5);
    EXPECT_TRUE(cell.mRelative);
    EXPECT_NEAR(cell.mMinimum, 32.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(cell.mMaximum, 95.0f / 127.0f, 1e-6f);
    EXPECT_TRUE(page.mHeard.Take().empty());

    ASSERT_TRUE(access.SaveCurrentConfigAs("Live"));
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"configs"}));
    EXPECT_EQ(access.GetCurrentConfigName(), "Live");
    EXPECT_FALSE(access.IsCurrentConfigModified());
    EXPECT_TRUE(access.HasUserConfig("Live"));
    const std::string path = page.mUser + "/plugin.prefmidi.xml";
    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_NE(
        text.find("controller=\"74\" paramid=\"5\" isrelative=\"1\" min=\"0.251969\" max=\"0.748031\" channel=\"1\""),
        std::string::npos)
        << text;
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(path)) << text;

    // Another instance reads the same cells through its own page.
    MidiConfigManager other;
    other.SetConfigFolders(page.mFactory, page.mUser);
    ASSERT_TRUE(other.LoadAllMIDIConfigs(true));
    TableEdits otherEdits(other);
    MidiConfigAccess otherAccess(other, otherEdits);
    otherAccess.SelectConfig("Live", false);
    ASSERT_TRUE(otherAccess.LookupCell(74, 1, false, cell));
    EXPECT_EQ(cell.mParamId, 5);
    EXPECT_TRUE(cell.mRelative);
    EXPECT_NEAR(cell.mMaximum, 95.0f / 127.0f, 1e-6f);
}

TEST(MidiConfigAccess, ConfigurationsAreChosenSavedDeletedImportedAndExportedByName)
{
    Page page("names");
    IMidiConfigAccess& access = page.Access();
    EXPECT_EQ(access.GetConfigNames(true), (std::vector<std::string>{"Generic", "Empty"}));
    EXPECT_EQ(access.GetControllerLayoutConfigName(), "Generic");
    // A factory configuration is never saved in place.
    EXPECT_FALSE(access.SaveCurrentConfig());
    EXPECT_FALSE(fs::exists(page.mUser + "/plugin.prefmidi.xml"));

    access.SetMIDICCAssigned(9, 20, 2, false, false);
    ASSERT_TRUE(access.SaveCurrentConfig());
    EXPECT_EQ(access.GetConfigNames(false), (std::vector<std::string>{"Generic"}));
    page.mHeard.Take();

    // Choosing: the controls forget the old configuration's assignments and are told the new
    // one's, then the page hears once and reads the chosen cells.
    page.mEdits.mCalls.clear();
    access.SelectConfig("Empty", true);
    EXPECT_EQ(page.mEdits.mCalls, (std::vector<std::string>{"publish cleared Generic", "publish Empty"}));
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"configs"}));
    MidiCellView cell;
    EXPECT_FALSE(access.LookupCell(20, 2, false, cell));
    access.SelectConfig("Nowhere", false);
    EXPECT_EQ(access.GetCurrentConfigName(), "Empty");
    access.SelectConfig("Generic", false);
    ASSERT_TRUE(access.LookupCell(20, 2, false, cell));
    EXPECT_EQ(cell.mParamId, 9);

    // The controller's default user configuration is kept in the user file.
    access.SetDefaultUserConfigName("Generic");
    EXPECT_EQ(access.GetDefaultUserConfigName(), "Generic");
    EXPECT_NE(testsupport::ReadFileBytes(page.mUser + "/plugin.prefmidi.xml")
                  .find("midicontrollername=\"Generic MIDI Controller\" config=\"Generic\""),
              std::string::npos);

    const std::string exported = page.mRoot + "/Studio Bass.prefmidi";
    ASSERT_TRUE(access.ExportCurrentConfig(exported));
    const std::string text = testsupport::ReadFileBytes(exported);
    EXPECT_NE(text.find("name=\"Studio Bass\""), std::string::npos) << text;
    std::string added;
    ASSERT_TRUE(access.ImportConfig(exported, added));
    EXPECT_EQ(added, "Studio Bass");
    EXPECT_TRUE(access.HasUserConfig("Studio Bass"));
    // The import is in the user file at once.
    EXPECT_NE(testsupport::ReadFileBytes(page.mUser + "/plugin.prefmidi.xml").find("name=\"Studio Bass\""),
              std::string::npos);

    access.SelectConfig("Generic", false);
    page.mEdits.mCalls.clear();
    access.DeleteConfig("Generic");
    // The controller's configuration becomes current: its default user one is gone with the
    // deleted one, so its layout's factory configuration.
    EXPECT_EQ(page.mEdits.mCalls, (std::vector<std::string>{"publish cleared Generic", "publish Generic"}));
    EXPECT_FALSE(access.HasUserConfig("Generic"));
    EXPECT_EQ(access.GetDefaultUserConfigName(), "");
    EXPECT_EQ(access.GetCurrentConfigName(), "Generic");
    EXPECT_TRUE(access.IsCurrentConfigFactory());
    const std::string saved = testsupport::ReadFileBytes(page.mUser + "/plugin.prefmidi.xml");
    EXPECT_EQ(saved.find("name=\"Generic\" factory=\"0\""), std::string::npos) << saved;
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmlLintAccepts(page.mUser + "/plugin.prefmidi.xml")) << saved;
    EXPECT_TRUE(XmlLintAccepts(exported)) << text;
}

TEST(MidiConfigAccess, ChangesMadeElsewhereAreToldOnceAndPairsOutOfRangeChangeNothing)
{
    Page page("elsewhere");
    IMidiConfigAccess& access = page.Access();
    // Learn assigns on the controller's side; the owner tells the page afterwards.
    page.mConfigs.MarkConfigChanged(false);
    page.mConfigs.GetConfig(0).Assign(11, 1, 15);
    page.Access().SyncCells();
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"cell 1/15 = 11 0..127", "configs"}));
    page.Access().SyncCells();
    EXPECT_TRUE(page.mHeard.Take().empty());

    // The page's own selection comes back through the controller: told once.
    access.SelectParamForMidiAssignment(11, false);
    page.Access().OnLearnSelectionChanged(11);
    page.Access().OnLearnSelectionChanged(12);
    EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"selected 11", "selected 12"}));
    access.SetMidiLearnMode(true);

    page.mEdits.mCalls.clear();
    MidiCellView cell;
    for (const auto& [controller, channel] : {std::pair{130, 0}, std::pair{-2, 0}, std::pair{3, 16}, std::pair{3, -1}})
    {
        access.SetMIDICCAssigned(4, controller, channel, false, true);
        access.SetAssignmentRange(controller, channel, false, 0.1f, 0.2f);
        access.SetAssignmentRelative(true, controller, channel, false);
        EXPECT_FALSE(access.LookupCell(controller, channel, false, cell)) << controller << "/" << channel;
    }
    // A range for a cell that holds nothing is no edit either.
    access.SetAssignmentRange(2, 2, false, 0.1f, 0.2f);
    EXPECT_TRUE(page.mEdits.mCalls.empty());
    EXPECT_TRUE(page.mHeard.Take().empty());
    EXPECT_EQ(access.GetParamName(-1), "");
    EXPECT_EQ(access.GetParamName(11), "Param 11");
}

TEST(MidiConfigAccess, ChoosingAControllerMakesItsDefaultCurrentAndTellsTheControls)
{
    Page page("controller");
    IMidiConfigAccess& access = page.Access();
    EXPECT_EQ(access.GetKnownControllerNames(),
              (std::vector<std::string>{"Generic MIDI Controller", "Talvex mk3", "Talvex mkII", "Talvex",
                                        "Talvex Essential mk3", "Talvex Essential", "Pocora 3", "Pocora mkII", "Pocora",
                                        "Velkira"}));
    access.SetMIDICCAssigned(9, 20, 2, false, false);
    ASSERT_TRUE(access.SaveCurrentConfigAs("Stage"));
    access.SetDefaultUserConfigName("Stage");
    access.SelectConfig("Empty", true);
    page.mHeard.Take();

    struct Case
    {
        const char* defaultUser;
        const char* current;
        bool factory;
    };
    // The controller's default user configuration, else its layout's factory one.
    for (const Case& test : {Case{"Stage", "Stage", false}, Case{"", "Generic", true}})
    {
        SCOPED_TRACE(test.current);
        access.SetDefaultUserConfigName(test.defaultUser);
        const std::string before = access.GetCurrentConfigName();
        page.mEdits.mCalls.clear();
        page.mHeard.Take();
        access.SelectConfigForController("Generic MIDI Controller");
        EXPECT_EQ(access.GetCurrentConfigName(), test.current);
        EXPECT_EQ(access.IsCurrentConfigFactory(), test.factory);
        EXPECT_EQ(page.mEdits.mCalls,
                  (std::vector<std::string>{"publish cleared " + before, std::string("publish ") + test.current}));
        EXPECT_EQ(page.mHeard.Take(), (std::vector<std::string>{"configs"}));
    }
    page.mEdits.mCalls.clear();
    access.PublishAssignments();
    EXPECT_EQ(page.mEdits.mCalls, (std::vector<std::string>{"publish Generic"}));
}
