#pragma once
// The instrument's text console: a local message server that takes one
// command line per message, runs it on the GUI message thread against the
// controller and answers with the command's reply text.

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"

#include "IPC/IPCFacades.h"
#include "Params/IParamListener.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
class StandaloneHostNotifier;
namespace DeclarativeUI
{
class SmartComponent;
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class ControllerPerformanceManager;
class DadarUIBuilder;
class DadarViewComp;
class EngineCacheSettings;
class ControllerSlotEngines;
class IControllerFace;
class IHostParamsHost;
class PlugInsManager;
class ParameterDescriptor;
class PresetManager;

class RemoteController : public JuceQuilvaneLib::DeclarativeUI::Signals
{
public:
    using Tokens = std::vector<std::string>;

    struct Command
    {
        std::string usage;
        std::string description;
        std::string help;
        std::function<std::string(const Tokens&)> handler;
        std::function<std::string(const Tokens&, unsigned long)> completer;
    };

    /** Turns a member function of the console into a registry entry's callable. */
    template <class Owner, class Member>
    struct CommandHandler
    {
        Owner* owner;
        Member member;
        template <class... Arguments>
        std::string operator()(Arguments&&... arguments) const
        {
            return (owner->*member)(std::forward<Arguments>(arguments)...);
        }
    };

    /** The name of the only signal the console offers (the `signal` command fires it). */
    static constexpr const char* kPreActionSignal = "__Internal_PreAction";
    /** The catalog index of the preset-player product, whose presets load only in the main slot. */
    static constexpr std::int32_t kPresetPlayerIndex = 60;

    /** What the console uses of its controller (all null without one); the controller's owner
        hands them over (RemoteConsole.h), so the commands see these faces only. */
    struct Parts
    {
        IControllerFace* mFace = nullptr;
        JuceQuilvaneLib::StandaloneHostNotifier* mNotifier = nullptr;
        /** The slot records and the plug-ins manager. */
        IHostParamsHost* mHost = nullptr;
        ControllerPerformanceManager* mPerformance = nullptr;
        ControllerSlotEngines* mSlotEngines = nullptr;
        const std::optional<EngineCacheSettings>* mEngineCache = nullptr;
        /** The first of the note-state parameters, when the slots share them. */
        std::optional<std::uint32_t> mCommonNoteBase;
        /** The editor's root view, null without an editor. */
        std::function<DadarViewComp*()> mRootView;
    };

    /** Builds the console over those parts and starts serving on the endpoint `serverName`. */
    RemoteController(Parts parts, std::string_view serverName);
    ~RemoteController() override;
    RemoteController(const RemoteController&) = delete;
    RemoteController& operator=(const RemoteController&) = delete;

    /** One command line's reply (handler exceptions pass through). */
    std::string ExecuteCommand(std::string_view line);
    /** The registry entry of a name; throws std::out_of_range for an unknown one. */
    const Command& GetCommand(std::string_view name) const;
    /** The registered names that begin with the prefix, one per line. */
    std::string CompleteCommandName(std::string_view prefix) const;
    /** The candidates that begin with the prefix (ignoring case), one per line;
        with allWhenNone, all of them when none does. */
    static std::string CompleteFromList(std::string_view prefix, const std::vector<std::string>& candidates,
                                        bool allWhenNone);

    /** One quoted line (name, bank, instrument) per preset of the type filter
        (0 factory, 1 user, 2 all), the bank (empty: any) and the catalog index
        (0: every instrument the browser serves), in the browser's order.
        Throws std::runtime_error when there is no preset browser. */
    std::string ListPresets(std::int32_t filter, const std::string& bank, std::int32_t index) const;

    /** The matching parameter names of a slot, one per line (the slot's name set is built on first use). */
    std::string CompleteParamName(int slot, std::string_view partial);

    /** Clicks the component as a press and a release over it (hover look on, then off);
        the reply names it, or is an error when there is none. */
    static void SimulateClick(std::string& reply, JuceQuilvaneLib::DeclarativeUI::SmartComponent* component);

    /** The name a parameter id is shown with: its descriptor's name, slot-prefixed in a part slot. */
    static std::string GetParamDisplayName(ControllerSlotEngines& slots, std::uint32_t id);
    /** Replaces the list with the display names of the macro mapper's sources, in no particular order. */
    void GetMacroSourceNames(std::vector<std::string>& names) const;
    /** Appends the line of one parameter and, while depth is above 0, the trees of its
        mapped destinations below it, each line after `prefix`. */
    void AppendMappingTree(std::string& output, std::uint32_t id, int depth, const std::string& prefix) const;

    /** Records a note the engine started (true) or stopped. */
    void SetNotePlayed(int note, bool on);
    /** Follows the controller's note-state parameters: a value from the engine
        above 0 marks the note as sounding, any other value as silent. */
    class NoteStateListener : public IParamListener
    {
    public:
        explicit NoteStateListener(RemoteController& console) : mConsole(console) {}
        void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;

    private:
        RemoteController& mConsole;
    };

