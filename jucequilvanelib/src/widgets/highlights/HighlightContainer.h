#pragma once
// "highlightcontainer": wraps one control and its caption and shows the
// control's sound-design tip (a highlighted region of its range held in a
// data parameter): it marks the control, paints its own background, colours
// or toggles the caption, and in edit mode offers a button that creates or
// removes the tip.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/Button.h"
#include "widgets/common/DrawnSmartComponent.h"
#include "widgets/highlights/HighlightOverlay.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
class Highlightable;
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class HighlightContainer : public DrawnSmartComponent,
                           public DeclarativeUI::IViewControlledWithParamList,
                           public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : std::size_t
    {
        kShow = 0,
        kEdit = 1,
        kHover = 2,
        kRegion = 3
    };
    enum class Method
    {
        kKnob,
        kBorder,
        kNone
    };
    enum class LabelMethod
    {
        kTextColour,
        kToggle,
        kOpenClose
    };
    /** (start, end) of a tip; (-1, -1) for none. */
    using Region = std::pair<float, float>;

    HighlightContainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParametersAttributes& declared, std::string compName,
                       std::string labelName);
    ~HighlightContainer() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The container's own attributes and its registration with the overlay. */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;

    /** The region of role 3; (-1, -1) when none (or a block of the wrong size). */
    Region GetRegion() const;
    bool IsRegionSet() const;
    bool IsActive() const;
    bool IsShown() const { return IsActive() && IsRegionSet(); }
    bool IsEditActive() const { return IsActive() && GetRoleValue(kEdit) > 0.5f; }
    bool HasHighlight() const { return mHasHighlight; }
    bool IsMouseInside() const { return mMouseInside; }
    Button& GetEditButton() { return *mEditButton; }
    DeclarativeUI::SmartComponent* GetHighlightedComponent() const { return mHighlighted; }
    juce::Colour GetHighlightColour() const { return mHighlightColour; }
    /** The edit button's colour when off: the highlight colour at half alpha. */
    static juce::Colour HalfAlpha(juce::Colour colour);

    void SetMouseInside(bool inside);
    void RemoveHighlight();

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void PlaceEditButton(int x, int y, int w, int h);
    void UpdateBackground();
    void UpdateEditButtonVisibility();
    void ApplyHighlight();
    void SetRegion(Region region);
    void ApplyLabelColour(juce::Colour colour);
    void ListenToChildren(DeclarativeUI::SmartComponent& component);

    std::string mCompName;
    std::string mLabelName;
    juce::Colour mHighlightColour{0xFFFFFF00u};
    std::unique_ptr<Button> mEditButton;
    int mEditX = -1, mEditY = -1, mEditW = -1, mEditH = -1;
    DeclarativeUI::SmartComponent* mHighlighted = nullptr;
    DeclarativeUI::SmartComponent* mLabel = nullptr;
    Highlightable* mHighlightable = nullptr;
    juce::Colour mSavedBorderColour{0x00FFFFFFu};
    juce::Colour mSavedLabelColour{0x00FFFFFFu};
    juce::Colour mHighlightedBgColour{0x90000000u};
    bool mMouseInside = false;
    bool mHasHighlight = false;
    Method mMethod = Method::kKnob;
    LabelMethod mLabelMethod = LabelMethod::kTextColour;
    bool mHoverOnly = false;
    /** Cleared when the overlay goes first. */
    juce::Component::SafePointer<HighlightOverlay> mOverlay;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mHasHighlightSignal;
};

void RegisterHighlightContainer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
