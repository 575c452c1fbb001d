#include "Remote/RemoteController.h"

#include "Params/ParamListenerRegistry.h"
#include "Params/ParamValue.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/EngineCacheSettings.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/IControllerFace.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/ControllerProcessorHosting.h"
#include "VST3/SlotData.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerProcessing.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/ReservedParameters.h"

#include "CLog.h"
#include "StlJoin.h"
#include "stlutils.h"

#include <juce_events/juce_events.h>

#include <boost/tokenizer.hpp>

#include <cctype>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kLogCategory = "qrc";
constexpr const char* kCompleteMarker = "--complete";

/** Drops leading and trailing blanks (U+0020 only); a line of blanks only stays as it is. */
std::string_view TrimBlanks(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return line;
    const std::size_t last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t at = 0; at < prefix.size(); ++at)
    {
        if (std::tolower(static_cast<unsigned char>(text[at])) != std::tolower(static_cast<unsigned char>(prefix[at])))
            return false;
    }
    return true;
}

/** The same help text for the commands of one family, each with its own name in the examples. */
std::string WithName(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result = text;
    stlutils::ReplaceAll(result, from, to);
    return result;
}
} // namespace

bool RemoteController::CaseLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t at = 0; at < common; ++at)
    {
        const int left = std::tolower(static_cast<unsigned char>(a[at]));
        const int right = std::tolower(static_cast<unsigned char>(b[at]));
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

RemoteController::RemoteController(Parts parts, std::string_view serverName)
    : mParts(std::move(parts)), mFace(mParts.mFace), mNotifier(mParts.mNotifier),
      mServer(std::string(serverName), IPC::IPCKind::Socket)
{
    RegisterCommands();
    if (mFace != nullptr)
    {
        if (const std::optional<std::uint32_t> first = mParts.mCommonNoteBase)
        {
            mFirstNoteParam = *first;
            ParamListenerRegistry& registry = mFace->HostParams().GetListenerRegistry();
            for (std::int32_t note = 0; note < kReservedTableA[kGeneralKeyboardNote1].mCount; ++note)
                registry.AddListener(*first + static_cast<std::uint32_t>(note), &mNoteStates);
        }
    }
    mServer.RunServer([this](std::shared_ptr<IPC::IMessageServer::Session> session, const std::string& text,
                             bool replyExpected) { OnMessage(session, text, replyExpected); });
}

RemoteController::~RemoteController()
{
    mServer.StopServer();
}

void RemoteController::OnMessage(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& text,
                                 bool replyExpected)
{
    if (mFace == nullptr)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        if (replyExpected)
            session->Reply("Error: Can't execute command: message manager not created.");
        return;
    }
    {
        // The command's name: its first word.
        const std::size_t begin = text.find_first_not_of(" \t\r\n");
        const std::string name = begin == std::string::npos
                                     ? std::string()
                                     : text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
        if (name == "next" || name == "prev")
            WaitForPresetResults();
    }
    std::string reply;
    // A message thread that waits on this server does not hold it: the wait is
    // bounded, and a command not taken up in time never runs.
    const bool ran = CallOnMessageThreadWithin(
        [&] {
            CLog::LogParts(kLogCategory, CLog::kInfo, "Received:\n", text);
            try
            {
                reply = ExecuteCommand(text);
            }
            catch (const std::exception& error)
            {
                reply = std::string("Error: ") + error.what();
            }
            catch (...)
            {
                reply = "Error: unknown exception";
            }
            CLog::LogParts(kLogCategory, CLog::kDebug, "Replied:\n", reply);
        },
        "a console command", LateCall::kWithdraw);
    if (!ran)
        reply = "Error: Can't execute command: the message thread is busy.";
    if (replyExpected)
        session->Reply(reply);
}

void RemoteController::WaitForPresetResults()
{
    // The database is opened and filled on threads of its own; the rows follow on the
    // message thread's next ticks, which this wait leaves free.
    constexpr auto kLongest = std::chrono::seconds(30);
    constexpr auto kPoll = std::chrono::milliseconds(50);
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool settled = false;
        const bool asked = CallOnMessageThreadWithin(
            [&] {
                try
                {
                    const JuceQuilvaneLib::PresetBrowserController& browser = Browser();
                    settled = !browser.GetModel().mRows.empty() || browser.Fill().AreResultsSettled();
                }
                catch (const std::exception&)
                {
                    // No browser: the command itself answers so.
                    settled = true;
                }
            },
            "the console's wait for the preset rows", LateCall::kWithdraw);
        // A message thread that does not take the question up in time would not take the
        // command either: the command answers that, without more waiting.
        if (!asked || settled)
            return;
        std::this_thread::sleep_for(kPoll);
    }
}

