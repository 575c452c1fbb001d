#pragma once
// The cursor overlay: one discrete parameter shown as a line across the
// widget (a vertical line moving across when "horizontal", else a horizontal
// line moving up and down, value 1 at the top), with a translucent overlay
// on the line's far side. Dragging the line, or the optional selector child
// "<name>_CursorSelector" that follows it, picks one of the parameter's
// values. The rest of the widget lets the pointer through.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "widgets/curves/EditGesture.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class Cursor : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public DeclarativeUI::ISmartComponentListener
{
public:
    /** "cursor": its "param" and attributes. CException for margins across
        the drag direction (top or bottom when horizontal, left or right when vertical). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);
    ~Cursor() override;

    /** The preset manager whose edit history takes a drag as one step (may be null). */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void UpdateViewFromModel(int index) override;
    bool hitTest(int x, int y) override;
    /** The widget's pointer events and its selector's (the widget listens to its mouse). */
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetValue() const { return mValue; }
    juce::Rectangle<float> GetCursorRect() const { return mCursorRect; }
    juce::Rectangle<float> GetOverlayRect() const { return mOverlayRect; }
    juce::Component* GetSelector() const { return mSelector; }

private:
    void SizeRects();
    void Place();
    /** The pointer at a point of the widget picks the value there. */
    void PickAt(juce::Point<float> point);
    void EndPointerDrag(const juce::MouseEvent& event);
    bool FromSelector(const juce::MouseEvent& event) const;
    juce::MouseCursor ResizeCursor() const;

    /** A press to its release: one step of the edit history. */
    EditGesture mGesture{*this};
    float mValue = 0.0f;
    bool mHit = false;
    bool mHorizontal = false;
    juce::Rectangle<float> mCursorRect;
    float mThickness = 5.0f;
    juce::Colour mColour{0xFF000000u};
    float mCornerSize = 0.0f;
    SmartComponent* mSelector = nullptr;
    float mTop = 0.0f;
    float mBottom = 0.0f;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    bool mSelectorHoverOnly = false;
    bool mClampToEdges = false;
    juce::Colour mOverlayColour{0x00FFFFFFu};
    juce::Rectangle<float> mOverlayRect;
};
} // namespace Quilvane::JuceQuilvaneLib
