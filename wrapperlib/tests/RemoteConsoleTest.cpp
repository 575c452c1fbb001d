// The instrument's text console against a real controller: the command
// registry and help, the line tokenizer, dispatch and completion, and the
// parameter commands, in-process and through the socket with a small client.

#include "ControllerModelSupport.h"
#include "RemoteCommandNames.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/ParamMappingMgr.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamListenerRegistry.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLibrary.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/EngineCacheSettings.h"
#include "Processing/MessageThreadCall.h"
#include "Processing/PlugInsManager.h"
#include "Processing/IProcessDataController.h"
#include "Remote/RemoteController.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerPerformanceManager.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/StandaloneHostNotifier.h"
#include "VST3/StandaloneHostPort.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/HeldDescriptors.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/SpecialFilePlaces.h"

#include "CException.h"
#include "IPC/SocketClient.h"
#include "IPC/SocketEndpoint.h"
#include "IPC/SocketFrames.h"
#include "IPC/SocketServer.h"
#include "VST3/ControllerProcessorHosting.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Quilvane::WrapperLib;

namespace
{
/** The controller with the calls these tests make through its faces and the tests' model
    controller. */
class ConsoleController
{
public:
    explicit ConsoleController(const char* hostName) : mModel(hostName) {}

    void OpenRemoteConsole(const void* data) const { mModel.OpenRemoteConsole(data); }
    RemoteController* GetRemoteController() const { return mModel.RemoteConsole(); }
    Steinberg::Vst::IComponent& Component() const { return mModel.Component(); }
    void OnStandaloneHostMessage(std::int32_t type, const void* data) const
    {
        mModel.StandaloneListener().OnStandaloneHostMessage(type, data);
    }
    Quilvane::JuceQuilvaneLib::StandaloneHostNotifier& StandaloneNotifier() const
    {
        return mModel.StandaloneNotifier();
    }
    ControllerPerformanceManager& GetPerformanceManager() const { return mModel.PerformanceManager(); }
    PresetManager* GetPresetManager() const { return mModel.Face().GetPresetManager(); }
    ControllerSlotEngines& SlotEngines() const { return mModel.SlotEngines(); }
    PlugInsManager* GetPlugInsManager() const { return mModel.HostParamsHost().ProcessorHosting().GetPlugInsManager(); }
    void SetEngineCacheSettings(std::optional<EngineCacheSettings> settings) const
    {
        mModel.SetEngineCacheSettings(std::move(settings));
    }
    std::optional<std::uint32_t> GetCommonNoteParamBase() const
    {
        return mModel.ProcessData().GetCommonNoteParamBase();
    }
    ControllerHostParams& HostParams() const { return mModel.Face().HostParams(); }
    ParamMappingMgr& GetParamMappingMgr() const { return *mModel.Face().FindParamMappingMgr(); }
    void ReloadSlotParameters(std::int32_t slot, std::int32_t instrumentIndex) const
    {
        mModel.ReloadSlotParameters(slot, instrumentIndex);
    }
    bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) const
    {
        return mModel.Face().SetParamData(changeKind, id, std::move(value));
    }

private:
    controllertest::ModelController mModel;
};
using ControllerPtr = std::unique_ptr<ConsoleController>;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

/** The command names of a help listing: the first word of every entry line (four blanks, then a letter). */
std::vector<std::string> ListedCommands(const std::string& help)
{
    std::vector<std::string> names;
    for (const std::string& line : Lines(help))
    {
        if (line.size() > 4 && line.compare(0, 4, "    ") == 0 && line[4] != ' ')
            names.push_back(line.substr(4, line.find_first_of(" :", 4) - 4));
    }
    return names;
}

constexpr int kMacros = 3;
constexpr int kMacroRows = 2;

/** The macros' row selectors (internal parameters). */
std::string MacroRows()
{
    std::string rows;
    for (int macro = 1; macro <= kMacros; ++macro)
        for (int row = 1; row <= kMacroRows; ++row)
            rows += "<param name=\"Macro" + std::to_string(macro) + "_Mapped" + std::to_string(row) +
                    "\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" mappable_param=\"__Macro" +
                    std::to_string(macro) + "\"/>\n";
    return rows;
}

/** The macros themselves, after the host parameters. */
std::string MacroParams()
{
    std::string params;
    for (int macro = 1; macro <= kMacros; ++macro)
        params += "<param name=\"__Macro" + std::to_string(macro) +
                  "\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"" +
                  std::to_string(kMacroRows) + "\" mapping_param=\"Macro" + std::to_string(macro) + "_Mapped\"/>\n";
    return params;
}

/** A standalone instrument with a console on a runtime folder of this test's own. */
class RemoteConsole : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "remote-console",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" mapping=\"linear\" mapping-min=\"20\" mapping-max=\"20000\" "
            "defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Cut Depth\"/>\n"
            "<param name=\"Mode\"><item text=\"a\"/><item text=\"b\"/><item text=\"c\"/><item text=\"d\"/></param>\n"
            "<param name=\"Single\"><item text=\"only\"/></param>\n",
            "<param name=\"Blob\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n" + controllertest::KeyboardNotes() +
                MacroRows(),
            "", "", MacroParams());
    }

protected:
    void SetUp() override
    {
        mRuntime = testsupport::ShortScratchFolder();
        ::setenv("XDG_RUNTIME_DIR", mRuntime.c_str(), 1);
        mController = std::make_unique<ConsoleController>("Standalone Quilvane");
        CallOnMessageThread([this] { mController->OpenRemoteConsole(nullptr); });
        ASSERT_NE(mController->GetRemoteController(), nullptr);
    }
    void TearDown() override
    {
        mController.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(mRuntime);
    }

    /** One line's reply, run on the message thread as the console runs it. */
    std::string Run(const std::string& line)
    {
        std::string reply;
        CallOnMessageThread([&] { reply = mController->GetRemoteController()->ExecuteCommand(line); });
        return reply;
    }

    /** The reply the console sends for a line: a command's exception becomes an error reply. */
    std::string Replied(const std::string& line)
    {
        try
        {
            return Run(line);
        }
        catch (const std::exception& error)
        {
            return std::string("Error: ") + error.what();
        }
    }

    std::string SocketPath() const { return mRuntime + "/Quilvane.Orvella.control"; }

    /** The replies of the commands sent through the socket by the test client. */
    std::vector<std::string> ThroughSocket(const std::vector<std::string>& commands)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!std::filesystem::exists(SocketPath()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string command =
            "/usr/bin/python3 " +
            testsupport::ShellQuote(std::string(ORVELLA_SOURCE_DIR) + "/wrapperlib/tests/data/remote/console.py") +
            " " + testsupport::ShellQuote(SocketPath());
        for (const std::string& line : commands)
            command += " " + testsupport::ShellQuote(line);
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r"))
        {
            char buffer[4096];
            std::size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, got);
            EXPECT_EQ(::pclose(pipe), 0) << command;
        }
        std::vector<std::string> replies;
        std::size_t start = 0;
        for (std::size_t end = output.find('\x1e'); end != std::string::npos; end = output.find('\x1e', start))
        {
            replies.push_back(output.substr(start, end - start));
            start = end + 1;
        }
        return replies;
    }

    std::string mRuntime;
    ControllerPtr mController;
};
} // namespace

