// The console's diagnostic commands: the performance manager's recordings,
// reports and named data points, the log levels, the notes the engine plays
// and the editor's display of repainted areas.

#include "Remote/RemoteController.h"

#include "GUI/DadarViewComp.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerPerformanceManager.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kDefaultRecordingName = "FromQrc";
} // namespace

std::string RemoteController::Perf(const Tokens& tokens)
{
    using namespace JuceQuilvaneLib::Performance;
    ControllerPerformanceManager& manager = mController->GetPerformanceManager();
    if (tokens.size() < 2)
        return "Error: incorrect number of arguements in command 'perf'";
    const std::string& command = tokens[1];
    const std::string argument = tokens.size() > 2 ? tokens[2] : std::string();
    if (command == "start")
    {
        manager.StartRecording(argument.empty() ? kDefaultRecordingName : argument.c_str());
        return "Started recording performance statistics.";
    }
    if (command == "stop")
    {
        manager.StopRecording();
        return "Stopped recording performance statistics.";
    }
    if (command == "dump")
    {
        const std::string file = argument.empty() ? PerformanceManagerImpl::DefaultReportPath() : argument;
        std::uint64_t flags = DumpAudioProcessing | DumpRenderFrames | DumpNamedDataPoints | DumpResetRecording;
        for (std::size_t at = 2; at < tokens.size(); ++at)
        {
            if (tokens[at] == "no_named_dps")
                flags &= ~static_cast<std::uint64_t>(DumpNamedDataPoints);
            else if (tokens[at] == "only_named_dps")
                flags =
                    (flags & ~static_cast<std::uint64_t>(DumpAudioProcessing | DumpRenderFrames)) | DumpNamedDataPoints;
        }
        // A report that could not be written is not reported as written.
        if (!manager.DumpStatistics(file.c_str(), flags))
            return "Error: could not write performance statistics to file '" + file + "'.";
        return "Dumped performance statistics to file '" + file + "'.";
    }
    if (command == "clean_named_dps")
    {
        manager.ClearNamedDataPoints();
        return {};
    }
    if (command == "get_named_dp_value")
    {
        const auto found = manager.FindValue(argument);
        return found ? std::to_string(found->second) : std::string("null");
    }
    return "Error: unknown perf command '" + command + "'";
}

std::string RemoteController::Logs(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return "Error: incorrect number of arguments in command 'logs'\n";
    CLog::GetInstance()->SetCategoryLevel(tokens[1], CLog::LevelFromName(tokens[2]));
    return "[LOG] Category " + tokens[1] + " updated to " + tokens[2] + "\n";
}

std::string RemoteController::NotePlayed(const Tokens& tokens)
{
    if (tokens.size() != 1)
        return "Error: incorrect number of arguments in command 'note played'\n";
    std::string reply = "[";
    for (std::size_t note = 0; note < mPlayedNotes.size(); ++note)
    {
        if (!mPlayedNotes.test(note))
            continue;
        if (reply.size() > 1)
            reply += ",";
        reply += std::to_string(note);
    }
    return reply + "]";
}

std::string RemoteController::DebugRepaint(const Tokens& tokens)
{
    const bool on = tokens.size() > 1 && tokens[1] == "1";
    DadarViewComp* root = mController->GetRootView();
    if (root == nullptr)
        return {};
    // Switching off repaints once, so that the marked areas go.
    if (!on && root->IsRepaintHighlight())
        root->repaint();
    root->SetRepaintHighlight(on);
    return {};
}

std::string RemoteController::CompleteDebugRepaint(const Tokens& tokens, unsigned long index)
{
    if (index != 1)
        return {};
    return CompleteFromList(tokens.size() > 1 ? tokens[1] : std::string(), {"0", "1"}, true);
}
} // namespace Quilvane::WrapperLib
