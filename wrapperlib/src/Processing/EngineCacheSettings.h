#pragma once
// The engine cache's configuration of preset transitions: how the plug-ins
// manager hands over from the outgoing processors to those of a new preset,
// and whether it waits for their asynchronous loading.

#include <cstdint>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::WrapperLib
{
class EngineCacheSettings
{
public:
    /** The transition kinds, as the plug-ins manager reads them. */
    static constexpr std::int32_t kNoTransition = 0;
    static constexpr std::int32_t kSwitchAtFirstNote = 1;
    static constexpr std::int32_t kPlayBoth = 2;
    static constexpr std::int32_t kAutoTransition = 3;

    EngineCacheSettings(std::int32_t transitionKind, bool waitForAsyncLoad)
        : mTransitionKind(transitionKind), mWaitForAsyncLoad(waitForAsyncLoad)
    {
    }

    /** Reads "smooth_transition" (on/off), "transition_kind" ("switch_at_first_note",
        "play_both", "auto") and "wait_for_async_load" (a flag) of the node; with smooth
        transitions off the kind is none. An unknown kind or flag text throws CException. */
    static EngineCacheSettings FromXml(const rapidxml::xml_node<char>& node);

    std::int32_t GetTransitionKind() const { return mTransitionKind; }
    bool WaitsForAsyncLoad() const { return mWaitForAsyncLoad; }

private:
    std::int32_t mTransitionKind;
    bool mWaitForAsyncLoad;
};
} // namespace Quilvane::WrapperLib