TEST_F(RemoteConsole, AnswersHelpUnknownCommandsCompletionAndEmptyLinesThroughItsSocket)
{
    const std::vector<std::string> replies = ThroughSocket({"help", "x", "--complete 0", "", "help next"});
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].rfind("Available commands: (type 'help <command>' for more info)\n    cc channel", 0), 0u);
    EXPECT_EQ(ListedCommands(replies[0]), consoletest::kCommandOrder);
    EXPECT_EQ(replies[1], "Error: command 'x' not found. Type 'help' for a list of commands.");
    EXPECT_EQ(Lines(replies[2]), consoletest::kCommandOrder);
    EXPECT_EQ(replies[3], "Error: empty command");
    EXPECT_EQ(replies[4], "next :\n    load the next preset in the main slot.\n");
    // The socket is this user's alone.
    EXPECT_EQ(std::filesystem::status(SocketPath()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(RemoteConsole, TokenizesDispatchesAndCompletesLines)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Error: empty command"},
        {"   ", "Error: command '' not found. Type 'help' for a list of commands."},
        {"help \\", "Error: can't parse command: cannot end with escape"},
        {"help \\q", "Error: can't parse command: unknown escape sequence"},
        {"help \"next\"", "next :\n    load the next preset in the main slot.\n"},
        {"help next further", "next :\n    load the next preset in the main slot.\n"},
        {"help nothing", "Error: command 'nothing' not found. Type 'help' for a list of commands."},
        {"--complete 0 s", "save\nsaveas\nsaveto\nset\nset1\nset2\nshow_macro\nsignal\nsmooth_preset_transition"},
        {"--complete 0 HE", "help"},
        {"nothing --complete 1", ""},
        {"help --complete", "Error: internal autocompletion error."},
        {"help --complete x", "Error: internal autocompletion error."},
        {"help --complete -1", "Error: internal autocompletion error."},
        {"help --complete 2", ""},
        {"help --complete 3", "Error: internal autocompletion error."},
        {"help --complete 1 ne", "next"},
        // Without an editor there are no repaint zones to show; the argument still completes.
        {"debug_repaint 1", ""},
        {"debug_repaint", ""},
        {"debug_repaint --complete 1 x", "0\n1"},
        {"debug_repaint --complete 1 1", "1"},
        {"debug_repaint --complete 1", "0\n1"},
        {"debug_repaint --complete 2", ""},
        {"logs consoletest debug", "[LOG] Category consoletest updated to debug\n"},
        {"logs consoletest", "Error: incorrect number of arguments in command 'logs'\n"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << '"' << line << '"';
    EXPECT_EQ(Run("  help  "), Run("help"));
    EXPECT_EQ(RemoteController::CompleteFromList("", {}, true), "");
    EXPECT_EQ(RemoteController::CompleteFromList("z", {"a", "b"}, true), "a\nb");
    EXPECT_EQ(RemoteController::CompleteFromList("z", {"a", "b"}, false), "");
    EXPECT_THROW(mController->GetRemoteController()->GetCommand("nothing"), std::out_of_range);

    RemoteController detached({}, "Detached.console");
    EXPECT_EQ(detached.ExecuteCommand("help"), "Error: no access to controller.");
    EXPECT_EQ(detached.ExecuteCommand("help --complete 1"), "");
}

TEST_F(RemoteConsole, SetsAndReadsParametersByName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"set Cutoff 0.5n", "\"Cutoff\" -> 0.500000n\n"},
        {"get Cutoff", "Cutoff: 10010.000000(0.500000)\n"},
        {"set Cutoff 1000", "\"Cutoff\" -> 1000.000000 (0.049049n)\n"},
        {"set Cutoff 20001",
         "Error: bad mapped value for param Cutoff: 20001.\nShould be between 20.000000 and 20000.000000.\n"},
        {"set Cutoff inf",
         "Error: bad mapped value for param Cutoff: inf.\nShould be between 20.000000 and 20000.000000.\n"},
        {"set Cutoff 2n", "Error: bad normalized value for param Cutoff: 2n\n"},
        {"set Cutoff nan", "Error: bad normalized value for param Cutoff: nan\n"},
        {"set Cutoff x", "Error: incorrect value for param Cutoff: x\n"},
        {"set Mode 3", "\"Mode\" -> 3.000000 (1.000000n)\n"},
        {"set Mode 1", "\"Mode\" -> 1.000000 (0.333333n)\n"},
        {"set Mode 4", "Error: bad discrete value for param Mode: 4.\nParam has 4 values.\n"},
        {"set Mode -1", "Error: bad discrete value for param Mode: -1.\nParam has 4 values.\n"},
        {"set Mode 2.9", "\"Mode\" -> 2.900000 (0.666667n)\n"},
        {"get Mode", "Mode: 2.000000(0.666667)\n"},
        {"set Single 0", "\"Single\" -> 0.000000 (0.000000n)\n"},
        {"set Nope 1 Cutoff 0.25n", "Error: invalid parameter name: Nope\n\"Cutoff\" -> 0.250000n\n"},
        {"get Cutoff Nope \"\"", "Cutoff: 5015.000000(0.250000)\nError: invalid parameter name: Nope\n"
                                 "Error: empty argument.\n"},
        {"set Cutoff \"\"", "Error: empty argument.\n"},
        {"set1 Cutoff 0.5n", "Error: invalid parameter name: Cutoff\n"},
        {"set Blob 0123456789", "Error: data is too big for this parameter. Expected Data Size: 8\n"},
        {"set Blob abc", "\"Blob\" -> \"abc\"\n"},
        {"set Cutoff",
         "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param value ...] :"},
        {"set Cutoff 1 Mode", "Error: incorrect number of arguments in command 'set'.\nusage: set param value [param "
                              "value ...] :"},
        {"get", "Error: incorrect number of arguments in command 'get'.\nusage: get param [param ...] :"},
        {"set Cutoff --complete 2", "Range:20.000000...20000.000000\nCurrent:5015.000000"},
        {"set Mode --complete 2", "Range:0...3\nCurrent:2"},
        {"set Blob --complete 2", ""},
        {"set --complete 3 Cutoff", "Error: internal autocompletion error"},
        {"get --complete 1 cut", "Cut Depth\nCutoff"},
        {"set --complete 1 CUTO", "Cutoff"},
        {"get --complete 1 zz", ""},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << '"' << line << '"';
    EXPECT_EQ(Run("get Blob"), std::string("Blob: abc\0\0\0\0\0\n", 15));
    // Through the socket the same commands reach the same parameters.
    EXPECT_EQ(ThroughSocket({"set Cutoff 0.75n", "get Cutoff"}),
              (std::vector<std::string>{"\"Cutoff\" -> 0.750000n\n", "Cutoff: 15005.000000(0.750000)\n"}));
}

TEST_F(RemoteConsole, ASecondRequestBuildsANewConsoleThatTakesOverTheEndpoint)
{
    // The standalone host asks for the console with its message of type 2.
    RemoteController* first = mController->GetRemoteController();
    CallOnMessageThread([this] { mController->OnStandaloneHostMessage(2, nullptr); });
    EXPECT_NE(mController->GetRemoteController(), first);
    EXPECT_NE(mController->GetRemoteController(), nullptr);
    EXPECT_EQ(ThroughSocket({"--complete 0 HE"}), std::vector<std::string>{"help"});
}

namespace
{
/** The standalone host's side of the link: the messages the instrument hands it. */
class MidiRecorder : public Quilvane::JuceQuilvaneLib::IStandaloneHostReceiver
{
public:
    void Receive(std::int32_t type, const void* data, std::size_t size) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        mMessages.emplace_back(type, std::vector<std::uint8_t>(bytes, bytes + size));
    }
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> mMessages;
};
} // namespace

