#pragma once
// The controller as the editor and the hosting layer use it: its parameters,
// their edit gestures and GUI handles, MIDI learn's selection, the slots'
// instruments and the host's facts. A header of declarations only, so the
// editor's parts include it instead of the whole controller.

#include "Params/IParamManager.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

namespace Quilvane::JuceQuilvaneLib
{
class SampleFifo;
}

namespace Steinberg::Vst
{
class EditorView;
class IComponentHandler;
} // namespace Steinberg::Vst

namespace Quilvane
{
class NKSHostNotifier;
}

namespace Quilvane::WrapperLib
{
class BaseParameter;
class ControllerHostParams;
class ControllerMidiControl;
struct ControllerHostFacts;
class GuiParamController;
class IReservedIds;
class ParamMappingMgr;
class ParamValue;
class PresetManager;
class ReservedParamInterfaces;
class SamplesManager;
class UndoSystem;

class IControllerFace
{
public:
    /** The slots the controller holds: the product's own (0) and two parts. */
    static constexpr std::int32_t kSlotCount = 3;
    /** The product's catalog index: its instrument in slot 0. */
    static constexpr std::int32_t kProductIndex = 101;
    /** The broadcast mode that refreshes the editor's widgets. */
    static constexpr std::int32_t kEditorRefreshMode = 2;

    /** Table C kinds the controller reads. */
    enum TableCKind : std::int32_t
    {
        kTableCMidiController = 7,
        kTableCHardwareFilterMode = 11,
        kTableCHardwareFilterDisplay = 12,
        kTableCGuiVisible = 14,
        kTableCEnableAccessibility = 20,
        kTableCSendSoftConnect = 22
    };

    // ---- Parameters
    /** The parameter of an id in its slot's context, or null for -1 and unknown ids (logged). */
    virtual BaseParameter* FindParameter(std::uint32_t id) = 0;
    /** The float value; -1 for -1 and missing parameters, 0 (logged) for data. */
    virtual float GetParamFloat(std::uint32_t id) = 0;
    /** Sets a parameter's value as a change of that kind (source); true when set or posted. */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;
    /** Opens and closes an edit gesture of a change source on a parameter. */
    virtual void BeginEdit(std::int32_t source, std::int32_t id) = 0;
    virtual void EndEdit(std::int32_t source, std::int32_t id) = 0;
    /** True while a preset or state is being applied. */
    virtual bool IsLoading() const = 0;
    /** The host parameters and the changes the host makes to them; the straight road of a value
        to its engine, the GUI controllers' registrations and the on-screen keyboard's notes. */
    virtual ControllerHostParams& HostParams() = 0;
    /** The ids of the slots' reserved parameters, by table and kind. */
    virtual const IReservedIds& ReservedIds() const = 0;
    /** The parameters behind those ids, and the internal values set from here. */
    virtual ReservedParamInterfaces& ReservedParams() = 0;
    /** The undo history of the edits; null before initialisation. */
    virtual UndoSystem* GetUndoSystem() = 0;

    // ---- MIDI learn and the macro mappings
    /** MIDI learn, the assignments and the configurations: a widget selects (or unassigns)
        its parameter for learn there. */
    virtual ControllerMidiControl& MidiControl() = 0;
    /** The macro mapping manager (made with the controller). */
    virtual ParamMappingMgr* FindParamMappingMgr() const = 0;

    // ---- Slots, presets and the host
    virtual std::int32_t GetSlotInstrumentId(std::uint32_t slot) const = 0;
    virtual PresetManager* GetPresetManager() const = 0;
    /** What the initialisation learnt of the host (its name, code and kind) and the contents. */
    virtual const ControllerHostFacts& HostFacts() const = 0;
    /** The editor view the controller created and has not yet seen destroyed. */
    virtual Steinberg::Vst::EditorView* GetPlugView() const = 0;
    /** The host's handler of edits and restarts; null before the host set it. */
    virtual Steinberg::Vst::IComponentHandler* GetComponentHandler() const = 0;
    /** The messages to and from an NKS host. */
    virtual NKSHostNotifier& GetNKSHostNotifier() = 0;
    /** The ring this controller bound to a stream parameter of one of its
        slots (message thread); null for any other id. */
    virtual JuceQuilvaneLib::SampleFifo* FindBoundStream(std::uint32_t /*streamParamId*/) const { return nullptr; }
};
} // namespace Quilvane::WrapperLib
