#pragma once
// What the views of the sound-designer window share with its controller: the
// kinds of status text, the job states, the observer interface and the names
// and help texts of the findings' kinds.

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
/** A CSV field as every reader reads it back: quoted, its quotes doubled, when it holds a
    comma, a quote or a line break. */
std::string CsvField(const std::string& text);

/** The kind of the controller's status text; the status bar shows each in its colour. */
enum class StatusKind : std::int32_t
{
    Error = 0,
    Success = 1,
    Warning = 2,
    Info = 3,
    Help = 4
};

/** The state of the controller's one job. */
enum class JobState : std::int32_t
{
    Idle = 0,
    StopRequested = 1,
    Running = 2,
    Finished = 3
};

/** The views hear of the controller's changes through this, on the message thread. */
class ObserverSoundDesigner
{
public:
    virtual ~ObserverSoundDesigner() = default;
    /** The bank box chose another set of presets. */
    virtual void OnSelectionChanged() = 0;
    /** A job or a fix ended; `tab` is the controller's current tab. */
    virtual void OnTaskFinished(const std::int32_t& tab) = 0;
};

/** The kinds 0 to 16 can be repaired automatically. */
inline bool IsRepairableKind(std::int32_t id)
{
    return id >= 0 && id <= 16;
}

/** The display name of a finding's kind; "Error <id>" for a kind without one. */
std::string ValidationErrorName(std::int32_t id);
/** The help text of a kind, empty for most. */
std::string ValidationErrorHelp(std::int32_t id);
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
