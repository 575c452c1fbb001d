// The console's diagnostic commands: the macro mappings as trees, the
// performance manager's recordings, reports and named data points, the log
// levels, the notes the engine plays and the editor's display of repainted
// areas.

#include "Remote/RemoteController.h"

#include "NumberText.h"
#include "GUI/DadarViewComp.h"
#include "Macros/ParamMappingMgr.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamNames.h"
#include "Params/ParameterDescriptor.h"
#include "VST3/IControllerFace.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/ControllerPerformanceManager.h"

#include "CLog.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <unordered_set>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kDefaultRecordingName = "FromQrc";
constexpr const char* kSlotNamePrefix = "_Slot";
constexpr int kHighestSlot = 2;

/** The tree walk below one line of a mapping tree; `path` holds the ids above it. */
void AppendMappingTreeOf(IControllerFace& controller, ControllerSlotEngines& slots, std::string& output,
                         std::uint32_t id, int depth, const std::string& prefix, std::vector<std::uint32_t>& path)
{
    output += RemoteController::GetParamDisplayName(slots, id) + " (" +
              Quilvane::FormatFixed(controller.GetParamFloat(id)) + "n)";
    // A destination that is one of its own sources ends its branch: the walk would
    // otherwise repeat the loop for as deep as was asked.
    if (depth <= 0 || std::find(path.begin(), path.end(), id) != path.end())
    {
        output += "\n";
        return;
    }
    std::vector<std::uint32_t> destinations;
    std::uint32_t destination = 0;
    const ParamMappingMgr& mappings = *controller.FindParamMappingMgr();
    while (mappings.GetMappedDestinations(id, destination, destinations.size()))
        destinations.push_back(destination);
    if (destinations.empty())
        output += " -> empty";
    output += "\n";
    path.push_back(id);
    for (std::size_t k = 0; k < destinations.size(); ++k)
    {
        output += prefix + "  |-> ";
        AppendMappingTreeOf(controller, slots, output, destinations[k], depth - 1,
                            prefix + (k + 1 < destinations.size() ? "  |   " : "      "), path);
    }
    path.pop_back();
}
} // namespace

std::string RemoteController::GetParamDisplayName(ControllerSlotEngines& slots, std::uint32_t id)
{
    const std::string name = slots.DescriptorOf(id).mName.str();
    if ((id & ~kInternalParamFlag) >= kSlotIdStride)
        return ParamNames::MakeSlotParamName(SlotOfParamId(id), name);
    return name;
}

void RemoteController::GetMacroSourceNames(std::vector<std::string>& names) const
{
    std::unordered_set<std::uint32_t> ids;
    ids.max_load_factor(1.0f);
    mFace->FindParamMappingMgr()->Records().CollectSourceParamIds(ids);
    names.clear();
    names.reserve(ids.size());
    for (const std::uint32_t id : ids)
        names.push_back(GetParamDisplayName(*mParts.mSlotEngines, id));
}

void RemoteController::AppendMappingTree(std::string& output, std::uint32_t id, int depth,
                                         const std::string& prefix) const
{
    std::vector<std::uint32_t> path;
    AppendMappingTreeOf(*mFace, *mParts.mSlotEngines, output, id, depth, prefix, path);
}

std::string RemoteController::ShowMacro(const Tokens& tokens)
{
    const std::string depthText = tokens.size() > 2 ? tokens[2] : std::string();
    int depth = 1;
    if (!depthText.empty())
    {
        try
        {
            depth = std::stoi(depthText);
        }
        catch (const std::exception&)
        {
            return "Error: bad 'depth' argument in command 'show_macro'. Integer expected.";
        }
    }
    std::vector<std::string> names;
    if (tokens.size() > 1 && !tokens[1].empty())
        names.push_back(tokens[1]);
    else
    {
        GetMacroSourceNames(names);
        std::sort(names.begin(), names.end());
    }
    const InstrumentParamDescArray* registry = InstrumentParamDescArray::GetInstance();
    std::string reply;
    for (const std::string& name : names)
    {
        InstrumentParamDescArray::Lookup found{0, false};
        int slot = 0;
        if (name.compare(0, 5, kSlotNamePrefix) == 0)
            slot = std::atoi(name.c_str() + 5);
        if (slot > kHighestSlot)
            continue;
        if (slot > 0)
            found = registry->GetParamIdFromString(
                static_cast<std::uint32_t>(mFace->GetSlotInstrumentId(static_cast<std::uint32_t>(slot))), name);
        else
            found = registry->FindParamIdByName(static_cast<std::uint32_t>(IControllerFace::kProductIndex), name);
        if (!found.second)
        {
            reply += name + " [param not found]\n";
            continue;
        }
        AppendMappingTree(reply, found.first, depth, {});
    }
    return reply;
}

std::string RemoteController::CompleteShowMacro(const Tokens& tokens, unsigned long index)
{
    if (index != 1)
        return {};
    std::vector<std::string> names;
    GetMacroSourceNames(names);
    return CompleteFromList(tokens.size() > 1 ? tokens[1] : std::string(), names, false);
}

std::string RemoteController::Perf(const Tokens& tokens)
{
    using namespace JuceQuilvaneLib::Performance;
    ControllerPerformanceManager& manager = PerformanceManager();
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
        return found ? Quilvane::FormatFixed(found->second) : std::string("null");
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
    DadarViewComp* root = RootView();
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
