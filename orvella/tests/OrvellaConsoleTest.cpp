// The instrument's text console over the installed product: a controller
// over the bundle's resources places the factory bank in the user's presets
// folder and fills its browser from it, as at a first start; the console then
// lists, loads, steps through, saves and exports the bank's presets by name
// and imports them again (checked with ls and sqlite3). In the product's
// editor, on a virtual display, it clicks, presses and signals components
// named in the product's GUI. With the bundle's own engine, it records the
// performance of the playing product, its audio blocks and its editor's frames
// on the display, and writes the report.

#include "HostTools.h"
#include "RenderPitch.h"
#include "OrvellaBrowserData.h"

#include "controller/NewOrvellaController.h"
#include "GUI/DadarBaseView.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "Remote/RemoteController.h"
#include "Content/ProcessorDescriptors.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/ResourceFiles.h"

#include "../../basictools/tests/BareXServer.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../jucequilvanelib/tests/OpenGLLeakSuppressions.h"

#include "Resources.h"
#include "stlutils.h"

#include "../../wrapperlib/tests/ControllerModelSupport.h"
#include "../../wrapperlib/tests/HostFakes.h"
#include "../../wrapperlib/tests/MessageThreadWait.h"
#include "../../wrapperlib/tests/RemoteCommandNames.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Present in sanitizer builds only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace orvellaconsole
{
namespace fs = std::filesystem;
using Quilvane::WrapperLib::CallOnMessageThread;
using testsupport::ShellQuote;

const fs::path kInstalled = fs::path(orvellatests::kBundle) / "Contents" / "Resources";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

/** The bundle's factory presets as (name, bank): the files lie at presets/Factory/<bank>/<name>. */
std::set<std::pair<std::string, std::string>> InstalledBank()
{
    std::set<std::pair<std::string, std::string>> presets;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kInstalled / "presets" / "Factory"))
        if (entry.is_regular_file())
            presets.emplace(entry.path().filename().string(), entry.path().parent_path().filename().string());
    return presets;
}

/** The names of a console listing ("name" "bank" "instrument" lines) as (name, bank). */
std::set<std::pair<std::string, std::string>> Listed(const std::string& listing, const std::string& instrument)
{
    std::set<std::pair<std::string, std::string>> presets;
    const std::regex line("\"([^\"]*)\" \"([^\"]*)\" \"([^\"]*)\"");
    for (const std::string& text : Lines(listing))
    {
        std::smatch found;
        EXPECT_TRUE(std::regex_match(text, found, line)) << text;
        if (found.empty())
            continue;
        EXPECT_EQ(found[3].str(), instrument) << text;
        presets.emplace(found[1], found[2]);
    }
    return presets;
}

/** The normalised value of a `get` reply ("name: shown(normalised)"), NaN when there is none. */
double Normalised(const std::string& reply)
{
    const std::size_t open = reply.rfind('(');
    const std::size_t close = reply.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nan("");
    return std::stod(reply.substr(open + 1, close - open - 1));
}

/** The product's controller as its entry point makes it, seen through the host's
    interfaces and the faces the console and the editor call; terminated and released
    at its end. */
class ProductController
{
public:
    ProductController() : mModel(Quilvane::Vornak::NewOrvellaController()) {}

    Steinberg::tresult initialize(Steinberg::FUnknown* context) const { return mModel.Edit().initialize(context); }
    Steinberg::IPlugView* createView(Steinberg::FIDString name) const { return mModel.Edit().createView(name); }
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) const
    {
        return mModel.Processor().setupProcessing(setup);
    }
    Steinberg::tresult setActive(Steinberg::TBool state) const { return mModel.Component().setActive(state); }
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) const { return mModel.Processor().process(data); }
    void OpenRemoteConsole(const void* data) const { mModel.OpenRemoteConsole(data); }
    Quilvane::WrapperLib::RemoteController* GetRemoteController() const { return mModel.RemoteConsole(); }
    Steinberg::Vst::EditorView* GetPlugView() const { return mModel.Face().GetPlugView(); }
    Quilvane::WrapperLib::PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    Quilvane::WrapperLib::ControllerPerformanceManager& GetPerformanceManager() const
    {
        return mModel.PerformanceManager();
    }

private:
    controllertest::ModelController mModel;
};

/** The installed resources under this program's name (the controller reads
    "<module>.xml" and "<module>_gui.xml"), with an engine that is not there:
    the controller alone runs. The user's folders and the console's runtime
    folder are this test's own. */
class OrvellaConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPreviousResources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        mRoot = testsupport::FreshScratchFolder("console-factory-bank");
        for (const char* name : {"XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR"})
        {
            const char* value = std::getenv(name);
            mPreviousUserFolders.emplace_back(name,
                                              value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
        ::setenv("HOME", (mRoot + "/home").c_str(), 1);
        mRuntime = testsupport::ShortScratchFolder();
        ::setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);

        const fs::path resources = fs::path(mRoot) / "resources";
        fs::create_directories(resources);
        for (const fs::directory_entry& entry : fs::directory_iterator(kInstalled))
            fs::create_symlink(entry.path(), resources / entry.path().filename());
        const std::string module = Quilvane::stlutils::RemoveExtension(Quilvane::WrapperLib::CurrentModuleName());
        std::string contents = Quilvane::stlutils::ReadFile((kInstalled / "Orvella.xml").string());
        // The engine's library lies beside the resources, in the bundle's binary folder.
        if (mRendering)
            fs::create_directory_symlink(kInstalled.parent_path() / "x86_64-linux", fs::path(mRoot) / "x86_64-linux");
        else
            contents =
                std::regex_replace(contents, std::regex("<processor instance=\"Orvella\" libname=\"orvellaProcessor\""),
                                   "<processor instance=\"Orvella\" libname=\"absentengine\"");
        std::ofstream(resources / (module + ".xml")) << contents;
        fs::copy_file(kInstalled / "Orvella_gui.xml", resources / (module + "_gui.xml"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(resources.string() + "/");
        // The contents are read once per process: read by a test before this one, the
        // instrument's engine is the absent one, which this test replaces with the bundle's.
        Quilvane::WrapperLib::ProcessorDescriptors& processors =
            *Quilvane::WrapperLib::ProcessorDescriptors::GetInstance();
        if (mRendering && processors.Contains("Orvella"))
        {
            const std::vector<Quilvane::WrapperLib::ProcessorDescriptor> read = processors.GetAll();
            processors.TruncateTo(0);
            for (const Quilvane::WrapperLib::ProcessorDescriptor& processor : read)
                processors.Add(processor.mInstanceName == "Orvella" ? Quilvane::WrapperLib::ResolveProcessorLibraryPath(
                                                                          ".", "orvellaProcessor", resources.string())
                                                                    : processor.mLibraryPath,
                               processor.mInstanceName, processor.mIsMain);
        }

        mController = std::make_unique<ProductController>();
        ASSERT_EQ(mController->initialize(nullptr), Steinberg::kResultOk);
        CallOnMessageThread([this] { mController->OpenRemoteConsole(nullptr); });
        ASSERT_NE(mController->GetRemoteController(), nullptr);
    }
    void TearDown() override
    {
        if (mView != nullptr)
        {
            mView->release();
            EXPECT_TRUE(WaitFor([this] { return mController->GetPlugView() == nullptr; }));
        }
        mController.reset();
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mPreviousResources);
        for (const auto& [name, value] : mPreviousUserFolders)
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        fs::remove_all(mRuntime);
    }

    Quilvane::JuceQuilvaneLib::PresetBrowserController& Browser()
    {
        return mController->GetPresetManager()->RequireBrowserController();
    }

    /** Waits (at most a minute) until the condition holds, checking it on the message thread. */
    template <class Condition>
    bool WaitFor(Condition condition)
    {
        return controllertest::WaitFor(condition, std::chrono::minutes(1));
    }

    /** One line's reply, run on the message thread as the console runs it. */
    std::string Run(const std::string& line)
    {
        std::string reply;
        CallOnMessageThread([&] { reply = mController->GetRemoteController()->ExecuteCommand(line); });
        return reply;
    }

    /** A load's reply once the preset loader is done with it. */
    std::string Loaded(const std::string& line)
    {
        const std::string reply = Run(line);
        EXPECT_TRUE(WaitFor([this] {
            return mController->GetRemoteController()->ExecuteCommand("is_loading_preset") == "false";
        })) << line;
        return reply;
    }

    /** The replies of the commands sent through the socket by the small test client. */
    std::vector<std::string> ThroughSocket(const std::vector<std::string>& commands)
    {
        std::string command = "/usr/bin/python3 " +
                              ShellQuote(std::string(ORVELLA_SOURCE_DIR) + "/wrapperlib/tests/data/remote/console.py") +
                              " " + ShellQuote(mRuntime + "/Quilvane.Orvella.control");
        for (const std::string& line : commands)
            command += " " + ShellQuote(line);
        const testsupport::CommandResult run = testsupport::RunCapturingOutput(command);
        EXPECT_EQ(run.status, 0) << command;
        std::vector<std::string> replies;
        std::size_t start = 0;
        for (std::size_t end = run.out.find('\x1e'); end != std::string::npos; end = run.out.find('\x1e', start))
        {
            replies.push_back(run.out.substr(start, end - start));
            start = end + 1;
        }
        return replies;
    }

    std::string Sqlite(const std::string& sql)
    {
        return testsupport::CommandOutput("sqlite3 -batch " + ShellQuote(Browser().GetDatabasePath()) + " " +
                                          ShellQuote(sql));
    }

    /** A parameter's normalised value as the console reads it. */
    double Value(const std::string& name) { return Normalised(Run("get " + name)); }

    /** With the bundle's engine (set before SetUp): the controller renders. */
    bool mRendering = false;
    std::string mRoot, mRuntime, mPreviousResources;
    Quilvane::WrapperLib::DadarBaseView* mView = nullptr;
    std::vector<std::pair<const char*, std::optional<std::string>>> mPreviousUserFolders;
    std::unique_ptr<ProductController> mController;
};

/** The console over the product with its own engine. */
class OrvellaConsoleRendering : public OrvellaConsole
{
protected:
    OrvellaConsoleRendering() { mRendering = true; }
};

