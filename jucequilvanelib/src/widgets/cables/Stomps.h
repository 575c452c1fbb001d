#pragma once
// A row of stomp-box slots: one discrete parameter per slot names its effect,
// and each slot shows the panel of that effect among its own group of panels
// (children named "Effect..." ending with the slot's digit). An effect sits in
// one slot only: choosing in one slot the effect another holds swaps the two.
// A preset load is bracketed by two parameters; at its end every empty slot
// takes the first unused effect, and the controls of unused effects return
// to their defaults.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<unsigned>& paramIds, int slotCount, int startLoadingId, int stopLoadingId, int emptyIndex);

    /** "stomps": "param" declarations (the first "nb-effects" are the slots;
        titles "Start Loading Stomps" and "Stop Loading Stomps" name the
        loading parameters), "nb-effects" (required) and "empty-index". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Groups the panels; throws CException for a panel name without a final digit. */
    void UpdateAfterChildrenLoading() override;
    /** Lays the children out, then redraws the slots. */
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;

    bool IsLoading() const { return mLoading; }
    const std::vector<std::vector<juce::Component*>>& GetGroups() const { return mGroups; }

private:
    int ValueIndexOf(unsigned id) const;
    int SlotOf(unsigned id) const;
    void SendValue(unsigned id, float value);
    void FillEmptySlots();
    void ResetPanel(std::size_t panel);
    void Display();

    std::vector<std::vector<juce::Component*>> mGroups;
    int mSlotCount;
    std::vector<unsigned> mSlotIds;
    std::map<unsigned, float> mLastValues;
    std::atomic<bool> mReady{false};
    bool mLoading = false;
    int mStartLoadingId;
    int mStopLoadingId;
    int mEmptyIndex;
};
} // namespace Quilvane::JuceQuilvaneLib