bool RemoteController::RegisterSignalImpl(const std::string& name)
{
    if (name != kPreActionSignal)
        return false;
    mPreAction = std::make_unique<JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>>();
    RegisterSignal(name, JuceQuilvaneLib::DeclarativeUI::e_void_void, mPreAction.get());
    return true;
}

void RemoteController::SetNotePlayed(int note, bool on)
{
    if (note >= 0 && note < 128)
        mPlayedNotes.set(static_cast<std::size_t>(note), on);
}

void RemoteController::NoteStateListener::ParamChanged(std::uint32_t id, const ParamValue& value,
                                                       std::int32_t changeSource)
{
    constexpr std::int32_t kFromEngine = 3;
    if (changeSource == kFromEngine && value.IsFloat() && id >= mConsole.mFirstNoteParam)
        mConsole.SetNotePlayed(static_cast<int>(id - mConsole.mFirstNoteParam), value.GetFloat() > 0.0f);
}

// ---------------------------------------------------------------- dispatch

std::string RemoteController::ExecuteCommand(std::string_view line)
{
    const std::string trimmed(TrimBlanks(line));
    Tokens tokens;
    try
    {
        const boost::escaped_list_separator<char> separator('\\', ' ', '"');
        const boost::tokenizer<boost::escaped_list_separator<char>> tokenizer(trimmed, separator);
        tokens.assign(tokenizer.begin(), tokenizer.end());
    }
    catch (const boost::escaped_list_error& error)
    {
        return std::string("Error: can't parse command: ") + error.what();
    }
    if (tokens.empty())
        return "Error: empty command";

    bool completion = false;
    unsigned long index = 0;
    const auto marker = std::find(tokens.begin(), tokens.end(), kCompleteMarker);
    if (marker != tokens.end())
    {
        completion = true;
        const auto indexToken = tokens.erase(marker);
        int parsed = -1;
        try
        {
            if (indexToken == tokens.end())
                throw std::invalid_argument("no index");
            parsed = std::stoi(*indexToken);
        }
        catch (const std::logic_error&)
        {
            return "Error: internal autocompletion error.";
        }
        if (parsed < 0 || static_cast<std::size_t>(parsed) > tokens.size())
            return "Error: internal autocompletion error.";
        tokens.erase(indexToken);
        index = static_cast<unsigned long>(parsed);
        if (index == 0)
            return CompleteCommandName(tokens.empty() ? std::string() : tokens.front());
    }
    if (mFace == nullptr)
        return completion ? std::string() : std::string("Error: no access to controller.");

    const std::string name = tokens.empty() ? std::string() : tokens.front();
    const auto entry = mCommands.find(name);
    if (completion)
    {
        if (entry == mCommands.end() || !entry->second.completer)
            return {};
        return entry->second.completer(tokens, index);
    }
    if (entry == mCommands.end())
        return "Error: command '" + name + "' not found. Type 'help' for a list of commands.";
    if (!entry->second.handler)
        return "Error: Command '" + name + "' not implemented.";
    return entry->second.handler(tokens);
}

const RemoteController::Command& RemoteController::GetCommand(std::string_view name) const
{
    const auto entry = mCommands.find(std::string(name));
    if (entry == mCommands.end())
        throw std::out_of_range("Command " + std::string(name) + " not found.");
    return entry->second;
}

std::string RemoteController::CompleteCommandName(std::string_view prefix) const
{
    std::vector<std::string> names;
    names.reserve(mCommands.size());
    for (const auto& [name, command] : mCommands)
        names.push_back(name);
    return CompleteFromList(prefix, names, false);
}

std::string RemoteController::CompleteFromList(std::string_view prefix, const std::vector<std::string>& candidates,
                                               bool allWhenNone)
{
    std::vector<std::string> kept;
    for (const std::string& candidate : candidates)
    {
        if (StartsWithIgnoringCase(candidate, prefix))
            kept.push_back(candidate);
    }
    if (kept.empty() && allWhenNone)
        return stlutils::join(candidates.begin(), candidates.end(), "\n");
    return stlutils::join(kept.begin(), kept.end(), "\n");
}

std::string RemoteController::UsageError(const std::string& name, const char* between) const
{
    return "Error: incorrect number of arguments in command '" + name + "'." + between + GetCommand(name).usage;
}

// ---------------------------------------------------------------- help

