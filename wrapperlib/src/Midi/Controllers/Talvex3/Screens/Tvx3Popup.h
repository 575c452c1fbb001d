#pragma once
// The third-generation controller's short-lived popups: the split point with
// its state and a part's octave or transpose value, drawn once per request.

#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class Tvx3Popup : public Tvx3Screen2L
{
public:
    enum EventType
    {
        kNone = 0,
        kParamValue = 1,
        kSplitPoint = 2,
        kTranspose = 3,
    };
    static constexpr std::uint8_t kArrowNegative = 81;
    static constexpr std::uint8_t kArrowZero = 82;
    static constexpr std::uint8_t kArrowPositive = 83;

    Tvx3Popup(std::string_view name, OutputHWManager& manager);

    bool HandleEvent(const HardwareEvent& event) override;
    void DisplayImpl() override;
    /** The `Tvx3Screen2L` attributes, then "event-type". */
    void SetPopupAttributes(const rapidxml::xml_node<>& element, SysexShared& shared);
    /** "param-value" 1, "split-point" 2, "transpose-event" 3; anything else 0. */
    static int EventTypeOfName(const std::string& name);
    std::uint32_t GetParamValueColour() const { return mParamValueColor; }

private:
    void Request();

    int mEventType = kNone;
    std::uint32_t mParamValueColor = 0;
    std::uint8_t mSplitNote = 0;
    /** The last parameter request, its texts copied. */
    struct ParamDisplay
    {
        bool notMode4 = false;
        std::string name;
        std::string valueText;
        std::int32_t value = 0;
    } mParamDisplay;
    struct PartEdit
    {
        std::int32_t part = 0;
        std::string text;
        bool transpose = false;
        std::int32_t value = 0;
    } mPartEdit;
};
} // namespace Quilvane::WrapperLib
