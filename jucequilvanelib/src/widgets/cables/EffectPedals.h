#pragma once
// A pedalboard: position 0 holds a pedal chosen by a parameter, positions 1
// and up hold effect slots chosen by one parameter each; pre-rendered cable
// images join the instrument's input, the active positions and the amplifier
// or the direct output. The widget makes one cable component per possible
// cable when its children are loaded and shows those the parameters call for.
// StompCable ("stomp-cable") is a plain cable image that records the slots it joins.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
struct PedalCableImages
{
    std::string mIn;
    std::vector<std::string> mOut;
    std::vector<std::string> mDirectOut;
    std::vector<std::string> mLink;
    std::string mNoStomp;
    std::string mNoStompDirect;
};

class EffectPedals : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds, float slotWidth, PedalCableImages images);

    /** "effect-pedals": "param" declarations (route, pedal, then one per
        slot; two at least), "nb-slots" and "slot-width" (required), the cable
        image paths (style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** -1 redraws everything. */
    void UpdateViewFromModel(int index) override;

    const std::vector<int>& GetActivePositions() const { return mActive; }
    /** The generated cables that show, by name, in child order. */
    std::vector<std::string> ShownCables() const;

private:
    int IndexOf(std::size_t entry) const;
    DeclarativeUI::SmartComponent* MakeCable(const std::string& name, const std::string& image, const char* what);
    void Place(DeclarativeUI::SmartComponent* cable, int x, int y, int extraWidth, int extraHeight, bool back);
    std::vector<DeclarativeUI::SmartComponent*> AllCables() const;

    std::vector<juce::Component*> mPedals;
    std::vector<juce::Component*> mEffects;
    float mSlotWidth;
    int mPositionCount;
    std::vector<int> mActive;
    PedalCableImages mImages;
    std::vector<DeclarativeUI::SmartComponent*> mInCables;
    std::vector<DeclarativeUI::SmartComponent*> mOutCables;
    std::vector<DeclarativeUI::SmartComponent*> mDirectOutCables;
    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mLinkCables;
    DeclarativeUI::SmartComponent* mNoStompCable = nullptr;
    DeclarativeUI::SmartComponent* mNoStompDirectCable = nullptr;
    bool mLoaded = false;
};

class StompCable : public DeclarativeUI::SmartComponent
{
public:
    StompCable(const std::string& name, int fromSlot, int toSlot)
        : SmartComponent(name), mFromSlot(fromSlot), mToSlot(toSlot)
    {
    }
    /** "stomp-cable": "from-slot" and "to-slot" (required, on the element). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name);

    std::int32_t mFromSlot;
    std::int32_t mToSlot;
};
} // namespace Quilvane::JuceQuilvaneLib