TEST_F(OrvellaConsole, ListsLoadsStepsSavesExportsAndImportsTheInstalledFactoryBank)
{
    const std::set<std::pair<std::string, std::string>> installed = InstalledBank();
    ASSERT_GE(installed.size(), 2u) << "the bundle carries its factory bank";
    std::set<std::string> banks;
    for (const auto& preset : installed)
        banks.insert(preset.second);
    ASSERT_GE(banks.size(), 2u);
    // The first start's fill of the browser from the presets folder, in the background.
    ASSERT_TRUE(WaitFor([this] { return !Browser().Fill().IsFillRunning() && !Browser().Fill().HasFillJob(); }));
    CallOnMessageThread([this] { Browser().RunFilterQuery(true, false); });

    // Every preset of the bank, listed through the socket: all of them, then the factory's only.
    namespace catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    const std::string instrument = catalog::GetDisplayName(catalog::kProductIndex, true);
    const std::vector<std::string> listings = ThroughSocket({"list", "list factory_only", "list_presets user"});
    ASSERT_EQ(listings.size(), 3u);
    EXPECT_EQ(Listed(listings[0], instrument), installed) << listings[0];
    EXPECT_EQ(Lines(listings[0]).size(), installed.size());
    EXPECT_EQ(Listed(listings[1], instrument), installed) << listings[1];
    EXPECT_EQ(listings[2], "") << "no user preset yet";

    // Loading by name: the preset's own values are the instrument's.
    const auto [first, firstBank] = *installed.begin();
    EXPECT_EQ(Loaded("load \"" + first + "\""), "");
    EXPECT_EQ(Run("get_preset"), first + "\n" + firstBank);
    const auto expectValuesOf = [this](const std::string& preset) {
        const std::map<std::string, double> values = editorpages::BankValues(preset);
        EXPECT_FALSE(values.empty()) << preset;
        for (const auto& [name, value] : values)
            EXPECT_NEAR(Normalised(Run("get " + name)), value, 1e-4) << preset << ": " << name;
        return values;
    };
    const std::map<std::string, double> values = expectValuesOf(first);

    // Stepping: the browser's next and previous rows.
    Quilvane::JuceQuilvaneLib::PresetDataId following;
    std::int64_t currentRow = -1;
    CallOnMessageThread([&] {
        const auto& model = Browser().GetModel();
        currentRow = model.mCurrentRow;
        if (currentRow >= 0)
            following = model.mRows[static_cast<std::size_t>(model.mCurrentRow + 1) % model.mRows.size()].mId;
    });
    ASSERT_GE(currentRow, 0);
    ASSERT_FALSE(following.name.empty());
    ASSERT_NE(following.name, first);
    EXPECT_EQ(Loaded("next"), "Loaded preset: " + following.name);
    EXPECT_EQ(Run("get_preset"), following.name + "\n" + following.packName);
    expectValuesOf(following.name);
    EXPECT_EQ(Loaded("prev"), "Loaded preset: " + first);
    EXPECT_EQ(Run("get_preset"), first + "\n" + firstBank);
    EXPECT_EQ(Loaded("load \"" + first + "\" \"No Such Bank\""), "Error: unknown bank No Such Bank");
    EXPECT_EQ(Loaded("load \"" + first + " nothing\""), "Error: preset not found.");

    // The current preset written to a file of the caller's choice: the product reads it back.
    const std::string saved = mRoot + "/saved preset";
    EXPECT_EQ(Run("saveto \"" + saved + "\""), "");
    const std::string listedFile = testsupport::CommandOutput("ls -l " + ShellQuote(saved));
    EXPECT_EQ(listedFile.rfind("-rw", 0), 0u) << listedFile;
    Quilvane::JuceQuilvaneLib::PresetData written;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(written, boost::filesystem::path(saved), 0));
    EXPECT_EQ(written.id.name, first);
    for (const auto& [name, value] : values)
    {
        const auto found = written.values.find(name);
        ASSERT_NE(found, written.values.end()) << name;
        EXPECT_NEAR(found->second, value, 1e-4) << name;
    }

    // A user preset of a factory preset's name makes a load by the name alone ambiguous.
    EXPECT_EQ(Run("saveas \"Console Bank\" \"" + first + "\""), "saved");
    CallOnMessageThread([this] { Browser().RunFilterQuery(true, false); });
    const std::string ambiguous = Run("load \"" + first + "\"");
    const std::string heading = "Error: ambiguous preset. Could be:\n";
    ASSERT_EQ(ambiguous.rfind(heading, 0), 0u) << ambiguous;
    const std::vector<std::string> candidates = Lines(ambiguous.substr(heading.size()));
    ASSERT_EQ(candidates.size(), 2u) << ambiguous;
    const std::string presets = mController->GetPresetManager()->GetPresetFolder();
    const std::set<std::string> expected = {
        (fs::path(presets) / "Orvella" / "Factory" / firstBank / first).lexically_normal().string(),
        (fs::path(presets) / "Orvella" / "User" / "Console Bank" / first).lexically_normal().string()};
    std::set<std::string> named;
    for (const std::string& candidate : candidates)
    {
        EXPECT_TRUE(fs::is_regular_file(candidate)) << candidate;
        named.insert(fs::path(candidate).lexically_normal().replace_extension().string());
    }
    EXPECT_EQ(named, expected) << ambiguous;
    EXPECT_EQ(Loaded("load \"" + first + "\" \"" + firstBank + "\""), "") << "the bank tells them apart";
    EXPECT_EQ(Run("get_preset"), first + "\n" + firstBank);

    // A factory bank exported to an archive and imported again: its presets come back as a user bank.
    const std::string bank = *banks.rbegin();
    std::set<std::string> bankPresets;
    for (const auto& [name, of] : installed)
        if (of == bank)
            bankPresets.insert(name);
    const std::string archive = mRoot + "/" + bank + ".svtx";
    EXPECT_EQ(Run("export \"" + bank + "\" \"" + archive + "\""), "Export ok !");
    const std::string listedArchive = testsupport::CommandOutput("ls -s " + ShellQuote(archive));
    EXPECT_NE(listedArchive.find(archive), std::string::npos) << listedArchive;
    ASSERT_TRUE(fs::is_regular_file(archive));
    EXPECT_GT(fs::file_size(archive), 0u);
    EXPECT_EQ(Run("import \"" + archive + "\""), "");
    CallOnMessageThread([this] { Browser().RunFilterQuery(true, false); });
    const std::string users = Run("list_presets user");
    std::set<std::string> imported;
    for (const auto& [name, of] : Listed(users, instrument))
        if (of != "Console Bank")
            imported.insert(name);
    EXPECT_EQ(imported, bankPresets) << users;
    if (testsupport::ToolToCheckWith("sqlite3"))
    {
        // One row per imported preset, its file below the user's presets.
        const std::string rows = Sqlite("SELECT p.name, p.file_path FROM Preset_Id p JOIN Packs k ON p.pack = "
                                        "k.key_id WHERE p.file_path LIKE '%/Orvella/User/%' AND k.name <> "
                                        "'Console Bank' ORDER BY p.name");
        std::set<std::string> stored;
        for (const std::string& row : Lines(rows))
        {
            const std::size_t bar = row.find('|');
            ASSERT_NE(bar, std::string::npos) << rows;
            stored.insert(row.substr(0, bar));
            EXPECT_EQ(row.find(presets), bar + 1) << row;
            EXPECT_TRUE(fs::is_regular_file(row.substr(bar + 1))) << row;
        }
        EXPECT_EQ(stored, bankPresets) << rows;
        // The factory bank itself is still there, once per preset.
        EXPECT_EQ(Sqlite("SELECT COUNT(*) FROM Preset_Id WHERE file_path LIKE '%/Orvella/Factory/%'"),
                  std::to_string(installed.size()) + "\n");
    }
}

