#pragma once
// The GUI's handle on one parameter of the plug-in's parameter model, and the
// interface through which widgets obtain one for a parameter id.

#include "PotardMapping.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SampleFifo;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IParameterController
{
public:
    virtual ~IParameterController() = default;

    virtual unsigned GetParamId() const = 0;
    /** Number of discrete values; 0 for a continuous parameter. */
    virtual int GetNbDiscreteValues() const = 0;
    /** The normalised value times the number of values, truncated and clamped
        to 0 .. number - 1 (0 for a continuous parameter). */
    int GetDiscreteIndex() const
    {
        const int count = GetNbDiscreteValues();
        if (count <= 0)
            return 0;
        const int index = static_cast<int>(GetNormalizedValue() * static_cast<float>(count));
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    }
    virtual float GetNormalizedValue() const = 0;
    /** The names of the discrete values (empty when the parameter has none). */
    virtual std::vector<std::string> GetValueNames() const = 0;
    virtual std::string GetName() const = 0;
    /** The current value as the host shows it. */
    virtual std::string GetValueText() const = 0;
    /** The value at a normalised position as the host shows it (without the unit
        GetUnitText gives); empty when the parameter model has no text of its own. */
    virtual std::string GetValueTextAt(float /*normalized*/) const { return {}; }
    /** The parameter's key text (its identifier in the parameter model;
        empty when the model has none). */
    virtual std::string GetKeyText() const { return {}; }
    /** The parameter's description for the description line (empty when
        the model has none). */
    virtual std::string GetDescription() const { return {}; }
    /** The unit shown after the value (empty when the parameter has none). */
    virtual std::string GetUnitText() const { return {}; }
    /** The normalised value a reset returns to. */
    virtual float GetDefaultNormalizedValue() const { return 0.0f; }
    /** Whether a double-click may reset the parameter to its default. */
    virtual bool IsResetAllowed() const { return true; }
    /** Whether the parameter has a default value to return to. */
    virtual bool HasDefaultValue() const { return true; }
    /** True while the parameter model applies a change of its own that
        reaches the widgets (host automation, a preset being applied): a
        widget that follows it must not answer with edits of its own. */
    virtual bool IsChangeInProgress() const { return false; }
    /** The mapping between the normalised value and the displayed value
        (linear over 0..1 when the parameter has none). */
    virtual MappingTools::PotardMapping GetMapping() const { return {}; }

    /** A user edit: begin, perform and end of one host edit. */
    virtual void SetNormalizedValue(float value) = 0;
    /** A value for the sound engine that is not a user edit: no gesture, no
        undo step, no host automation, and not limited to 0..1 (a request
        such as a parameter id). A model without such a road drops it. */
    virtual void SendToEngine(float /*value*/) {}
    /** The parts of a gesture (a drag is one begin, many sets, one end). */
    virtual void BeginEdit() = 0;
    virtual void PerformEdit(float value) = 0;
    virtual void EndEdit() = 0;
    /** Begins an edit that stays open beside the edits of other parameters
        begun the same way: one gesture of a widget that moves several
        parameters at once (a handle's frequency and gain). EndEdit ends it.
        A model with one edit at a time begins a plain edit. */
    virtual void BeginJointEdit() { BeginEdit(); }

    /** The data parameter's face as the actions use it, over the operations below. */
    bool HoldsData() const { return IsData(); }
    /** The bytes of a data parameter; empty for a parameter that holds none. */
    std::vector<std::uint8_t> GetData() const
    {
        const std::string bytes = GetDataAsString();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    /** Replaces the bytes of a data parameter (a user edit; a parameter that holds
        none refuses them); whether the parameter holds data. */
    bool SetData(const std::uint8_t* bytes, std::size_t size)
    {
        SetData(std::string(reinterpret_cast<const char*>(bytes), size), true);
        return IsData();
    }

    /** A press on a widget bound to the parameter, offered before the widget
        handles it (`popupMenuClick`: right button or Ctrl held). True when the
        controller took it, for instance to show a menu of its own: the widget
        then ignores the press and its release. */
    virtual bool HandlePress(bool /*popupMenuClick*/) { return false; }
    /** Whether MIDI learn can assign the parameter to a controller. */
    virtual bool IsMidiAssignable() const { return false; }
    /** Whether the parameter is a source, or can be a destination, of the
        parameter mapping's map assignment, and whether it can take part in a
        parameter transfer (a model without those assignments says no). */
    virtual bool IsMappingSource() const { return false; }
    virtual bool IsMappingDestination() const { return false; }
    virtual bool IsTransferAssignable() const { return false; }

    /** Called on the message thread after the parameter's value changed (from
        the host, automation or another widget); replaces any earlier one. */
    virtual void SetChangeCallback(std::function<void()> callback) = 0;

    /** Whether the parameter holds a block of bytes instead of a number (a
        parameter model without such parameters keeps the defaults). */
    virtual bool IsData() const { return false; }
    /** The size of a data parameter's block in bytes. */
    virtual int GetDataSize() const { return 0; }
    /** A data parameter's block as a byte string. */
    virtual std::string GetDataAsString() const { return {}; }
    /** Whether presets store the parameter (a parameter model that does not
        tell keeps the default). */
    virtual bool IsStored() const { return true; }
    /** Whether the data parameter holds the path of an audio sample. */
    virtual bool IsAudioSamplePath() const { return false; }
    /** Stores a new block; with `notify` the parameter's other listeners hear of it. */
    virtual void SetData(const std::string& /*bytes*/, bool /*notify*/) {}
};

class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    /** A controller of the parameter id (owned by the caller); null when the
        generator knows no such parameter. */
    virtual std::unique_ptr<IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                            void* context) = 0;
    /** Binds an existing controller to another parameter id. */
    virtual void RebindParameterController(IParameterController& controller, unsigned paramId, int flags,
                                           void* context) = 0;
    /** The ring the engine writes the stream of this stream parameter into;
        null for any id that is not one of the plug-in's bound streams. */
    virtual SampleFifo* GetStreamFifo(unsigned /*streamParamId*/) { return nullptr; }
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