std::string RemoteController::Help(const Tokens& tokens)
{
    const std::string argument = tokens.size() > 1 ? tokens[1] : std::string();
    if (argument.empty())
    {
        std::vector<std::string> entries;
        for (const auto& [name, command] : mCommands)
            entries.push_back(command.usage + "\n        " + command.description);
        return "Available commands: (type 'help <command>' for more info)\n    " +
               stlutils::join(entries.begin(), entries.end(), "\n    ");
    }
    const auto entry = mCommands.find(argument);
    if (entry == mCommands.end())
        return "Error: command '" + argument + "' not found. Type 'help' for a list of commands.";
    return entry->second.usage + "\n    " + entry->second.description + "\n" + entry->second.help;
}

std::string RemoteController::CompleteHelp(const Tokens& tokens, unsigned long index)
{
    if (index >= 2)
        return {};
    if (index == 1)
    {
        if (tokens.empty() || tokens[0].empty())
            return {};
        return CompleteCommandName(tokens.size() > 1 ? tokens[1] : std::string());
    }
    return CompleteCommandName(tokens.empty() ? std::string() : tokens[0]);
}

// ---------------------------------------------------------------- registry

void RemoteController::Register(const std::string& name, Command command)
{
    mCommands.emplace(name, std::move(command));
}