TEST_F(RemoteConsole, PlaysMidiThroughTheStandaloneHostOnly)
{
    EXPECT_EQ(Run("cc 0 64 127"), "Error: midi commands only available in standalone.");
    MidiRecorder host;
    auto& link = mController->StandaloneNotifier();
    CallOnMessageThread([&] { link.Attach(&host); });
    using Bytes = std::vector<std::uint8_t>;
    const struct
    {
        const char* line;
        const char* reply;
        std::vector<Bytes> sent;
    } cases[] = {
        {"cc 0 64 127", "", {{0xB0, 0x40, 0x7F}}},
        {"cc 1 74 64 71 0", "", {{0xB1, 74, 64}, {0xB1, 71, 0}}},
        {"cc 16 1 1", "Error: bad channel: must be between 0 and 15.", {}},
        {"cc 0 1 128", "Error: bad cc/value: must be between 0 and 127.", {}},
        {"cc 0 1 -1", "Error: bad cc/value: must be between 0 and 127.", {}},
        {"cc 0 64",
         "Error: incorrect number of arguments in command 'cc'.\nusage:\ncc channel number value [number "
         "value ...] :",
         {}},
        {"note on 0 C3 100 64 1", "", {{0x90, 60, 100}, {0x90, 64, 1}}},
        {"note off 2 all", "", {{0xB2, 123, 0}}},
        {"note on 2 all", "Error: can't use 'all' for note on. Only note off.", {}},
        {"note up 0 C3 1", "Error: expected 'on' or 'off' after 'note'", {}},
        {"midi 90 3c 40", "", {{0x90, 0x3C, 0x40}}},
        {"midi F0 01 02 F7 c0 05", "", {{0xF0, 1, 2, 0xF7}, {0xC0, 5}}},
        {"midi f0 01", "Error: Unfinished SysEx: missing F7.", {}},
        {"midi 90 3c", "Error: bad midi message: length does not match status byte.", {}},
        {"midi 3c", "Error: bad midi message : should start with a status byte", {}},
        {"midi 9", "Error: bad midi message size (should be even): 9", {}},
        {"midi 9g", "Error: bad midi message: 9g", {}},
        {"midi", "Error: empty midi message.", {}},
    };
    for (const auto& c : cases)
    {
        host.mMessages.clear();
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
        std::vector<Bytes> sent;
        for (const auto& [kind, bytes] : host.mMessages)
        {
            EXPECT_EQ(kind, 3) << c.line;
            sent.push_back(bytes);
        }
        EXPECT_EQ(sent, c.sent) << c.line;
    }
    EXPECT_EQ(Run("cc --complete 1 1"), "1\n10\n11\n12\n13\n14\n15");
    EXPECT_EQ(Run("note --complete 1 o"), "on\noff");
    CallOnMessageThread([&] { link.Attach(nullptr); });
}

/** A host's receiver behind the standalone link: what it got, by kind, with the byte count.
    The link delivers on the message thread (a console line through the socket is run there)
    while the test reads on its own thread, so what arrived is handed over under a lock. */
class LinkRecorder : public IStandaloneHostSink
{
public:
    struct Message
    {
        Steinberg::int32 type;
        Steinberg::int64 size;
        std::vector<std::uint8_t> bytes;
    };

    void PLUGIN_API Receive(Steinberg::int32 type, const void* data, Steinberg::int64 size) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Message message{type, size,
                        size > 0 && bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + size)
                                                     : std::vector<std::uint8_t>()};
        std::lock_guard<std::mutex> lock(mLock);
        mMessages.push_back(std::move(message));
    }
    /** A copy of what arrived so far. */
    std::vector<Message> Messages() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMessages;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mMessages.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<Message> mMessages;
};

