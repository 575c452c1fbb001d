#pragma once
// The GUI's handle on one parameter of the plug-in's parameter model, and the
// interface through which widgets obtain one for a parameter id.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    /** A user edit: begin, perform and end of one host edit. */
    virtual void SetNormalizedValue(float value) = 0;
    /** The parts of a gesture (a drag is one begin, many sets, one end). */
    virtual void BeginEdit() = 0;
    virtual void PerformEdit(float value) = 0;
    virtual void EndEdit() = 0;

    /** Whether the parameter's value is a block of bytes (a data parameter). */
    virtual bool HoldsData() const { return false; }
    /** The bytes of a data parameter; empty for a parameter that holds none. */
    virtual std::vector<std::uint8_t> GetData() const { return {}; }
    /** Replaces the bytes of a data parameter (a user edit); false, changing
        nothing, for a parameter that holds none. */
    virtual bool SetData(const std::uint8_t* /*bytes*/, std::size_t /*size*/) { return false; }

    /** Called on the message thread after the parameter's value changed (from
        the host, automation or another widget); replaces any earlier one. */
    virtual void SetChangeCallback(std::function<void()> callback) = 0;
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
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
