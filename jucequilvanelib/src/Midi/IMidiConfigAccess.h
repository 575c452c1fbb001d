#pragma once
// What the MIDI page's widgets ask of the plug-in's configuration manager:
// the cells of the current (or fallback) configuration, the edits of one
// cell, the configurations by name and their files, and the notifications
// of changes. The wrapper's controller implements it over its manager, so
// the GUI library does not depend on the wrapper. Message thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** One controller cell as the widgets see it. */
struct MidiCellView
{
    /** -1 when the cell holds no parameter. */
    std::int32_t mParamId = -1;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    bool mRelative = false;
    /** A fallback cell the user may change. */
    bool mEditable = false;
};

class IMidiConfigAccess
{
public:
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kControllersPerChannel = 130;

    /** Told of the changes made through the manager; `fallback` says which configuration. */
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnConfigsChanged() {}
        virtual void OnParamSelectedForAssignment(std::int32_t /*paramId*/, bool /*fallback*/) {}
        /** paramId -1: the cell (controller, channel) lost its parameter. */
        virtual void OnAssignmentChanged(std::int32_t /*paramId*/, std::int32_t /*controller*/,
                                         std::int32_t /*channel*/, bool /*fallback*/, float /*minimum*/,
                                         float /*maximum*/)
        {
        }
        virtual void OnAssignmentRangeChanged(std::int32_t /*controller*/, std::int32_t /*channel*/, bool /*fallback*/,
                                              float /*minimum*/, float /*maximum*/)
        {
        }
        virtual void OnFallbackConfigChanged() {}
    };

    virtual ~IMidiConfigAccess() = default;

    // --- Cells ----------------------------------------------------------------------------
    /** The cell of (controller, channel) in the current or the fallback configuration;
        false (and `out` untouched) when there is none or the pair is out of range. */
    virtual bool LookupCell(std::int32_t controller, std::int32_t channel, bool fallback, MidiCellView& out) const = 0;
    /** Assigns a parameter to (controller, channel), removing its previous pairs;
        controller -1 removes the parameter's assignments. */
    virtual void SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool fallback,
                                   bool tellHost) = 0;
    /** The range of a cell, each end 0..1 (kept in 1/127 steps). */
    virtual void SetAssignmentRange(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                                    float maximum) = 0;
    virtual void SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel, bool fallback) = 0;
    virtual void SelectParamForMidiAssignment(std::int32_t paramId, bool fallback) = 0;
    virtual void SetMidiLearnMode(bool on) = 0;
    /** The names of the parameters the rows show; empty for an unknown id. */
    virtual std::string GetParamName(std::int32_t paramId) const = 0;
    /** The plug-in's parameter ids in its own order (those a menu may offer for learn). */
    virtual std::vector<std::int32_t> GetParamIds() const = 0;

    // --- Configurations -------------------------------------------------------------------
    virtual std::vector<std::string> GetConfigNames(bool factory) const = 0;
    virtual std::size_t GetConfigCount() const = 0;
    virtual bool HasUserConfig(const std::string& name) const = 0;
    /** The factory configuration of the connected controller's layout ("Generic",
        "Pocora 3" or "Talvex"). */
    virtual std::string GetControllerLayoutConfigName() const = 0;
    /** The controller model in use (the fallback configuration's name). */
    virtual std::string GetControllerName() const = 0;
    /** The controller models the plug-in knows, in the order its chooser shows them first. */
    virtual std::vector<std::string> GetKnownControllerNames() const = 0;
    /** Makes the controller's default user configuration current, else its layout's factory
        one, and tells the controls its assignments. */
    virtual void SelectConfigForController(const std::string& controller) = 0;
    /** Tells the controls every assignment of the current configuration. */
    virtual void PublishAssignments() = 0;
    /** The user configuration chosen as the connected controller's default; empty for none. */
    virtual std::string GetDefaultUserConfigName() const = 0;
    /** Chooses it (empty: the layout's factory configuration) and saves the user files. */
    virtual void SetDefaultUserConfigName(const std::string& name) = 0;
    virtual std::string GetCurrentConfigName() const = 0;
    virtual bool IsCurrentConfigFactory() const = 0;
    /** The current configuration has changes not saved yet. */
    virtual bool IsCurrentConfigModified() const = 0;
    virtual void SelectConfig(const std::string& name, bool factory) = 0;
    /** Saves the current user configuration under its name; false when the file failed. */
    virtual bool SaveCurrentConfig() = 0;
    virtual bool SaveCurrentConfigAs(const std::string& name) = 0;
    virtual void DeleteConfig(const std::string& name) = 0;
    /** Adds a file's configurations; `outName` is the added name when there was one. */
    virtual bool ImportConfig(const std::string& path, std::string& outName) = 0;
    /** Writes the current configuration into the file, named after the file's stem. */
    virtual bool ExportCurrentConfig(const std::string& path) = 0;

    virtual void AddConfigListener(IListener* listener) = 0;
    virtual void RemoveConfigListener(IListener* listener) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