TEST_F(OrvellaConsole, SetsAndReadsAParameterOfTheProductByName)
{
    const std::pair<std::string, std::string> cases[] = {
        {"set LayerB_Part1Volume 0.5n", "\"LayerB_Part1Volume\" -> 0.500000n\n"},
        {"set LayerB_Part1Volume 101",
         "Error: bad mapped value for param LayerB_Part1Volume: 101.\nShould be between 0.000000 and 100.000000.\n"},
        {"set LayerB_Part9Volume 0.5n", "Error: invalid parameter name: LayerB_Part9Volume\n"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    // The refused value left the parameter as the first line set it.
    EXPECT_EQ(ThroughSocket({"get LayerB_Part1Volume"}),
              std::vector<std::string>{"LayerB_Part1Volume: 50.000000(0.500000)\n"});
}

TEST_F(OrvellaConsole, ClicksPressesAndSignalsComponentsOfTheProductEditorByTheirNames)
{
    SKIP_WITHOUT(std::getenv("DISPLAY") != nullptr, "an X display (tools/on_display.sh gives the test one)");
    EXPECT_EQ(Run("click \"Synth 1 Bypass\""), "Error: UIBuilder not ready yet");
    ProductController& controller = *mController;
    mView = dynamic_cast<Quilvane::WrapperLib::DadarBaseView*>(controller.createView("editor"));
    ASSERT_NE(mView, nullptr);

    // A click switches the button's parameter, a second one switches it back.
    const double bypass = Value("Synth1_Bypass");
    ASSERT_TRUE(bypass == 0.0 || bypass == 1.0) << bypass;
    EXPECT_EQ(Run("click \"Synth 1 Bypass\""), "MouseClick Synth 1 Bypass");
    EXPECT_EQ(Value("Synth1_Bypass"), 1.0 - bypass);
    EXPECT_EQ(Run("click \"Synth 1 Bypass\""), "MouseClick Synth 1 Bypass");
    EXPECT_EQ(Value("Synth1_Bypass"), bypass);

    // A press and a release sent one by one make the same click.
    const double solo = Value("Synth1_Solo");
    EXPECT_EQ(Run("mouse down - \"Synth 1 Solo\""), "Simulated down");
    EXPECT_EQ(Run("mouse up - \"Synth 1 Solo\""), "Simulated up");
    EXPECT_EQ(Value("Synth1_Solo"), 1.0 - solo);

    // A slot of the button, fired by name: once per command.
    EXPECT_EQ(Run("signal SwitchOn \"Sample 1 Bypass\""), "SwitchOnSample 1 Bypass");
    EXPECT_EQ(Value("MultiSample1_Bypass"), 1.0);
    EXPECT_EQ(Run("signal SwitchOff \"Sample 1 Bypass\""), "SwitchOffSample 1 Bypass");
    EXPECT_EQ(Value("MultiSample1_Bypass"), 0.0);

    // Names the product's GUI does not hold.
    EXPECT_EQ(Run("click \"Synth 9 Bypass\""), "Error: Component doesn't exists ");
    EXPECT_EQ(Run("mouse down - \"Synth 9 Solo\""), "Error: Component doesn't exist Synth 9 Solo");
}
TEST_F(OrvellaConsoleRendering, RecordsTheAudioBlocksAndEditorFramesOfThePlayingProductAndReportsThem)
{
    SKIP_WITHOUT(std::getenv("DISPLAY") != nullptr, "an X display (tools/on_display.sh gives the test one)");
    // The editor's window is a desktop window of the toolkit's own on the bare server.
    ASSERT_TRUE(testsupport::kWindowManagerAtomsCreated);
    using namespace Steinberg;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
    ASSERT_EQ(mController->setupProcessing(setup), kResultOk);
    ASSERT_EQ(mController->setActive(true), kResultOk);
    EXPECT_EQ(Run("perf start \"console run\""), "Started recording performance statistics.");

    // The editor in a window of the desktop, drawing its frames while the blocks play.
    ProductController& controller = *mController;
    mView = dynamic_cast<Quilvane::WrapperLib::DadarBaseView*>(controller.createView("editor"));
    ASSERT_NE(mView, nullptr);
    ViewRect size;
    ASSERT_EQ(mView->getSize(&size), kResultOk);
    std::unique_ptr<juce::Component> window;
    CallOnMessageThread([&] {
        window = std::make_unique<juce::Component>("host window");
        window->setSize(size.getWidth(), size.getHeight());
        window->addToDesktop(0);
        window->setVisible(true);
    });
    ASSERT_EQ(mView->attached(window->getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);

    // A chord held over the blocks, until the editor has drawn some frames (at most a minute).
    Quilvane::WrapperLib::ControllerPerformanceManager& manager = mController->GetPerformanceManager();
    const auto framesDrawn = [&] {
        std::vector<Quilvane::JuceQuilvaneLib::Performance::OpenGLStatistics> frames(100);
        return manager.CopyRenderHistory(frames.data(), frames.size());
    };
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    std::size_t blocks = 0;
    float peak = 0.0f;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while ((blocks < 400 || framesDrawn() < 5) && std::chrono::steady_clock::now() < deadline)
    {
        testsupport::HostEventList events;
        if (blocks == 0)
            for (const std::int16_t pitch : {std::int16_t(48), std::int16_t(60), std::int16_t(67)})
            {
                Vst::Event note{};
                note.type = Vst::Event::kNoteOnEvent;
                note.noteOn.pitch = pitch;
                note.noteOn.velocity = 0.8f;
                events.mEvents.push_back(note);
            }
        Vst::ProcessData data{};
        data.numSamples = 256;
        data.symbolicSampleSize = Vst::kSample32;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        ASSERT_EQ(mController->process(data), kResultOk);
        for (const float sample : left)
            peak = std::max(peak, std::abs(sample));
        ++blocks;
        // The console switches the display of repainted areas on and off: each time it goes
        // off the whole editor is drawn again.
        if (blocks % 16 == 0)
        {
            EXPECT_EQ(Run(blocks % 32 == 0 ? "debug_repaint 0" : "debug_repaint 1"), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GE(framesDrawn(), 5u) << "the editor drew too few frames";
    EXPECT_GT(peak, 1e-3f) << "the chord sounds";
    // The manager's thread has taken every block's record into the recording.
    const auto recordedBlocks = [&] {
        const std::string text = manager.BuildReport(Quilvane::JuceQuilvaneLib::Performance::DumpAudioProcessing);
        const std::size_t open = text.find("\"values\":[", text.find("\"AudioProcessing:total time\""));
        const std::size_t close = text.find(']', open);
        if (open == std::string::npos || close == std::string::npos)
            return std::size_t(0);
        return static_cast<std::size_t>(
                   std::count(text.begin() + std::ptrdiff_t(open), text.begin() + std::ptrdiff_t(close), ',')) +
               1;
    };
    EXPECT_TRUE(WaitFor([&] { return recordedBlocks() == blocks; })) << recordedBlocks() << " of " << blocks;
    EXPECT_EQ(Run("perf stop"), "Stopped recording performance statistics.");
    mView->removed();
    mView->release();
    EXPECT_TRUE(WaitFor([this] { return mController->GetPlugView() == nullptr; }));
    mView = nullptr;
    CallOnMessageThread([&] { window.reset(); });
    mController->setActive(false);
    // The GL driver's state stays reachable while the display is open: leaks are checked here.
    if (__lsan_do_recoverable_leak_check != nullptr)
    {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }

    // The report as python reads it: the recording's name, then name, unit, count, least
    // and greatest value of every data point.
    const std::string report = mRoot + "/perf report.json";
    EXPECT_EQ(Run("perf dump \"" + report + "\""), "Dumped performance statistics to file '" + report + "'.");
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -m json.tool " + ShellQuote(report) + " > /dev/null"), 0)
        << Quilvane::stlutils::ReadFile(report);
    const std::string read = testsupport::CommandOutput(
        "/usr/bin/python3 -c " +
        ShellQuote("import json, sys\n"
                   "test = json.load(open(sys.argv[1]))['testSuites'][0]['tests'][0]\n"
                   "print(test['name'])\n"
                   "for p in test['dataPoints']:\n"
                   "    v = [x for x in p['values'] if x == x]\n"
                   "    print('\\t'.join([p['name'], p['unit'], str(len(p['values'])), str(min(v, default=-1)),"
                   " str(max(v, default=-1))]))\n") +
        " " + ShellQuote(report));
    const std::vector<std::string> lines = Lines(read);
    ASSERT_FALSE(lines.empty()) << read;
    EXPECT_EQ(lines[0], "console run");
    struct Column
    {
        std::string unit;
        std::size_t count = 0;
        double least = 0.0, greatest = 0.0;
    };
    std::map<std::string, Column> columns;
    for (std::size_t k = 1; k < lines.size(); ++k)
    {
        std::vector<std::string> fields;
        std::stringstream line(lines[k]);
        for (std::string field; std::getline(line, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 5u) << lines[k];
        columns[fields[0]] = {fields[1], std::stoul(fields[2]), std::stod(fields[3]), std::stod(fields[4])};
    }
    // One record per block played while recording, each of 256 frames (one value stands for all).
    const Column& total = columns["AudioProcessing:total time"];
    EXPECT_EQ(total.unit, "ms");
    EXPECT_EQ(total.count, blocks) << read;
    EXPECT_GT(total.least, 0.0) << read;
    const Column& samples = columns["AudioProcessing:NumSamples"];
    EXPECT_EQ(samples.count, 1u) << read;
    EXPECT_EQ(samples.least, 256.0) << read;
    EXPECT_EQ(samples.greatest, 256.0) << read;
    // The main slot's engine rendered: its cost per sample is above 0, the parts' 0.
    EXPECT_EQ(columns["AudioProcessing:MainSlot"].count, blocks);
    EXPECT_GT(columns["AudioProcessing:MainSlot"].greatest, 0.0) << read;
    EXPECT_EQ(columns["AudioProcessing:SlotA"].greatest, 0.0) << read;
    // Every frame the editor drew: its time above 0, the view's own pass being all of it.
    const Column& frame = columns["RenderFrame"];
    EXPECT_EQ(frame.unit, "ms");
    EXPECT_GE(frame.count, 5u) << read;
    EXPECT_GT(frame.least, 0.0) << read;
    EXPECT_EQ(columns["RenderFrame::RenderOpenGL"].count, frame.count);
    EXPECT_EQ(columns["RenderFrame::RenderOpenGL"].greatest, frame.greatest);
    EXPECT_EQ(columns["GPU"].count, frame.count);
}
} // namespace orvellaconsole

namespace orvellaconsole
{
/** One session with the command-line host's console: the replies, the socket's mode, what
    the host printed and how it ended. */
struct ConsoleSession
{
    std::string mode;
    std::vector<std::string> replies;
    std::string host;
    int status = -1;
};

/** The root mean square of a stretch of the left channel (seconds from its start). */
double StretchRms(const std::vector<double>& samples)
{
    double sum = 0.0;
    for (const double sample : samples)
        sum += sample * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

/** The command-line host attached as the standalone host plays the instrument and opens its
    console; the commands reach it through the console's socket. */
class OrvellaConsoleHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = testsupport::FreshScratchFolder("console-host");
        mRuntime = testsupport::ShortScratchFolder();
    }
    void TearDown() override { fs::remove_all(mRuntime); }

    ConsoleSession Run(const std::vector<std::string>& commands, const std::string& wav)
    {
        std::string command = "HOME=" + ShellQuote(mRoot + "/home") + " XDG_DATA_HOME=" + ShellQuote(mRoot + "/data") +
                              " XDG_RUNTIME_DIR=" + ShellQuote(mRuntime) + " TMPDIR=" + ShellQuote(mRoot) +
                              " /usr/bin/python3 " +
                              ShellQuote(std::string(ORVELLA_SOURCE_DIR) + "/orvella/tests/data/console_session.py") +
                              " " + ShellQuote(orvellatests::kVst3Host) + " " + ShellQuote(orvellatests::kBundle) +
                              " " + ShellQuote(mRuntime + "/Quilvane.Orvella.control") + " " + ShellQuote(wav);
        for (const std::string& line : commands)
            command += " " + ShellQuote(line);
        const testsupport::CommandResult run = testsupport::RunCapturingOutput(command);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
        ConsoleSession session;
        const std::size_t group = run.out.find('\x1d');
        const std::string records = run.out.substr(0, group);
        std::size_t start = 0;
        for (std::size_t end = records.find('\x1e'); end != std::string::npos; end = records.find('\x1e', start))
        {
            (session.mode.empty() && start == 0 ? session.mode : session.replies.emplace_back()) =
                records.substr(start, end - start);
            start = end + 1;
        }
        if (group != std::string::npos)
        {
            const std::size_t last = run.out.find('\x1d', group + 1);
            session.host = run.out.substr(group + 1, last - group - 1);
            if (last != std::string::npos)
                session.status = std::stoi(run.out.substr(last + 1));
        }
        return session;
    }

    std::string mRoot, mRuntime;
};

// `next` and `prev` as the first commands, while the preset browser still fills its
// rows from the database it opens at start-up: they wait for the rows and step.
TEST_F(OrvellaConsoleHost, NextAndPrevRightAfterStartUpStepThroughTheBank)
{
    const std::set<std::pair<std::string, std::string>> installed = InstalledBank();
    ASSERT_GE(installed.size(), 2u);
    std::set<std::string> names;
    for (const auto& [name, bank] : installed)
        names.insert(name);
    const ConsoleSession session = Run({"next", "prev", "next"}, mRoot + "/steps.wav");
    ASSERT_EQ(session.replies.size(), 3u) << session.host;
    const std::string loaded = "Loaded preset: ";
    std::vector<std::string> stepped;
    for (const std::string& reply : session.replies)
    {
        ASSERT_EQ(reply.compare(0, loaded.size(), loaded), 0) << reply;
        stepped.push_back(reply.substr(loaded.size()));
        EXPECT_EQ(names.count(stepped.back()), 1u) << stepped.back() << " is no preset of the bank";
    }
    EXPECT_NE(stepped[0], stepped[1]) << "prev steps back from where next went";
    EXPECT_EQ(stepped[0], stepped[2]);
}

TEST_F(OrvellaConsoleHost, TheHostsConsolePlaysSetsLoadsReportsAndAnswersEveryCommand)
{
    const std::set<std::pair<std::string, std::string>> installed = InstalledBank();
    ASSERT_GE(installed.size(), 2u);
    const auto [first, firstBank] = *installed.begin();
    namespace catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    const std::string instrument = catalog::GetDisplayName(catalog::kProductIndex, true);
    const std::string wav = mRoot + "/console.wav";
    const std::string report = mRoot + "/perf report.json";
    const std::string saved = mRoot + "/saved preset";
    const std::string archive = mRoot + "/" + firstBank + ".svtx";
    const std::string until = std::string("!until ");
    const char separator = '\x1f';

    // In order: a note of the instrument's own first sound, the same note through a raw
    // message after the master volume went 12 dB down, a controller, a factory preset
    // loaded and played, the performance recording, then every other command.
    const std::vector<std::string> commands = {
        "!sleep 1",
        "note on 0 A3 100",
        "!sleep 1.5",
        "noteplayed",
        "note off 0 A3 0",
        "!sleep 2",
        "set MasterVolume -20",
        "get MasterVolume",
        "midi 90 45 64",
        "!sleep 1.5",
        "midi 80 45 00",
        "!sleep 2",
        "noteplayed",
        "cc 0 74 64",
        until + separator + "load \"" + first + "\"",
        until + "false" + separator + "is_loading_preset",
        "get_preset",
        "note on 0 C3 100",
        "!sleep 1.5",
        "note off 0 all",
        "!sleep 1",
        "perf start \"console host\"",
        "!sleep 1",
        "perf stop",
        "perf dump \"" + report + "\"",
        "perf",
        "list factory_only",
        "list_presets factory",
        "list_presets all \"\" \"No Such Instrument\"",
        "get_preset1",
        "get_preset2",
        "get_preset now",
        "load1 \"No Such Preset\"",
        "load2 \"No Such Preset\"",
        "load \"" + first + "\" \"No Such Bank\"",
        "set1 MasterVolume 0.5n",
        "set2 MasterVolume 0.5n",
        "get1 MasterVolume",
        "get2 MasterVolume",
        "smooth_preset_transition on",
        "smooth_preset_transition off",
        "smooth_preset_transition maybe",
        "saveto \"" + saved + "\"",
        "saveas \"Console Bank\" \"Console Preset\"",
        "save",
        "list_presets user",
        "list",
        "export \"" + firstBank + "\" \"" + archive + "\"",
        "import \"" + archive + "\"",
        "deletebank \"Console Bank\"",
        "next",
        until + "false" + separator + "is_loading_preset",
        "prev",
        until + "false" + separator + "is_loading_preset",
        "show_macro",
        "show_macro NoSuchParam",
        "show_macro __Macro1 deep",
        "debug_repaint 1",
        "debug_repaint 0",
        "mouse down - \"Synth 1 Solo\"",
        "click \"Synth 1 Bypass\"",
        "signal SwitchOn \"Sample 1 Bypass\"",
        "logs qrc info",
        "noteplayed now",
        "no_such_command",
        "help",
        "help note",
    };
    const ConsoleSession session = Run(commands, wav);
    ASSERT_EQ(session.replies.size(), commands.size()) << session.host;
    EXPECT_EQ(session.status, 0) << session.host;
    EXPECT_EQ(session.mode, "600") << "the console's socket is the user's alone";
    std::map<std::string, std::string> reply;
    for (std::size_t k = 0; k < commands.size(); ++k)
    {
        EXPECT_EQ(session.replies[k].find("not implemented"), std::string::npos) << commands[k];
        if (commands[k][0] != '!')
            reply[commands[k]] = session.replies[k];
    }

    // Every command the registry holds answers as its help names it.
    const std::vector<std::string>& names = consoletest::kCommandOrder;
    const std::string heading = "Available commands: (type 'help <command>' for more info)\n    ";
    ASSERT_EQ(reply["help"].rfind(heading, 0), 0u) << reply["help"];
    std::size_t entries = 0;
    for (std::size_t at = reply["help"].find("\n        "); at != std::string::npos;
         at = reply["help"].find("\n        ", at + 1))
        ++entries;
    EXPECT_EQ(entries, names.size()) << reply["help"];
    std::set<std::string> run;
    for (const std::string& command : commands)
    {
        // "!until EXPECTED<US>COMMAND" runs COMMAND.
        const std::string line = command.rfind(until, 0) == 0 ? command.substr(command.find(separator) + 1) : command;
        if (line[0] != '!')
            run.insert(line.substr(0, line.find(' ')));
    }
    for (const std::string& name : names)
        EXPECT_EQ(run.count(name), 1u) << name << " is run";
    EXPECT_EQ(reply["help note"].rfind("note on|off channel note velo [note velo ...] :\nnote off channel all :\n    "
                                       "Press or release MIDI notes on a channel.\n    channel: 0..15",
                                       0),
              0u)
        << reply["help note"];
    EXPECT_EQ(reply["no_such_command"],
              "Error: command 'no_such_command' not found. Type 'help' for a list of commands.");

    // The MIDI commands answer nothing; the host played each message at the start of a block.
    for (const char* midi : {"note on 0 A3 100", "note off 0 A3 0", "midi 90 45 64", "midi 80 45 00", "cc 0 74 64",
                             "note on 0 C3 100", "note off 0 all"})
        EXPECT_EQ(reply[midi], "") << midi;
    std::vector<std::pair<std::string, long>> played;
    for (const testsupport::HostFields& fields : testsupport::HostRecords(session.host, "consolemidi"))
        played.emplace_back(fields.at("bytes"), std::stol(fields.at("block")));
    ASSERT_EQ(played.size(), 7u) << session.host;
    const std::vector<std::string> bytes = {"90 45 64", "80 45 00", "90 45 64", "80 45 00",
                                            "b0 4a 40", "90 3c 64", "b0 7b 00"};
    for (std::size_t k = 0; k < bytes.size(); ++k)
        EXPECT_EQ(played[k].first, bytes[k]) << k;
    EXPECT_EQ(reply["noteplayed"], "[]") << "after the release";
    EXPECT_EQ(session.replies[3], "[69]") << "while A3 sounds";
    const std::vector<testsupport::HostFields> closed = testsupport::HostRecords(session.host, "console");
    ASSERT_EQ(closed.size(), 2u) << session.host;
    EXPECT_EQ(closed[0].at("state"), "open");
    EXPECT_EQ(closed[1].at("state"), "closed");
    EXPECT_EQ(closed[1].at("played"), "7");

    // Heard in the render: A3 at 440 Hz, then 12 dB lower after the master volume went from
    // -8 to -20 dB, then the preset's note.
    const std::regex setLine("\"MasterVolume\" -> -20\\.000000 \\(0\\.[0-9]{6}n\\)\n");
    EXPECT_TRUE(std::regex_match(reply["set MasterVolume -20"], setLine)) << reply["set MasterVolume -20"];
    EXPECT_TRUE(
        std::regex_match(reply["get MasterVolume"], std::regex("MasterVolume: -20\\.000000\\(0\\.[0-9]{6}\\)\n")))
        << reply["get MasterVolume"];
    const testsupport::HostWav recording = testsupport::ReadHostWav(wav);
    ASSERT_EQ(recording.rate, 48000);
    const long block = 256;
    ASSERT_EQ(static_cast<long>(recording.left.size()), std::stol(closed[1].at("frames")));
    const auto stretch = [&](long fromBlock, long toBlock) {
        std::vector<double> samples;
        for (long frame = fromBlock * block; frame < toBlock * block && frame < long(recording.left.size()); ++frame)
            samples.push_back(recording.left[static_cast<std::size_t>(frame)]);
        return samples;
    };
    // From 0.2 s after each press to its release.
    const long settle = 48000 / 5 / block;
    const std::vector<double> loud = stretch(played[0].second + settle, played[1].second);
    const std::vector<double> soft = stretch(played[2].second + settle, played[3].second);
    ASSERT_GT(StretchRms(loud), 1e-3) << "the console's note sounds";
    EXPECT_NEAR(testsupport::DominantFrequency(loud), 440.0, 440.0 * 0.01);
    EXPECT_NEAR(testsupport::DominantFrequency(soft), 440.0, 440.0 * 0.01);
    EXPECT_NEAR(20.0 * std::log10(StretchRms(soft) / StretchRms(loud)), -12.0, 1.0);
    EXPECT_LT(StretchRms(stretch(played[1].second + 48000 * 3 / 2 / block, played[2].second)), 1e-4)
        << "silent after the release";
    EXPECT_GT(StretchRms(stretch(played[5].second + settle, played[6].second)), 1e-4) << "the preset's note sounds";

    // The replies of the commands whose answer is fixed: the preset commands, the part slots
    // without an instrument, the diagnostics, and the GUI simulations with no editor open.
    const std::pair<std::string, std::string> fixed[] = {
        {"list_presets all \"\" \"No Such Instrument\"", "Could not find instrument No Such Instrument"},
        {"get_preset1", ""},
        {"get_preset2", ""},
        {"get_preset now", "Error: You don't need to provide arguments to this command.\n"},
        {"load1 \"No Such Preset\"", "Error: preset not found."},
        {"load2 \"No Such Preset\"", "Error: preset not found."},
        {"load \"" + first + "\" \"No Such Bank\"", "Error: unknown bank No Such Bank"},
        {"smooth_preset_transition on", "Successfully enabled smooth preset transition"},
        {"smooth_preset_transition off", "Successfully disabled smooth preset transition"},
        {"smooth_preset_transition maybe", "Error: invalid parameter, please use 'on' or 'off'"},
        {"saveas \"Console Bank\" \"Console Preset\"", "saved"},
        {"save", ""},
        {"export \"" + firstBank + "\" \"" + archive + "\"", "Export ok !"},
        {"import \"" + archive + "\"", ""},
        {"deletebank \"Console Bank\"", "Deleted bank Console Bank"},
        {"perf start \"console host\"", "Started recording performance statistics."},
        {"perf stop", "Stopped recording performance statistics."},
        {"perf dump \"" + report + "\"", "Dumped performance statistics to file '" + report + "'."},
        {"perf", "Error: incorrect number of arguements in command 'perf'"},
        {"show_macro NoSuchParam", "NoSuchParam [param not found]\n"},
        {"debug_repaint 1", ""},
        {"debug_repaint 0", ""},
        {"logs qrc info", "[LOG] Category qrc updated to info\n"},
        {"noteplayed now", "Error: incorrect number of arguments in command 'note played'\n"},
        {"mouse down - \"Synth 1 Solo\"", "Error: Component doesn't exist Synth 1 Solo"},
        {"click \"Synth 1 Bypass\"", "Error: UIBuilder not ready yet"},
        {"signal SwitchOn \"Sample 1 Bypass\"", "Error: BaseController or UIBuilder not ready yet"},
        {"show_macro __Macro1 deep", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
    };
    for (const auto& [command, expected] : fixed)
        EXPECT_EQ(reply[command], expected) << command;

    // The preset commands.
    EXPECT_EQ(reply["get_preset"], first + "\n" + firstBank);
    EXPECT_EQ(Listed(reply["list factory_only"], instrument), installed) << reply["list factory_only"];
    EXPECT_EQ(Listed(reply["list_presets factory"], instrument), installed);
    for (const char* part :
         {"set1 MasterVolume 0.5n", "set2 MasterVolume 0.5n", "get1 MasterVolume", "get2 MasterVolume"})
        EXPECT_EQ(reply[part], "Error: invalid parameter name: MasterVolume\n") << "an empty part: " << part;
    EXPECT_EQ(reply["saveto \"" + saved + "\""], "");
    Quilvane::JuceQuilvaneLib::PresetData written;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(written, boost::filesystem::path(saved), 0));
    EXPECT_EQ(written.id.name, first);
    const std::set<std::pair<std::string, std::string>> users = Listed(reply["list_presets user"], instrument);
    EXPECT_EQ(users.count({"Console Preset", "Console Bank"}), 1u) << reply["list_presets user"];
    EXPECT_EQ(Listed(reply["list"], instrument).count({"Console Preset", "Console Bank"}), 1u);
    EXPECT_TRUE(fs::is_regular_file(archive));
    EXPECT_EQ(reply["next"].rfind("Loaded preset: ", 0), 0u) << reply["next"];
    EXPECT_EQ(reply["prev"].rfind("Loaded preset: ", 0), 0u) << reply["prev"];

    // The diagnostics: the recording of the blocks played meanwhile, read by python.
    const std::string read =
        testsupport::CommandOutput("/usr/bin/python3 -c " +
                                   ShellQuote("import json, sys\n"
                                              "test = json.load(open(sys.argv[1]))['testSuites'][0]['tests'][0]\n"
                                              "points = {p['name']: p['values'] for p in test['dataPoints']}\n"
                                              "print(test['name'], len(points['AudioProcessing:total time']), "
                                              "points['AudioProcessing:NumSamples'][0])\n") +
                                   " " + ShellQuote(report));
    std::smatch perf;
    ASSERT_TRUE(std::regex_match(read, perf, std::regex("console host ([0-9]+) 256(\\.0)?\n"))) << read;
    EXPECT_GT(std::stol(perf[1]), 100) << "a second of blocks of 256 frames at 48 kHz: about 190";
    EXPECT_LT(std::stol(perf[1]), 400);
    EXPECT_NE(reply["show_macro"], "");
    EXPECT_EQ(reply["show_macro"].find("[param not found]"), std::string::npos) << reply["show_macro"];
}
} // namespace orvellaconsole