TEST_F(RemoteConsole, AHostReachesTheStandaloneLinkThroughTheQueryAndPlaysTheConsolesMidi)
{
    void* face = nullptr;
    ASSERT_EQ(mController->Component().queryInterface(kStandaloneHostPortIid.toTUID(), &face), Steinberg::kResultOk);
    ASSERT_NE(face, nullptr);
    auto* port = static_cast<IStandaloneHostPort*>(face);
    // The link is a face of the controller: it answers the controller's own queries.
    void* again = nullptr;
    ASSERT_EQ(port->queryInterface(kStandaloneHostPortIid.toTUID(), &again), Steinberg::kResultOk);
    EXPECT_EQ(again, face);
    port->release();

    // On connection the host gets what the controller sends a standalone host: its sample-rate range.
    LinkRecorder host;
    ASSERT_EQ(port->ConnectHost(&host), Steinberg::kResultOk);
    std::vector<Steinberg::int32> kinds;
    for (const LinkRecorder::Message& message : host.Messages())
        kinds.push_back(message.type);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 17), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 18), kinds.end());

    // The console's MIDI reaches the host message by message, with its byte count.
    host.Clear();
    EXPECT_EQ(Run("note on 0 C3 100 E3 90"), "");
    std::vector<LinkRecorder::Message> played = host.Messages();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].type, 3);
    EXPECT_EQ(played[0].size, 3);
    EXPECT_EQ(played[0].bytes, (std::vector<std::uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(played[1].bytes, (std::vector<std::uint8_t>{0x90, 64, 90}));

    // The host's request for the console builds a new one on the endpoint.
    const RemoteController* before = mController->GetRemoteController();
    ASSERT_EQ(port->SendToPlugIn(2, nullptr), Steinberg::kResultOk);
    EXPECT_NE(mController->GetRemoteController(), before);
    EXPECT_EQ(ThroughSocket({"midi 80 3c 00"}), std::vector<std::string>{""});
    played = host.Messages();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[2].bytes, (std::vector<std::uint8_t>{0x80, 60, 0}));

    // Disconnected, the console has no standalone host again.
    ASSERT_EQ(port->ConnectHost(nullptr), Steinberg::kResultOk);
    EXPECT_EQ(Run("cc 0 1 1"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(host.Messages().size(), 3u);
    port->release();
}

TEST_F(RemoteConsole, RecordsPerformanceAndWritesItsReport)
{
    const std::string report = mRuntime + "/report.json";
    const std::pair<std::string, std::string> starts[] = {
        {"perf", "Error: incorrect number of arguements in command 'perf'"},
        {"perf Start", "Error: unknown perf command 'Start'"},
        {"perf start t", "Started recording performance statistics."},
    };
    for (const auto& [line, reply] : starts)
        EXPECT_EQ(Run(line), reply) << line;
    // What the mixer pushes after an audio block and the editor's view after a frame, and a
    // data point whose name holds quotes.
    ControllerPerformanceManager& manager = mController->GetPerformanceManager();
    AudioStatistics block;
    block.mProcessingMilliseconds = 2.5f;
    block.mFrameCount = 512;
    block.mSampleRate = 48000.0f;
    ASSERT_TRUE(static_cast<IPerformanceManager&>(manager).PushAudioStatistics(block));
    Quilvane::JuceQuilvaneLib::Performance::OpenGLStatistics frame;
    frame.mFrameTime = 1.5f;
    ASSERT_TRUE(manager.PushRenderStatistics(frame));
    manager.SetNamedDataPoint("Load \"Quoted\" Preset", "ms", 12.0f);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        const std::string recorded = manager.BuildReport(Quilvane::JuceQuilvaneLib::Performance::DumpAudioProcessing |
                                                         Quilvane::JuceQuilvaneLib::Performance::DumpRenderFrames);
        return recorded.find("\"values\":[512]") != std::string::npos &&
               recorded.find("\"values\":[1.5]") != std::string::npos;
    }));

    const std::pair<std::string, std::string> cases[] = {
        {"perf stop", "Stopped recording performance statistics."},
        {"perf dump " + report, "Dumped performance statistics to file '" + report + "'."},
        {"perf dump /nonexistent-folder/r.json",
         "Error: could not write performance statistics to file '/nonexistent-folder/r.json'."},
        {"perf clean_named_dps", ""},
        {"perf get_named_dp_value Anything", "null"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    const std::string text = testsupport::ReadFileBytes(report);
    EXPECT_NE(text.find("\"name\": \"t\""), std::string::npos) << text;
    for (const char* column : {"\"name\": \"AudioProcessing:total time\",\n              \"unit\": \"ms\",\n"
                               "              \"values\":[2.5]",
                               "\"name\": \"RenderFrame\",\n              \"unit\": \"ms\",\n"
                               "              \"values\":[1.5]",
                               "Load \\\"Quoted\\\" Preset"})
        EXPECT_NE(text.find(column), std::string::npos) << column << "\n" << text;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 -m json.tool " + testsupport::ShellQuote(report)), 0) << text;
}

TEST_F(RemoteConsole, InstallerMarkersBecomeOneEventEachAndAreRemovedAtStartUp)
{
    const std::string install = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "Install";
    std::filesystem::create_directories(install);
    std::ofstream(install + "/predbc_ko.info") << "failed";
    // A marker that cannot be removed (a folder that is not empty): logged, and start-up goes on.
    std::filesystem::create_directories(install + "/postdbc_ko.info/kept");
    testsupport::LogLinesCapture capture({"internal"});
    ControllerPtr controller = std::make_unique<ConsoleController>("Statistic Host");
    ASSERT_NE(controller->GetPresetManager(), nullptr);
    using Event = std::tuple<std::string, std::string, std::int32_t>;
    EXPECT_EQ(controller->GetPresetManager()->mStatisticEvents,
              (std::vector<Event>{{"Install", "predbc_ko.info", 1}, {"Install", "postdbc_ko.info", 1}}));
    EXPECT_FALSE(std::filesystem::exists(install + "/predbc_ko.info"));
    EXPECT_TRUE(std::filesystem::exists(install + "/postdbc_ko.info"));
    if (capture.Active())
    {
        EXPECT_EQ(capture.LinesWith("Failed to remove install check file: ").size(), 1u);
    }
}

TEST_F(RemoteConsole, ReportsTheCurrentPresetAndSavesItToAFile)
{
    const std::string saved = mRuntime + "/saved.qpreset";
    const std::pair<std::string, std::string> cases[] = {
        {"get_preset now", "Error: You don't need to provide arguments to this command.\n"},
        {"get_preset2", ""},
        {"is_loading_preset", "false"},
        {"saveto", "Error: missing argument for command 'saveto'.\nusage: saveto filepath"},
        {"saveto " + saved, ""},
        {"saveto /nonexistent-folder/p.qpreset",
         "Error: could not write the preset to '/nonexistent-folder/p.qpreset'."},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    EXPECT_EQ(Lines(Run("get_preset")).size(), 2u);
    // A slot's engine that reports itself busy (loading samples) is a load still under way.
    std::atomic<bool>& engineBusy = mController->SlotEngines().GetProcessing().mSwapBusy;
    engineBusy.store(true);
    EXPECT_EQ(Run("is_loading_preset"), "true");
    engineBusy.store(false);
    EXPECT_EQ(Run("is_loading_preset"), "false");
    EXPECT_EQ(testsupport::ReadFileBytes(saved).rfind("22 serialization::archive", 0), 0u);
}

namespace
{
/** A place a command that writes a file of the user's must refuse, and its answer's words. */
struct RefusedPlace
{
    std::string mPath;
    std::string mWhat;
};

/** The places below `folder` such a command refuses: a file holding something else (`foreign`
    names it), a link to the file it wrote, each special entry (a folder only `withFolder`),
    and a device node of our own (root only, of the null device's numbers). */
std::vector<RefusedPlace> PlacesToRefuse(const std::string& folder, const std::string& written,
                                         const std::string& foreign, bool withFolder)
{
    std::vector<RefusedPlace> places;
    const std::string notes = folder + "/notes.txt";
    testsupport::WriteFileBytes(notes, "the user's own notes\n");
    places.push_back({notes, foreign});
    const std::string linked = folder + "/linked";
    std::filesystem::create_symlink(written, linked);
    places.push_back({linked, "a link"});
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        if (entry == testsupport::SpecialEntry::kFolder && !withFolder)
            continue;
        const std::string path = folder + "/special-" + std::to_string(static_cast<int>(entry));
        testsupport::PlaceSpecialEntry(path, entry);
        places.push_back({path, entry == testsupport::SpecialEntry::kFifo     ? "a device, a FIFO or a socket"
                                : entry == testsupport::SpecialEntry::kFolder ? "a folder"
                                                                              : "a link"});
    }
    if (const std::string device = testsupport::DeviceToLinkTo(folder + "/device", "/dev/null", 1, 3);
        device != "/dev/null")
        places.push_back({device, "a device, a FIFO or a socket"});
    return places;
}

/** Runs the command at each place: each answers its refusal and is left as it was, and
    nothing is left beside them. */
void ExpectEachRefusedAndKept(const std::string& folder, const std::vector<RefusedPlace>& places,
                              const std::function<std::string(const std::string&)>& run,
                              const std::function<std::string(const RefusedPlace&)>& refusal)
{
    namespace fs = std::filesystem;
    for (const RefusedPlace& place : places)
    {
        const fs::file_status before = fs::symlink_status(place.mPath);
        const std::string content = fs::is_regular_file(before) ? testsupport::ReadFileBytes(place.mPath) : "";
        EXPECT_EQ(run(place.mPath), refusal(place)) << place.mPath;
        EXPECT_EQ(fs::symlink_status(place.mPath).type(), before.type()) << place.mPath;
        if (fs::is_regular_file(before))
        {
            EXPECT_EQ(testsupport::ReadFileBytes(place.mPath), content) << place.mPath;
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}
} // namespace

TEST_F(RemoteConsole, SavesToAFileOnlyWhereNothingIsOrOverAPresetFile)
{
    namespace fs = std::filesystem;
    const std::string folder = testsupport::FreshScratchFolder("saveto");
    const std::string own = folder + "/extracted.qpreset";
    const auto Refusal = [](const std::string& path, const std::string& what) {
        return "Error: '" + path + "' is " + what + "; saveto writes a new file or replaces a preset file only.";
    };
    // A new file, then the same file again: saving again replaces what the first save wrote.
    EXPECT_EQ(Run("saveto " + own), "");
    const std::string first = testsupport::ReadFileBytes(own);
    EXPECT_EQ(first.rfind("22 serialization::archive", 0), 0u);
    EXPECT_EQ(Run("saveto " + own), "");
    EXPECT_EQ(testsupport::ReadFileBytes(own), first);
    // An empty file holds nothing to lose.
    const std::string empty = folder + "/empty.qpreset";
    testsupport::WriteFileBytes(empty, "");
    EXPECT_EQ(Run("saveto " + empty), "");
    EXPECT_EQ(testsupport::ReadFileBytes(empty), first);

    ExpectEachRefusedAndKept(
        folder, PlacesToRefuse(folder, own, "a file that holds no preset", true),
        [this](const std::string& path) { return Run("saveto " + path); },
        [&Refusal](const RefusedPlace& place) { return Refusal(place.mPath, place.mWhat); });
    EXPECT_EQ(testsupport::ReadFileBytes(own), first);
}

namespace
{
/** A connection to the console, opened as an outside tool opens it (at most 5 s to connect). */
int ConnectToConsole(const std::string& socketPath)
{
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{5, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(connection);
        return -1;
    }
    return connection;
}

/** One request on a connection and its reply text ("<none>" when none came within 5 s). */
std::string AskConsole(int connection, const std::string& line)
{
    const std::string frame = Quilvane::IPC::WithLengthPrefix("source:cli\nreply:1\nmessage:" + line);
    if (::send(connection, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return "<none>";
    std::uint32_t length = 0;
    if (::recv(connection, &length, 4, MSG_WAITALL) != 4)
        return "<none>";
    std::string text(length, '\0');
    if (::recv(connection, text.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length))
        return "<none>";
    const std::size_t body = text.find("\nmessage:");
    return body == std::string::npos ? text : text.substr(body + 9);
}
} // namespace

TEST_F(RemoteConsole, AnswersInAHostHoldingManyDescriptorsAndRefusesConnectionsBeyondItsLimit)
{
    constexpr std::size_t kHeld = 1100;
    constexpr std::size_t kConnections = 1300;
    constexpr int kConcurrent = 40;
    if (!testsupport::AllowDescriptors(kHeld + kConnections + 1024))
        GTEST_SKIP() << "the hard limit of open descriptors is too low";
    // The console opens anew in a host that holds more descriptors than a select set.
    mController.reset();
    const testsupport::HeldDescriptors held(kHeld);
    ASSERT_EQ(held.Count(), kHeld);
    mController = std::make_unique<ConsoleController>("Standalone Quilvane");
    CallOnMessageThread([this] { mController->OpenRemoteConsole(nullptr); });
    ASSERT_NE(mController->GetRemoteController(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(SocketPath()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // 1,300 idle connections: the console keeps as many as it serves and closes the others.
    std::vector<int> connections;
    for (std::size_t i = 0; i < kConnections; ++i)
    {
        connections.push_back(ConnectToConsole(SocketPath()));
        ASSERT_GE(connections.back(), 0) << i;
    }
    const std::size_t served = Quilvane::IPC::SocketServer::kMaxSessions;
    const std::vector<bool> refused =
        testsupport::ClosedByPeer(connections, kConnections - served, std::chrono::milliseconds(20000));
    const auto refusals = static_cast<std::size_t>(std::count(refused.begin(), refused.end(), true));
    EXPECT_EQ(refusals, kConnections - served);
    // The kept connections are answered as the console answers in-process.
    const std::string expected = Run("is_loading_preset");
    std::size_t asked = 0;
    for (std::size_t i = 0; i < kConnections && asked < 5; ++i)
        if (!refused[i])
        {
            EXPECT_EQ(AskConsole(connections[i], "is_loading_preset"), expected) << i;
            ++asked;
        }
    EXPECT_EQ(asked, 5u);
    for (const int connection : connections)
        ::close(connection);

    // 40 tools at once, each with its own connection: every one gets its replies.
    std::vector<std::string> failures(kConcurrent);
    std::vector<std::thread> tools;
    std::atomic<bool> go{false};
    for (int t = 0; t < kConcurrent; ++t)
        tools.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            Quilvane::IPC::SocketClient client("tool" + std::to_string(t), "Orvella.control", nullptr, 10000, true);
            for (const char* line : {"is_loading_preset", "get_preset2"})
            {
                std::string reply = "<none>";
                if (client.SendRequest(line, true).code != Quilvane::IPC::IPCErrorCode::Ok ||
                    client.WaitForReply(reply).code != Quilvane::IPC::IPCErrorCode::Ok ||
                    reply != (std::string(line) == "get_preset2" ? "" : expected))
                {
                    failures[static_cast<std::size_t>(t)] = std::string(line) + " -> '" + reply + "'";
                    return;
                }
            }
        });
    go = true;
    for (std::thread& tool : tools)
        tool.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    mController.reset();
}

TEST_F(RemoteConsole, SwitchesSmoothPresetTransitionsOfThePlugInsManager)
{
    PlugInsManager* manager = mController->GetPlugInsManager();
    ASSERT_NE(manager, nullptr);
    const std::string enabled = "Successfully enabled smooth preset transition";
    const std::string disabled = "Successfully disabled smooth preset transition";
    const std::string invalid = "Error: invalid parameter, please use 'on' or 'off'";
    // Configured engine cache (none, or kind and wait flag), line, reply, the manager's kind and flag after it.
    const std::tuple<std::optional<EngineCacheSettings>, const char*, std::string, std::int32_t, bool> cases[] = {
        {std::nullopt, "smooth_preset_transition on", enabled, EngineCacheSettings::kAutoTransition, false},
        {std::nullopt, "smooth_preset_transition off", disabled, EngineCacheSettings::kNoTransition, false},
        {EngineCacheSettings(EngineCacheSettings::kPlayBoth, true), "smooth_preset_transition on", enabled,
         EngineCacheSettings::kPlayBoth, true},
        {EngineCacheSettings(EngineCacheSettings::kSwitchAtFirstNote, false), "smooth_preset_transition on more",
         enabled, EngineCacheSettings::kSwitchAtFirstNote, false},
        // Configured without smooth transitions: switched on, the manager chooses at each change.
        {EngineCacheSettings(EngineCacheSettings::kNoTransition, true), "smooth_preset_transition on", enabled,
         EngineCacheSettings::kAutoTransition, true},
        {EngineCacheSettings(EngineCacheSettings::kPlayBoth, true), "smooth_preset_transition off", disabled,
         EngineCacheSettings::kNoTransition, false},
    };
    for (const auto& [configured, line, reply, kind, wait] : cases)
    {
        mController->SetEngineCacheSettings(configured);
        manager->SetEngineCacheMode(7);
        manager->SetEngineCacheFlag(!wait);
        EXPECT_EQ(Run(line), reply) << line;
        EXPECT_EQ(manager->GetEngineCacheMode(), kind) << line;
        EXPECT_EQ(manager->GetEngineCacheFlag(), wait) << line;
    }
    // Anything but exactly "on" or "off" changes nothing.
    for (const char* line : {"smooth_preset_transition", "smooth_preset_transition On", "smooth_preset_transition 1",
                             "smooth_preset_transition \"\""})
    {
        manager->SetEngineCacheMode(2);
        manager->SetEngineCacheFlag(true);
        EXPECT_EQ(Run(line), invalid) << line;
        EXPECT_EQ(manager->GetEngineCacheMode(), 2) << line;
        EXPECT_TRUE(manager->GetEngineCacheFlag()) << line;
    }
}

namespace
{
/** The engine cache configured by a node with these attributes. */
EngineCacheSettings ReadEngineCache(const std::string& attributes)
{
    std::string text = "<engine_cache " + attributes + "/>";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    return EngineCacheSettings::FromXml(*document.first_node());
}
} // namespace

TEST(EngineCacheConfiguration, ReadsThePresetTransitionOfItsNode)
{
    // Attributes of the node, the kind and wait flag read.
    const std::tuple<const char*, std::int32_t, bool> cases[] = {
        {"", EngineCacheSettings::kNoTransition, false},
        {"smooth_transition=\"on\" transition_kind=\"switch_at_first_note\"", EngineCacheSettings::kSwitchAtFirstNote,
         false},
        {"smooth_transition=\"on\" transition_kind=\"play_both\" wait_for_async_load=\"1\"",
         EngineCacheSettings::kPlayBoth, true},
        {"smooth_transition=\"true\" transition_kind=\"auto\" wait_for_async_load=\"off\"",
         EngineCacheSettings::kAutoTransition, false},
        {"smooth_transition=\"off\" transition_kind=\"play_both\" wait_for_async_load=\"on\"",
         EngineCacheSettings::kNoTransition, true},
    };
    for (const auto& [attributes, kind, wait] : cases)
    {
        const EngineCacheSettings read = ReadEngineCache(attributes);
        EXPECT_EQ(read.GetTransitionKind(), kind) << attributes;
        EXPECT_EQ(read.WaitsForAsyncLoad(), wait) << attributes;
    }
    // A kind or flag it does not know: the error names it.
    const std::pair<const char*, const char*> failures[] = {
        {"smooth_transition=\"on\" transition_kind=\"fade\"", "EngineCache: unknown preset transition kind: \"fade\""},
        {"smooth_transition=\"maybe\"", "smooth_transition"}};
    for (const auto& [attributes, message] : failures)
    {
        try
        {
            ReadEngineCache(attributes);
            ADD_FAILURE() << attributes;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST_F(RemoteConsole, AnswersAnErrorWhenTheMessageThreadDoesNotTakeUpACommandInTime)
{
    std::vector<std::string> replies;
    {
        controllertest::BusyMessageThread busy;
        replies = ThroughSocket({"help next"});
    }
    EXPECT_EQ(replies, std::vector<std::string>{"Error: Can't execute command: the message thread is busy."});
    // The command was withdrawn, and the console goes on serving.
    EXPECT_EQ(ThroughSocket({"--complete 0 HE"}), std::vector<std::string>{"help"});
}

namespace
{
/** A preset file of this instrument recorded in the preset browser's database. */
void AddToBrowser(Quilvane::JuceQuilvaneLib::PresetBrowserController& browser, const std::string& folder,
                  const std::string& bank, const std::string& name, const std::string& extension = ".qpreset")
{
    controllertest::AddPresetToBrowser(browser, folder, bank, name, extension);
}
} // namespace

TEST_F(RemoteConsole, StepsListsAndLoadsPresetsOfTheBrowserByName)
{
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
        mController->GetPresetManager()->GetBrowserController();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(controllertest::WaitForPresetDatabase(*browser));
    const std::string folder = mRuntime + "/presets";
    CallOnMessageThread([&] {
        AddToBrowser(*browser, folder, "Bank A", "Alpha");
        AddToBrowser(*browser, folder, "Bank A", "Beta");
        AddToBrowser(*browser, folder, "Bank B", "Alpha");
        browser->RunFilterQuery(true, false);
    });
    const auto& rows = browser->GetModel().mRows;
    ASSERT_EQ(rows.size(), 3u);
    const std::string instrument = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(101, true);
    const std::string usage = "preset [bank] [instrument]";
    const std::pair<std::string, std::string> cases[] = {
        // No row is current yet: next takes the first, prev from there wraps to the last.
        {"next", "Loaded preset: " + rows[0].mId.name},
        {"prev", "Loaded preset: " + rows[2].mId.name},
        {"next further", "Loaded preset: " + rows[0].mId.name},
        {"next", "Loaded preset: " + rows[1].mId.name},
        {"list_presets all \"Bank A\"",
         "\"Alpha\" \"Bank A\" \"" + instrument + "\"\n\"Beta\" \"Bank A\" \"" + instrument + "\"\n"},
        {"list_presets all \"Bank B\" Orvella", "\"Alpha\" \"Bank B\" \"" + instrument + "\"\n"},
        {"list_presets all \"\" Nothing", "Could not find instrument Nothing"},
        {"list_presets all Nowhere", ""},
        {"load", "Error: incorrect number of arguments in command 'load'.\nusage: load " + usage},
        {"load1 a b c d", "Error: incorrect number of arguments in command 'load1'.\nusage: load1 " + usage},
        {"load Beta \"Bank C\"", "Error: unknown bank Bank C"},
        {"load Beta \"\" Nothing", "Error: unknown instrument Nothing"},
        {"load Gamma", "Error: preset not found."},
        {"load Beta \"Bank B\"", "Error: preset not found."},
        {"load Alpha", "Error: ambiguous preset. Could be:\n" + folder + "/Bank A/Alpha.qpreset\n" + folder +
                           "/Bank B/Alpha.qpreset"},
        {"load Alpha \"Bank B\" Orvella", ""},
        {"load Beta", ""},
        // Completing an argument: the others narrow the candidates where they name something.
        {"load --complete 1 a", "Alpha"},
        {"load --complete 1 \"\" \"Bank A\"", "Alpha\nBeta"},
        {"load --complete 1 \"\" \"Bank C\"", "Alpha\nBeta"},
        {"load2 --complete 1 \"\" \"\" Nothing", "Alpha\nBeta"},
        {"load --complete 1 G", ""},
        {"load Alpha --complete 2", "Bank A\nBank B"},
        {"load1 Beta --complete 2 bank", "Bank A"},
        {"load Zeta --complete 2", "Bank A\nBank B"},
        {"load Alpha \"Bank B\" --complete 3", "Orvella"},
        {"load Alpha \"Bank B\" --complete 3 x", ""},
        {"load Alpha \"Bank B\" Orvella --complete 4", ""},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    const std::string all = Run("list");
    EXPECT_EQ(Lines(all).size(), 4u) << all;
    EXPECT_NE(all.find("\"Beta\" \"Bank A\" \"" + instrument + "\"\n"), std::string::npos) << all;
    // Through the socket the same commands step the same browser.
    const std::vector<std::string> stepped = ThroughSocket({"prev"});
    ASSERT_EQ(stepped.size(), 1u);
    EXPECT_EQ(stepped[0].rfind("Loaded preset: ", 0), 0u) << stepped[0];

    // Saving under a bank and a name: each must be one safe file name below the presets folder.
    const std::string refused = "Error: " + Quilvane::JuceQuilvaneLib::CheckPathComponent("..", "bank");
    const std::pair<std::string, std::string> saves[] = {
        {"saveas Bank", "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank instrument"},
        {"saveas .. Gamma", refused},
        {"saveas \"Bank C\" ../../escaped",
         "Error: " + Quilvane::JuceQuilvaneLib::CheckPathComponent("../../escaped", "preset")},
        {"saveas \"Bank C\" Gamma", "saved"},
        {"save", ""},
    };
    for (const auto& [line, reply] : saves)
        EXPECT_EQ(Run(line), reply) << line;
    EXPECT_NE(refused, "Error: ");
    std::vector<std::string> written;
    const std::string presetsFolder = mController->GetPresetManager()->GetPresetFolder();
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(presetsFolder).parent_path()))
        if (entry.path().filename().string().find("scaped") != std::string::npos ||
            entry.path().filename().string().find("Gamma") != std::string::npos)
            written.push_back(std::filesystem::relative(entry.path(), presetsFolder).string());
    ASSERT_EQ(written.size(), 1u) << presetsFolder;
    EXPECT_NE(written[0].find("Bank C"), std::string::npos) << written[0];
    EXPECT_EQ(written[0].find(".."), std::string::npos) << written[0];

    // Without a preset browser every one of these commands says so.
    CallOnMessageThread([&] { mController->GetPresetManager()->SetBrowserController(nullptr); });
    for (const char* line : {"next", "prev", "list", "list_presets", "load Alpha", "save", "load --complete 1 A"})
        EXPECT_EQ(ThroughSocket({line}),
                  std::vector<std::string>{"Error: The preset Browser Controller hasn't been created yet"})
            << line;
}

TEST_F(RemoteConsole, ExportsDeletesAndImportsABankOfTheBrowser)
{
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
        mController->GetPresetManager()->GetBrowserController();
    ASSERT_NE(browser, nullptr);
    // The bank's files lie where the instrument keeps its user presets.
    std::string presetsFolder = mController->GetPresetManager()->GetPresetFolder();
    while (presetsFolder.size() > 1 && presetsFolder.back() == '/')
        presetsFolder.pop_back();
    const std::string folder = presetsFolder + "/Orvella/User";
    const std::string archive = mRuntime + "/Shipped Bank.svtx";
    ASSERT_TRUE(controllertest::WaitForPresetDatabase(*browser));
    CallOnMessageThread([&] {
        AddToBrowser(*browser, folder, "Shipped Bank", "Alpha", "");
        AddToBrowser(*browser, folder, "Shipped Bank", "Beta", "");
        browser->RunFilterQuery(true, false);
    });
    const std::string usage = "\nusage:\n";
    const std::pair<std::string, std::string> cases[] = {
        {"import", "Error: incorrect number of arguments in command 'import'." + usage + "import path_to_file :"},
        {"import a.svtx b.svtx",
         "Error: incorrect number of arguments in command 'import'." + usage + "import path_to_file :"},
        {"import /tmp/noextension", "Error: string_view::substr"},
        {"import \"\"", "Error: string_view::substr"},
        {"import relative/Bank.svtx", "Error: the path must be absolute: relative/Bank.svtx"},
        {"import /nonexistent/Bank.svtx", "Error: An error occured while importing /nonexistent/Bank.svtx"},
        {"import /nonexistent/Bank.SYX", "Error: The Sysex file could not be converted."},
        {"export \"Shipped Bank\"",
         "Error: incorrect number of arguments in command 'export'." + usage + "export bank_name path_to_file :"},
        {"export \"Shipped Bank\" out.svtx", "Error: the path must be absolute: out.svtx"},
        {"export Nowhere " + mRuntime + "/none.svtx",
         "Error : Something went wrong during the export of bank Nowhere : Cannot export an empty preset list"},
        {"export \"Shipped Bank\" " + mRuntime,
         "Error : Something went wrong during the export of bank Shipped Bank : Cannot export over a folder: " +
             mRuntime},
        {"deletebank", "Error: incorrect number of arguments in command 'deletebank'.\n"},
        {"deletebank a b", "Error: incorrect number of arguments in command 'deletebank'.\n"},
        {"deletebank ../presets", "Error: " + Quilvane::JuceQuilvaneLib::CheckPathComponent("../presets", "bank")},
        {"deletebank Nowhere", "Error: could not delete bank Nowhere"},
        {"export \"Shipped Bank\" \"" + archive + "\"", "Export ok !"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Replied(line), reply) << line;
    EXPECT_FALSE(std::filesystem::exists(mRuntime + "/none.svtx"));
    ASSERT_TRUE(std::filesystem::is_regular_file(archive));
    EXPECT_GT(std::filesystem::file_size(archive), 0u);

    const std::string listed = "list_presets all \"Shipped Bank\"";
    EXPECT_EQ(Lines(Run(listed)).size(), 3u);
    EXPECT_EQ(Run("deletebank \"Shipped Bank\""), "Deleted bank Shipped Bank");
    EXPECT_EQ(Run(listed), "");
    EXPECT_FALSE(std::filesystem::exists(folder + "/Shipped Bank/Alpha"));

    // The bank comes back from its archive, into the user presets below the presets folder.
    EXPECT_EQ(Run("import \"" + archive + "\""), "");
    const std::string back = Run(listed);
    EXPECT_EQ(Lines(back).size(), 3u) << back;
    EXPECT_NE(back.find("\"Alpha\" \"Shipped Bank\""), std::string::npos) << back;
    if (testsupport::ToolToCheckWith("sqlite3"))
    {
        const std::string rows = testsupport::CommandOutput(
            "sqlite3 " + testsupport::ShellQuote(browser->GetDatabasePath()) +
            " \"SELECT p.name, p.file_path FROM Preset_Id p JOIN Packs k ON p.pack = k.key_id WHERE k.name = "
            "'Shipped Bank' ORDER BY p.name\"");
        const std::vector<std::string> lines = Lines(rows);
        ASSERT_GE(lines.size(), 2u) << rows;
        for (std::size_t at = 0; at < 2; ++at)
        {
            EXPECT_EQ(lines[at].rfind(at == 0 ? "Alpha|" : "Beta|", 0), 0u) << rows;
            EXPECT_EQ(lines[at].find("|" + presetsFolder + "/"), lines[at].find('|')) << rows;
            EXPECT_TRUE(std::filesystem::is_regular_file(lines[at].substr(lines[at].find('|') + 1))) << rows;
        }
    }

    // Without a preset browser these commands say so.
    CallOnMessageThread([&] { mController->GetPresetManager()->SetBrowserController(nullptr); });
    for (const std::string& line : {"import \"" + archive + "\"", "export \"Shipped Bank\" \"" + archive + "\"",
                                    std::string("deletebank \"Shipped Bank\"")})
        EXPECT_EQ(Replied(line), "Error: The preset Browser Controller hasn't been created yet") << line;
}

TEST_F(RemoteConsole, ExportsToANewFileOrOverAnArchiveOnly)
{
    namespace fs = std::filesystem;
    Quilvane::JuceQuilvaneLib::PresetBrowserController* browser =
        mController->GetPresetManager()->GetBrowserController();
    ASSERT_NE(browser, nullptr);
    std::string presetsFolder = mController->GetPresetManager()->GetPresetFolder();
    while (presetsFolder.size() > 1 && presetsFolder.back() == '/')
        presetsFolder.pop_back();
    ASSERT_TRUE(controllertest::WaitForPresetDatabase(*browser));
    CallOnMessageThread([&] {
        AddToBrowser(*browser, presetsFolder + "/Orvella/User", "Shipped Bank", "Alpha", "");
        browser->RunFilterQuery(true, false);
    });
    const std::string folder = testsupport::FreshScratchFolder("export-targets");
    const auto Export = [this](const std::string& path) { return Replied("export \"Shipped Bank\" \"" + path + "\""); };
    const auto Refusal = [](const std::string& path, const std::string& what) {
        return "Error: '" + path + "' is " + what + "; export writes a new file or replaces an archive only.";
    };
    // A new file, then the same file again: exporting again replaces the earlier archive.
    const std::string archive = folder + "/bank.svtx";
    ASSERT_EQ(Export(archive), "Export ok !");
    EXPECT_EQ(testsupport::ReadFileBytes(archive).rfind("PK", 0), 0u);
    EXPECT_EQ(Export(archive), "Export ok !");

    // A folder is refused by the export itself (see the test of a bank's export).
    ExpectEachRefusedAndKept(folder, PlacesToRefuse(folder, archive, "a file that holds no archive", false), Export,
                             [&Refusal](const RefusedPlace& place) { return Refusal(place.mPath, place.mWhat); });
    EXPECT_EQ(testsupport::ReadFileBytes(archive).rfind("PK", 0), 0u);
}

TEST_F(RemoteConsole, ListsTheNotesTheEngineReportsAsSounding)
{
    const std::optional<std::uint32_t> first = mController->GetCommonNoteParamBase();
    ASSERT_TRUE(first.has_value());
    const auto engine = [&](std::uint32_t note, float value) {
        CallOnMessageThread([&] {
            mController->HostParams().SetParamDataNow(3, *first + note, Quilvane::WrapperLib::ParamValue(value));
        });
    };
    EXPECT_EQ(Run("noteplayed"), "[]");
    EXPECT_EQ(Run("noteplayed now"), "Error: incorrect number of arguments in command 'note played'\n");
    engine(60, 1.0f);
    engine(64, 0.5f);
    engine(127, 1.0f);
    EXPECT_EQ(Run("noteplayed"), "[60,64,127]");
    engine(64, 0.0f);
    engine(127, -1.0f);
    EXPECT_EQ(ThroughSocket({"noteplayed"}), std::vector<std::string>{"[60]"});
    // A value from elsewhere than the engine is no note the engine plays.
    CallOnMessageThread(
        [&] { mController->HostParams().SetParamDataNow(0, *first + 61, Quilvane::WrapperLib::ParamValue(1.0f)); });
    EXPECT_EQ(Run("noteplayed"), "[60]");
    // A part's parameters rebuilt (its listeners cleared) leave the main slot's notes followed.
    CallOnMessageThread([&] { mController->HostParams().GetListenerRegistry().ClearSlot(1); });
    engine(61, 1.0f);
    EXPECT_EQ(Run("noteplayed"), "[60,61]");
}

TEST_F(RemoteConsole, ShowsTheMacroMappingsAsTrees)
{
    ParamMappingMgr& mappings = mController->GetParamMappingMgr();
    ASSERT_EQ(mappings.Records().GetMacros().size(), std::size_t(kMacros));
    const auto id = [](const char* name) {
        const auto [found, ok] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(ok) << name;
        return static_cast<std::int32_t>(found);
    };
    const auto map = [&](const char* source, const char* destination, std::int32_t row) {
        CallOnMessageThread(
            [&] { mappings.SetMappedParameterModel(static_cast<std::uint32_t>(id(source)), id(destination), row); });
    };
    // Nothing mapped: no tree at all.
    EXPECT_EQ(Run("show_macro"), "");

    // The first macro drives the two others, each of which drives one parameter (the
    // second through its second row: empty rows are no destinations).
    map("__Macro1", "__Macro2", 0);
    map("__Macro1", "__Macro3", 1);
    map("__Macro2", "Cut Depth", 1);
    map("__Macro3", "Mode", 0);
    const std::string deep = "__Macro1 (0.000000n)\n"
                             "  |-> __Macro2 (0.000000n)\n"
                             "  |     |-> Cut Depth (0.500000n)\n"
                             "  |-> __Macro3 (0.000000n)\n"
                             "        |-> Mode (0.000000n)\n";
    const std::string shallow = "__Macro1 (0.000000n)\n  |-> __Macro2 (0.000000n)\n  |-> __Macro3 (0.000000n)\n";
    const std::pair<const char*, std::string> cases[] = {
        {"show_macro __Macro1 2", deep},
        {"show_macro __Macro1 2abc", deep},
        {"show_macro __Macro1", shallow},
        {"show_macro __Macro1 0", "__Macro1 (0.000000n)\n"},
        {"show_macro __Macro1 -3", "__Macro1 (0.000000n)\n"},
        {"show_macro Cutoff", "Cutoff (0.500000n) -> empty\n"},
        {"show_macro __Macro1 x", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
        {"show_macro Nope 99999999999", "Error: bad 'depth' argument in command 'show_macro'. Integer expected."},
        {"show_macro Nope", "Nope [param not found]\n"},
        {"show_macro _Slot0_Cutoff", "_Slot0_Cutoff [param not found]\n"},
        {"show_macro _Slot3_Cutoff 2", ""},
        {"show_macro \"\" 1", shallow + "__Macro2 (0.000000n)\n  |-> Cut Depth (0.500000n)\n"
                                        "__Macro3 (0.000000n)\n  |-> Mode (0.000000n)\n"},
        {"show_macro --complete 1 __macro2", "__Macro2"},
        {"show_macro --complete 1 x", ""},
        {"show_macro --complete 2 __", ""},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << '"' << line << '"';
    std::vector<std::string> offered = Lines(Run("show_macro --complete 1 __"));
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"__Macro1", "__Macro2", "__Macro3"}));
    EXPECT_EQ(ThroughSocket({"show_macro __Macro1 2"}), std::vector<std::string>{deep});

    // A macro that drives one of its own sources ends that branch where it comes back.
    map("__Macro3", "__Macro1", 1);
    EXPECT_EQ(Run("show_macro __Macro1 2147483647"), "__Macro1 (0.000000n)\n"
                                                     "  |-> __Macro2 (0.000000n)\n"
                                                     "  |     |-> Cut Depth (0.500000n) -> empty\n"
                                                     "  |-> __Macro3 (0.000000n)\n"
                                                     "        |-> Mode (0.000000n) -> empty\n"
                                                     "        |-> __Macro1 (0.000000n)\n");
}

TEST_F(RemoteConsole, ShowsTheTreesOfTheMacrosOfBothPartsBelowTheMainSlotsMacro)
{
    // Both parts hold the instrument: their macros, with rows of their own, are part-slot parameters.
    // (A part reads the instrument's file by its name; its descriptors are those read at start-up.)
    const std::string parameterFile = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml";
    ASSERT_FALSE(std::filesystem::exists(parameterFile));
    std::ofstream(parameterFile) << "<rootnode/>\n";
    CallOnMessageThread([&] {
        mController->ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
        mController->ReloadSlotParameters(2, static_cast<std::int32_t>(controllertest::kProduct));
    });
    const auto id = [](const std::string& name, std::uint32_t slot) {
        const auto [found, ok] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(ok) << name;
        return Quilvane::WrapperLib::ParamIdInSlot(found, slot);
    };
    // The main slot's first macro drives the first macro of each part, as its editor maps them; each
    // part's macro drives that part's Mode through its own first row, as a multi preset's load sets it.
    ParamMappingMgr& mappings = mController->GetParamMappingMgr();
    CallOnMessageThread([&] {
        for (std::uint32_t slot = 1; slot <= 2; ++slot)
        {
            mappings.SetMappedParameterModel(id("__Macro1", 0), static_cast<std::int32_t>(id("__Macro1", slot)),
                                             static_cast<std::int32_t>(slot - 1));
            const auto mode = static_cast<std::int32_t>(id("Mode", slot));
            mController->SetParamData(8, id("Macro1_Mapped1", slot), ParamValue(&mode, sizeof(mode)));
        }
    });
    const std::string deep = "__Macro1 (0.000000n)\n"
                             "  |-> _Slot1___Macro1 (0.000000n)\n"
                             "  |     |-> _Slot1_Mode (0.000000n)\n"
                             "  |-> _Slot2___Macro1 (0.000000n)\n"
                             "        |-> _Slot2_Mode (0.000000n)\n";
    const std::string part1 = "_Slot1___Macro1 (0.000000n)\n  |-> _Slot1_Mode (0.000000n)\n";
    const std::string part2 = "_Slot2___Macro1 (0.000000n)\n  |-> _Slot2_Mode (0.000000n)\n";
    const std::pair<const char*, std::string> cases[] = {
        {"show_macro __Macro1 2", deep},
        {"show_macro __Macro1",
         "__Macro1 (0.000000n)\n  |-> _Slot1___Macro1 (0.000000n)\n  |-> _Slot2___Macro1 (0.000000n)\n"},
        {"show_macro _Slot1___Macro1", part1},
        {"show_macro _Slot2___Macro1 5", "_Slot2___Macro1 (0.000000n)\n  |-> _Slot2_Mode (0.000000n) -> empty\n"},
        {"show_macro _Slot1___Macro2", "_Slot1___Macro2 (0.000000n) -> empty\n"},
        // Every source, sorted: the parts' before the main slot's ("_S" sorts before "__").
        {"show_macro", part1 + part2 +
                           "__Macro1 (0.000000n)\n  |-> _Slot1___Macro1 (0.000000n)\n"
                           "  |-> _Slot2___Macro1 (0.000000n)\n"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << '"' << line << '"';
    EXPECT_EQ(ThroughSocket({"show_macro __Macro1 2"}), std::vector<std::string>{deep});
    EXPECT_EQ(Run("show_macro --complete 1 _slot2"), "_Slot2___Macro1");

    // An emptied part takes its macros out of the sources.
    CallOnMessageThread([&] { mController->ReloadSlotParameters(2, 0); });
    EXPECT_EQ(Run("show_macro _Slot1___Macro1"), part1);
    std::vector<std::string> sources = Lines(Run("show_macro --complete 1 _"));
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"_Slot1___Macro1", "__Macro1"}));
    std::filesystem::remove(parameterFile);
}
