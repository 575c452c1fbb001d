#pragma once
// The parameter action that keeps the audio-side release-link parameter in step
// with the user-facing switch and the release mode.

#include "VST3/IParamAction.h"

#include <cstdint>
#include <optional>

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class IControllerFace;
class IHostParamsHost;
} // namespace Quilvane::WrapperLib

namespace Quilvane::Vornak
{
class NaturalReleaseLinkConverter : public WrapperLib::IParamAction
{
public:
    /** What the action reads and writes of its controller: the parameters, the slots'
        records and loading state, and whether it is still initialising. */
    struct Controller
    {
        WrapperLib::IControllerFace& mFace;
        WrapperLib::IHostParamsHost& mHost;
        const WrapperLib::ControllerLifecycle& mLifecycle;
    };

    /** Without a controller the action only follows the switch and the mode. */
    NaturalReleaseLinkConverter(std::uint32_t uiLinkId, std::uint32_t audioLinkId, std::uint32_t modeId,
                                std::uint32_t loadingId, const std::optional<Controller>& controller);

    void ParamChanged(std::uint32_t id, const WrapperLib::ParamValue& value, std::int32_t changeSource) override;

    std::uint32_t GetUiLinkId() const { return mUiLinkId; }
    std::uint32_t GetAudioLinkId() const { return mAudioLinkId; }
    std::uint32_t GetModeId() const { return mModeId; }
    std::uint32_t GetLoadingId() const { return mLoadingId; }

private:
    std::uint32_t mUiLinkId;
    std::uint32_t mAudioLinkId;
    std::uint32_t mModeId;
    std::uint32_t mLoadingId;
    std::optional<Controller> mController;
    bool mUiLinkOn = false;
    bool mModeOn = false;
};
} // namespace Quilvane::Vornak
