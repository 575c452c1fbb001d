#pragma once
// The component flasher: makes registered components blink by animating one
// colour attribute of each (found by name in its attribute map) towards a
// flash colour and back: a fade-in, a hold and a fade-out, counted in timer
// ticks. The attribute gets its own colour back when a flash ends or the
// flasher goes.

#include "DeclarativeUI/IComponentFlasher.h"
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

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::IComponentFlasher,
                         public DeclarativeUI::Slots,
                         private juce::Timer
{
public:
    using Node = rapidxml::xml_node<>;

    ComponentFlasher(const std::string& name, const Options& options);
    ~ComponentFlasher() override;

    /** Creation function of "component-flasher"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void AddComponent(DeclarativeUI::SmartComponent* component, const std::string& attribute,
                      std::uint32_t colour) override;
    void AddColour(DeclarativeUI::SmartComponent* component, ColourGetter get, ColourSetter set,
                   std::uint32_t colour) override;
    void Flash(DeclarativeUI::SmartComponent* component) override;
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
        ColourGetter mGet;
        ColourSetter mSet;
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

/** Registers "component-flasher" and the maker of the widgets' flashers. */
void RegisterComponentFlasherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
