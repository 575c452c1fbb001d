#pragma once
// The face of the component flasher that widgets use to make their parts
// blink (a colour attribute animated towards a flash colour and back). The
// actions provide the flasher and register the function that makes one, so
// that a widget asks for a flasher without knowing the actions.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

class IComponentFlasher
{
public:
    /** A colour of AddComponent that stands for the flasher's own colour. */
    static constexpr std::uint32_t kOwnColour = 0x00000000u;
    /** Transparent white, the colour not given: the flasher's own colour too. */
    static constexpr std::uint32_t kUnsetColour = 0x00FFFFFFu;
    static bool IsOwnColour(std::uint32_t colour) { return colour == kOwnColour || colour == kUnsetColour; }

    struct Options
    {
        std::uint32_t mColour = 0xFFFFFFFFu;
        float mAlpha = 1.0f;
        int mFadeInTicks = 3;
        int mHoldTicks = 3;
        int mFadeOutTicks = 6;
        int mTicksPerSecond = 30;
        int mRepeats = 0;
        /** On: the colour switches at once (no fades). */
        bool mBlink = false;
    };

    virtual ~IComponentFlasher() = default;
    /** Registers a component and the colour attribute to animate, with its
        flash colour (its alpha scales the flash; an own colour: the flasher's
        colour). Throws CException when the attribute is not a writable colour. */
    virtual void AddComponent(SmartComponent* component, const std::string& attribute, std::uint32_t colour) = 0;
    /** Registers a component whose flashed colour is read and written through
        the two functions (a colour its attribute map does not name). */
    using ColourGetter = std::function<std::uint32_t()>;
    using ColourSetter = std::function<void(std::uint32_t)>;
    virtual void AddColour(SmartComponent* component, ColourGetter get, ColourSetter set, std::uint32_t colour) = 0;
    /** Restarts the flash of a registered component (others are left alone). */
    virtual void Flash(SmartComponent* component) = 0;

    using Maker = std::function<std::unique_ptr<IComponentFlasher>(const std::string& name, const Options& options)>;
    /** The actions' maker of flashers (set when the actions register with the
        action factory). */
    static Maker& GetMaker()
    {
        static Maker maker;
        return maker;
    }
    /** A new flasher; throws CException when no maker is registered. */
    static std::unique_ptr<IComponentFlasher> Make(const std::string& name, const Options& options);
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
