#pragma once
// What the UI builder asks of the plug-in's preset manager and MIDI
// assignment manager. The wrapper's managers implement these faces, so the
// GUI library does not depend on the wrapper.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMidiConfigAccess;
class IUndoSystem;
class IUndoSystemGetter;
class MidiAssignable;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
class UIBuilder;

class IUIPresetManager
{
public:
    virtual ~IUIPresetManager() = default;
    /** The slot's stored string preference of that key; false when none. */
    virtual bool GetSlotPreference(int slot, const std::string& key, std::string& value) = 0;
    /** Stores a slot's string preference, saving the slot's preferences at
        once when asked. */
    virtual void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) = 0;
    /** The instrument-variation list (texts holding decimal integers), or
        null when the product has none. */
    virtual const std::vector<std::string>* GetInstrumentVariations() = 0;
    virtual bool IsSoundDesignerMode() = 0;
    /** The product information record of a catalog index as a JSON object
        text; false when the index is unknown. */
    virtual bool GetProductInfo(std::string& /*jsonObject*/, int /*catalogIndex*/) { return false; }
    /** The controller's edit history; null when the product keeps none. */
    virtual IUndoSystem* GetUndoSystem() { return nullptr; }
    /** The controller's face to its undo system (the undo widgets use it);
        null when there is no controller. */
    virtual IUndoSystemGetter* GetUndoSystemGetter() { return nullptr; }
    /** Marks the start (true) and the end (false) of a load the editor makes
        itself (a local preset): the plug-in raises its preset-loading state
        meanwhile. A manager without a controller does nothing. */
    virtual void SetLoadingPreset(bool /*loading*/) {}
    /** The main editor's current builder; null when no editor is built (and
        for a manager without a controller). */
    virtual UIBuilder* GetUIBuilder();
    /** A new builder of the product for the slot, over the root, owned by
        the caller and bound to the controller's parameters; null for a
        manager without a controller. */
    virtual std::unique_ptr<UIBuilder> CreateUIBuilder(int slot, SmartComponent* root);
};

class IMidiAssignmentLayout
{
public:
    virtual ~IMidiAssignmentLayout() = default;
    /** True when the assignment tables have that many channels and
        controllers per channel. */
    virtual bool CheckMidiAssignmentConfig(int channels, int controllersPerChannel) = 0;

    // MIDI learn on the controls (a manager without it keeps the defaults: no
    // assignment is ever shown and no record hears of the learn mode).
    /** The (controller 0-129, channel 0-15) pairs of the parameter's controller
        assignments in the current configuration, in the configuration's order;
        with `onlyNonExclusive` only those whose cell does not take the parameter
        away from other controllers. */
    virtual std::vector<std::pair<int, int>> ControllersOfParam(int /*paramId*/, bool /*onlyNonExclusive*/)
    {
        return {};
    }
    /** A control's learn record starts (and stops) hearing of the learn mode,
        the selected parameter and assignment changes. */
    virtual void AddLearnRecord(MidiAssignable& /*record*/) {}
    virtual void RemoveLearnRecord(MidiAssignable& /*record*/) {}
    /** The configurations and cells the MIDI page edits; null when the manager offers
        none (the page's widgets then show nothing). */
    virtual IMidiConfigAccess* GetMidiConfigAccess() { return nullptr; }
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
