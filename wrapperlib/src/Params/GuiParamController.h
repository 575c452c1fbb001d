#pragma once
// The GUI-side listener of one parameter: it hears every change of its parameter
// except those it made itself, and hands them to the widget it serves.

#include "Params/IParamListener.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class IParamManager;

class GuiParamController : public IParamListener
{
public:
    /** The change source of changes coming with a source-6 handling of their own. */
    static constexpr std::int32_t kSource6 = 6;

    /** Follows `paramId` of `manager`; `ownChangeSource` marks its own edits. */
    GuiParamController(IParamManager* manager, std::uint32_t paramId, std::int32_t ownChangeSource);
    /** Leaves its parameter's listeners first, then every other registration. */
    ~GuiParamController() override;

    /** Passes a change of its parameter on, unless it carries its own source:
        source 6 to OnParamChangedFromSource6, any other to OnParamChanged. */
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource) override;

    virtual void OnParamChanged(const ParamValue& value) = 0;
    virtual void OnParamChangedFromSource6(const ParamValue& value);

    std::uint32_t GetParamId() const { return mParamId; }
    std::int32_t GetOwnChangeSource() const { return mOwnChangeSource; }

protected:
    IParamManager* mParamManager;
    std::uint32_t mParamId;
    std::int32_t mOwnChangeSource;
};
} // namespace Quilvane::WrapperLib