void RemoteController::RegisterCommands()
{
    using HandlerMember = std::string (RemoteController::*)(const Tokens&);
    using CompleterMember = std::string (RemoteController::*)(const Tokens&, unsigned long);
    const auto handler = [this](HandlerMember member) {
        return std::function<std::string(const Tokens&)>(CommandHandler<RemoteController, HandlerMember>{this, member});
    };
    const auto completer = [this](CompleterMember member) {
        return std::function<std::string(const Tokens&, unsigned long)>(
            CommandHandler<RemoteController, CompleterMember>{this, member});
    };

    Register("help", {"help [command] :", "this help. Type 'help <command>' for more info on a specific commmand.", "",
                      handler(&RemoteController::Help), completer(&RemoteController::CompleteHelp)});
    Register("cc", {"cc channel number value [number value ...] :", "send one or more MIDI CCs on a channel.",
                    "    channel: 0..15, number: 0..127, value: 0..127\n"
                    "    This command accepts as many pairs number/value as you want.\n"
                    "    Ex: cc 0 64 127 // activate Sustain\n"
                    "    Ex: cc 0 74 64 71 0 // sets cc 74 to 64 and cc 71 to 0.\n"
                    "    Ex: cc 1 74 64 71 0 // same thing on channel 1\n",
                    handler(&RemoteController::ControlChange), completer(&RemoteController::CompleteControlChange)});
    Register("note", {"note on|off channel note velo [note velo ...] :\nnote off channel all :",
                      "Press or release MIDI notes on a channel.",
                      "    channel: 0..15, note: 0..127 or A0..C8, velo: 0..127\n"
                      "    Ex: note on 0 C3 100\n"
                      "    Ex: note on 0 60 100 // same as above\n"
                      "    Ex: note on 0 C3 127 E3 127 G3 127\n"
                      "    Ex: note off 0 C3 0 E3 0 G3 0\n"
                      "    Ex: note off 0 all // All Notes Off\n",
                      handler(&RemoteController::Note), completer(&RemoteController::CompleteNote)});
    Register("midi", {"midi message :",
                      "Send any kind of MIDI message.",
                      "    message : any list of hex digits. spaces are removed.\n"
                      "    See also the 'note' and 'cc' commands for simpler midi messages.\n"
                      "    Ex: midi 90 3c 40 // note on C3 velo 64\n"
                      "    Ex: midi b0007f // CC 0 (mod wheel) to 127\n"
                      "    Ex: midi f0 ... f7 // sysex \n",
                      handler(&RemoteController::RawMidi),
                      {}});

    const std::string setHelp = "    By default, sets the mapped value.\n"
                                "    If the values ends with a 'n', set the normalized value instead.\n"
                                "    This command accepts as many pairs name/value as you want.\n"
                                "    Ex: set Cutoff 1234.5\n"
                                "    Ex: set Cutoff 0.5n\n"
                                "    Ex: set Cutoff 0.5n \"Master Volume\" -6\n";
    const std::string getHelp = "    This command accepts as many parameter names as you want.\n"
                                "    Returns for each parameter on a separated line:\n"
                                "    name: mapped_value (normalized_value)\n"
                                "    Ex: get Cutoff \n"
                                "    > Cutoff: 441.00 (0.4321)\n"
                                "    Ex: get Cutoff \"Master Volume\"\n"
                                "    > Cutoff: 441.00 (0.4321)\n"
                                "    > Master Volume: -6 (0.0000)\n";
    const std::string loadHelp = "    Usually you can give only the preset name,\n"
                                 "    but for presets that have the same name,\n"
                                 "    you will need to specify the instrument and/or bank.\n"
                                 "    Ex: load \"Mystic Pluck\" // instrument and bank are deduced\n"
                                 "    Ex: load \"Mystic Pluck\" \"Factory\" \"Orvella\" // the same name exists in "
                                 "other instruments\n"
                                 "    Ex: load \"Mystic Pluck\" \"\" \"Orvella\" // the bank is deduced\n";
    const std::string presetHelp = "   Ex: get_preset\n   > Classic Road\n   > Factory";
    const char* slotNames[] = {"", "1", "2"};
    const char* slotWords[] = {"the main slot", "Part 1", "Part 2"};
    for (int slot = 0; slot < 3; ++slot)
    {
        const std::string digit = slotNames[slot];
        const std::string where = slotWords[slot];
        Register("set" + digit,
                 {"set" + digit + " param value [param value ...] :", "set a parameter's value in " + where + ".",
                  WithName(setHelp, "Ex: set ", "Ex: set" + digit + " "), handler(&RemoteController::SetParams),
                  completer(&RemoteController::CompleteSet)});
        Register("get" + digit, {"get" + digit + " param [param ...] :", "get a parameter's value in " + where + ".",
                                 WithName(getHelp, "Ex: get ", "Ex: get" + digit + " "),
                                 handler(&RemoteController::GetParams), completer(&RemoteController::CompleteGet)});
        Register("load" + digit, {"load" + digit + " preset [bank] [instrument] :", "load a preset in " + where + ".",
                                  WithName(loadHelp, "Ex: load ", "Ex: load" + digit + " "),
                                  handler(&RemoteController::Load), completer(&RemoteController::CompleteLoad)});
        Register("get_preset" + digit, {"get_preset" + digit + ":",
                                        slot == 0 ? "Returns the name and bank of the current preset"
                                                  : "Returns the name and bank of the current preset part" + digit,
                                        WithName(presetHelp, "get_preset", "get_preset" + digit),
                                        handler(&RemoteController::GetPreset),
                                        {}});
    }
    Register("next",
             {"next :", "load the next preset in the main slot.", "", handler(&RemoteController::StepPreset), {}});
    Register("prev",
             {"prev :", "load the previous preset in the main slot.", "", handler(&RemoteController::StepPreset), {}});
    Register("is_loading_preset", {"is_loading_preset:",
                                   "Returns 'true' if we are currently loading a preset or its samples.",
                                   "",
                                   handler(&RemoteController::IsLoadingPreset),
                                   {}});
    Register("smooth_preset_transition", {"smooth_preset_transition on|off:",
                                          "Enabled or disables smooth preset transitions.",
                                          "",
                                          handler(&RemoteController::SmoothPresetTransition),
                                          {}});
    Register("list", {"list [factory_only]:",
                      "List all presets, with their bank and instrument.",
                      "",
                      handler(&RemoteController::List),
                      {}});
    Register("list_presets", {"list_presets [factory|user|all] [bank] [instrument]",
                              "List all presets, with their bank and instrument, with filtering.",
                              "",
                              handler(&RemoteController::ListPresetsCommand),
                              {}});
    Register("import", {"import path_to_file :",
                        "Import a preset, bank or playlist.",
                        "    path_to_file must be an absolute path to an exported file on the disk.\n"
                        "    Ex: import /root/.config/MyBank.svtx // Import Pwv preset or bank\n"
                        "    Ex: import /root/MyPlaylist.qplst // Import playlist",
                        handler(&RemoteController::Import),
                        {}});
    Register("export", {"export bank_name path_to_file :",
                        "Export a bank to a given location.",
                        "    path_to_file must be an absolute path to an exported file on the disk.\n"
                        "    Ex: export 'Stelvant Factory' /root/.config/MyBank.svtx // Import Pwv preset or bank",
                        handler(&RemoteController::Export),
                        {}});
    Register("save", {"save :", "Save the current preset.", "", handler(&RemoteController::Save), {}});
    Register("saveas",
             {"saveas bank name",
              "Saves the current preset with the specified name in the specified bank.\nThe preset will be saved as "
              "Factory if the Sound Design mode is on, otherwise it\nwill save as a User preset.",
              "    Ex: saveas \"Rivavar Ivurevi\" \"So Warm, Much Age\"",
              handler(&RemoteController::SaveAs),
              {}});
    Register("saveto", {"saveto filepath :",
                        "Save the current preset to the given file.",
                        " /!\\ This does not change ANYTHING about the file, only save the current preset to a file.  "
                        "  Use `saveto` to properly retrieve the current state into a file.   Ex: saveto \"Extracted "
                        "Preset\"",
                        handler(&RemoteController::SaveTo),
                        {}});
    Register("show_macro", {"show_macro [param_name] [depth] :",
                            "Display the mappings of a macro or mirrored param from the ParamMappingMgr.",
                            "    If param_name is not given, shows all the macro parameters.\n"
                            "    depth controls the number of nested levels of mappings displayed.\n"
                            "    Ex: show_macro __Macro1 \n"
                            "     __Macro1 \n"
                            "       |-> _Slot1___Macro1\n"
                            "       |-> _Slot2___Macro1\n"
                            "    Ex: show_macro __Macro1 2\n"
                            "     __Macro1 \n"
                            "       |-> _Slot1___Macro1\n"
                            "       |     |-> _Slot1_Cutoff\n"
                            "       |-> _Slot2___Macro1\n"
                            "             |-> _Slot2_Brightness\n",
                            handler(&RemoteController::ShowMacro), completer(&RemoteController::CompleteShowMacro)});
    Register("perf", {"perf start [recording name]\n\tperf stop\n\tperf dump [filename] [no_named_dps] "
                      "[only_named_dps]\tperf clean_named_dps",
                      "Controls the recording of performance statistics.",
                      "    dump no_named_dps: Do not dump named datapoints\n"
                      "    dump only_named_dps: Dump only the named datapoints\n"
                      "    clean_named_dps: Clean the named datapoints, in case you want to discard previous values.\n"
                      "    Example:\n"
                      "        perf start \"Mucho Bello\"\n"
                      "        #More commands?\n"
                      "        perf stop\n"
                      "        perf dump \"Perf record - Mucho Bello.json\" no_named_dps\n",
                      handler(&RemoteController::Perf),
                      {}});
    Register("debug_repaint",
             {"debug_repaint [0|1] :", "Enable or disable showing repaint zones.", "",
              handler(&RemoteController::DebugRepaint), completer(&RemoteController::CompleteDebugRepaint)});
    Register(
        "deletebank",
        {"deletebank bank :", "Delete a bank in the Preset Browser.", "", handler(&RemoteController::DeleteBank), {}});
    Register("mouse", {"mouse up|down component :\nmouse hover true|false component :",
                       "Simulate a mouse event on a component.",
                       "",
                       handler(&RemoteController::Mouse),
                       {}});
    Register("click", {"click comp_name :\nclick playlist [0-9] :\nclick smartfilled sc_name index :\nclick "
                       "smartfilledchild sc_name index :\nclick textbox textbox_name text :",
                       "Simulate a mouse click on a component.",
                       "",
                       handler(&RemoteController::Click),
                       {}});
    Register("signal", {"signal slot_name comp_name :",
                        "Send a signal to the slot slot_name of component comp_name.",
                        " Only works with for signals without arguments.",
                        handler(&RemoteController::SendSignal),
                        {}});
    Register("logs", {"logs category level :",
                      "Update the current log level for a given category.",
                      "Check log.conf for the list of categories and levels.",
                      handler(&RemoteController::Logs),
                      {}});
    Register("noteplayed", {"noteplayed :",
                            "Returns the index of the last note played by the audio engine",
                            "",
                            handler(&RemoteController::NotePlayed),
                            {}});
}

DadarUIBuilder* RemoteController::UIBuilder() const
{
    return dynamic_cast<DadarUIBuilder*>(mParts.mHost->SlotEngines().Slots()[0].mInstrumentUI.get());
}

ControllerPerformanceManager& RemoteController::PerformanceManager() const
{
    return *mParts.mPerformance;
}

DadarViewComp* RemoteController::RootView() const
{
    return mParts.mRootView();
}

PlugInsManager* RemoteController::PlugIns() const
{
    return mParts.mHost->ProcessorHosting().GetPlugInsManager();
}

const EngineCacheSettings* RemoteController::ConfiguredEngineCache() const
{
    const std::optional<EngineCacheSettings>& configured = *mParts.mEngineCache;
    return configured ? &*configured : nullptr;
}

bool RemoteController::IsEngineSwapBusy() const
{
    return mParts.mSlotEngines->GetProcessing().mSwapBusy.load(std::memory_order_acquire);
}
} // namespace Quilvane::WrapperLib
