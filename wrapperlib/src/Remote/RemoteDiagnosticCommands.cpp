// The console's diagnostic commands: the performance manager's recordings,
// reports and named data points.

#include "Remote/RemoteController.h"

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
} // namespace Quilvane::WrapperLib