    /** The message server (for its state). */
    const IPC::IPCServer& GetServer() const { return mServer; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    struct CaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    /** A parameter found by name: its full id and descriptor. */
    struct FoundParam
    {
        std::uint32_t id = 0;
        const ParameterDescriptor* descriptor = nullptr;
    };

    void Register(const std::string& name, Command command);
    void RegisterCommands();
    void OnMessage(const std::shared_ptr<IPC::IMessageServer::Session>& session, const std::string& text,
                   bool replyExpected);
    /** Off the message thread, before `next` or `prev`: waits (bounded) until the preset
        browser's result rows stand for the whole database, so that a step right after
        start-up finds the rows to step through. */
    void WaitForPresetResults();
    /** The preset browser; throws std::runtime_error when it does not exist yet. */
    JuceQuilvaneLib::PresetBrowserController& Browser() const;
    /** The preset manager and browser for a command on a file typed on the console: an error
        text when there is no manager or the path cannot be used (no browser: as Browser()). */
    std::string PresetFileServices(const std::string& path, PresetManager*& presets,
                                   JuceQuilvaneLib::PresetBrowserController*& browser) const;
    /** The component of that name in the editor's GUI; null without an editor or such a name. */
    JuceQuilvaneLib::DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    /** The builder of the editor's GUI; null while it has not been built. */
    DadarUIBuilder* UIBuilder() const;
    /** The controller's performance statistics. */
    ControllerPerformanceManager& PerformanceManager() const;
    /** The editor's root view; null without an editor. */
    DadarViewComp* RootView() const;
    /** The plug-ins manager; null before initialisation. */
    PlugInsManager* PlugIns() const;
    /** The engine cache's configured preset transition; null when nothing configured one. */
    const EngineCacheSettings* ConfiguredEngineCache() const;
    /** True while the audio thread swaps a slot's engine. */
    bool IsEngineSwapBusy() const;
    std::string UsageError(const std::string& name, const char* between) const;
    static int SlotOfCommand(const std::string& name);
    bool FindParam(int slot, const std::string& name, FoundParam& found) const;
    std::string SetOneParam(int slot, const std::string& name, const std::string& value);
    std::string GetOneParam(int slot, const std::string& name);

    // ---- commands
    std::string Help(const Tokens& tokens);
    std::string CompleteHelp(const Tokens& tokens, unsigned long index);
    std::string SetParams(const Tokens& tokens);
    std::string CompleteSet(const Tokens& tokens, unsigned long index);
    std::string GetParams(const Tokens& tokens);
    std::string CompleteGet(const Tokens& tokens, unsigned long index);
    std::string ShowMacro(const Tokens& tokens);
    std::string CompleteShowMacro(const Tokens& tokens, unsigned long index);
    std::string Perf(const Tokens& tokens);
    std::string Logs(const Tokens& tokens);
    std::string GetPreset(const Tokens& tokens);
    std::string IsLoadingPreset(const Tokens& tokens);
    std::string SmoothPresetTransition(const Tokens& tokens);
    std::string SaveTo(const Tokens& tokens);
    std::string Import(const Tokens& tokens);
    std::string Export(const Tokens& tokens);
    std::string DeleteBank(const Tokens& tokens);
    std::string NotePlayed(const Tokens& tokens);
    std::string DebugRepaint(const Tokens& tokens);
    std::string Mouse(const Tokens& tokens);
    std::string Click(const Tokens& tokens);
    /** `click playlist n`: the playlists menu selects its n-th playlist. */
    std::string ClickPlaylist(const Tokens& tokens);
    /** `click smartfilled grid i` (an item) and `click smartfilledchild grid i` (an item's first child). */
    std::string ClickFilterGridItem(const Tokens& tokens);
    std::string SendSignal(const Tokens& tokens);
    std::string CompleteDebugRepaint(const Tokens& tokens, unsigned long index);
    std::string Save(const Tokens& tokens);
    std::string SaveAs(const Tokens& tokens);
    std::string StepPreset(const Tokens& tokens);
    std::string List(const Tokens& tokens);
    std::string ListPresetsCommand(const Tokens& tokens);
    std::string Load(const Tokens& tokens);
    std::string CompleteLoad(const Tokens& tokens, unsigned long index);
    std::string ControlChange(const Tokens& tokens);
    std::string CompleteControlChange(const Tokens& tokens, unsigned long index);
    std::string Note(const Tokens& tokens);
    std::string CompleteNote(const Tokens& tokens, unsigned long index);
    std::string RawMidi(const Tokens& tokens);
    /** A number of 0 to `maximum` (at most 127); throws std::out_of_range or the conversion's error. */
    static std::uint8_t ParseBoundedInt(const std::string& token, std::uint8_t maximum);
    /** Hands every whole message of the bytes to the standalone host; an error text for a faulty one. */
    std::string SendMidiBytes(const std::vector<std::uint8_t>& bytes);

    std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>> mPreAction;
    std::map<std::string, Command> mCommands;
    const Parts mParts;
    /** The controller's face, its MIDI control's host and its standalone host's notifier
        (null without a controller): what the commands use of it. */
    IControllerFace* const mFace;
    JuceQuilvaneLib::StandaloneHostNotifier* const mNotifier;
    IPC::IPCServer mServer;
    std::array<std::multiset<std::string, CaseLess>, 3> mParamNames;
    std::unordered_map<std::string, int> mNoteNames;
    std::bitset<128> mPlayedNotes;
    /** The first note-state parameter (note 0) the listener follows. */
    std::uint32_t mFirstNoteParam = 0;
    NoteStateListener mNoteStates{*this};
};
} // namespace Quilvane::WrapperLib
