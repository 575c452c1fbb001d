#pragma once
// The component flasher: makes registered components blink by animating one
// colour attribute of each (found by name in its attribute map) towards a
// flash colour and back: a fade-in, a hold and a fade-out, counted in timer
// ticks. The attribute gets its own colour back when a flash ends or the
// flasher goes.

#include "actions/ActionSupport.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots, private juce::Timer
{
public:
    using Node = rapidxml::xml_node<>;
    /** The colour of AddComponent that stands for the flasher's own colour. */
    static constexpr std::uint32_t kOwnColour = 0x00000000u;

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

    ComponentFlasher(const std::string& name, const Options& options);
    ~ComponentFlasher() override;

    /** Creation function of "component-flasher"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Registers a component and the colour attribute to animate, with its
        flash colour (its alpha scales the flash; kOwnColour: the flasher's
        colour). Throws CException when the attribute is not a writable colour. */
    void AddComponent(DeclarativeUI::SmartComponent* component, const std::string& attribute, std::uint32_t colour);
    /** Restarts the flash of a registered component (others are left alone). */
    void Flash(DeclarativeUI::SmartComponent* component);
    void FlashAll();
    /** Ends every flash; the attributes get their own colours back. */
    void Stop();
    /** One timer step (the timer calls it). */
    void Tick();
    bool IsFlashing() const;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    struct Target
    {
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        std::string mAttribute;
        std::uint32_t mColour = 0;
        std::uint32_t mRestColour = 0;
        int mTick = -1; // -1: not flashing
    };
    void timerCallback() override { Tick(); }
    void Write(Target& target, std::uint32_t colour);
    void Start(Target& target);
    float MixAt(int tick) const;
    int Length() const;

    Options mOptions;
    std::vector<Target> mTargets;
    ActionSupport::AliveToken<ComponentFlasher> mAlive{this};
};

/** Registers "component-flasher". */
void RegisterComponentFlasherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
