#pragma once
// "partialselector": a row of partial buttons over a selection list, bound to
// the current-partial parameter (step k = partial k, 0 = none) and per
// partial to an in-selection flag and optional mute- and solo-like values.
// Each item shows one of four statuses (current, in selection, hovered,
// normal) by a colour or an image, reports it through a signal, and blinks
// when asked.

#include "DeclarativeUI/IComponentFlasher.h"
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/lists/SCList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PartialSelector : public SCList, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr std::size_t kBlinkSlots = 12;
    enum Status
    {
        kNormal = 0,
        kInSelection = 1,
        kHovered = 2,
        kCurrent = 3
    };

    PartialSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<unsigned>& paramIds, bool imageMode, bool usesAlphas, unsigned partialCount);
    ~PartialSelector() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    /** Makes partial a + 1 current and writes the selection flags. */
    void Select(int item);
    /** Shows item i's status. */
    void UpdateItem(int item);
    /** Blinks item i (ignored outside the 12 blink slots). */
    void Blink(int item, int durationMs, int periodMs);
    int GetBlinkCountdown(std::size_t item) const { return item < kBlinkSlots ? mBlink[item] : 0; }
    /** The step of the current-partial parameter (0: none). */
    int CurrentStep() const;
    void Tick() { timerCallback(); }
    /** The flasher of "flash-partial" (null without it). */
    DeclarativeUI::IComponentFlasher* GetFlasher() const { return mFlasher.get(); }

private:
    float ValueAt(std::size_t index) const;
    void SetItemImage(int item, const std::string& suffix);
    void timerCallback() override;

    std::array<int, kBlinkSlots> mBlink{};
    unsigned mPartialCount;
    unsigned mMuteBase;
    unsigned mSoloBase;
    DeclarativeUI::SignalOf<void(int, int)> mItemStatus;
    DeclarativeUI::SignalOf<void(int)> mLastActiveSignal;
    bool mFlashPartial = false;
    std::unique_ptr<DeclarativeUI::IComponentFlasher> mFlasher;
    bool mImageMode;
    bool mUsesAlphas;
    bool mAnySolo = false;
    juce::Colour mDefaultColour{0u}, mHoverColour{0u}, mSelectedColour{0u}, mActiveColour{0u};
    std::vector<juce::Colour> mShapeColours;
    std::vector<juce::Colour> mBackgroundColours;
    std::string mImagePath;
    std::string mDefaultSuffix, mSelectedSuffix, mDisabledSuffix, mActiveSuffix;
};

void RegisterPartialSelector(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
