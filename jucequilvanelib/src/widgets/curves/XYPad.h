#pragma once
// A pad that sets two parameters at once: the user moves a pin (a child
// component named "<pad> Pin") over the pad, its horizontal position the
// first parameter, its vertical position the second, 1 at the top. An
// optional lock parameter keeps the pin shown while the pad is not touched;
// an optional child of the pin, "<pad> Pin Hover", shows while the pointer is
// over the pin. A drag is one step of the edit history.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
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

class XYPad : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kX = 0,
        kY = 1,
        kLock = 2
    };

    XYPad(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    ~XYPad() override;

    /** The widget factory's creator for "xypad": throws CException with
        fewer than two parameters, for a parameter under another role than
        "XYPad X", "XYPad Y" and "XYPad Lock", and for a "force-lock" that is
        no integer. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** The values whose pin centre is at the pad point (x clamped to 0..1, y
        1 at the top, 0 below the bottom). */
    virtual void PositionToValues(int mx, int my, float& x, float& y) const;

    void UpdateViewFromModel(int index) override;
    /** The preset manager whose edit history takes each drag as one step. */
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    juce::Point<int> GetTooltipPosition() const override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    bool HasLock() const { return GetRoleParamId(kLock) != -1; }
    bool IsLockOn() const { return GetRoleValue(kLock) != 0.0f; }
    DeclarativeUI::SmartComponent* GetPin() const { return mPin; }
    DeclarativeUI::SmartComponent* GetPinHoverOverlay() const { return mPinHoverOverlay; }

    bool mJumpToMouse = true;
    bool mForceLock = true;
    float mX = 0.0f;
    float mY = 0.0f;
    bool mDragging = false;
    bool mPinHovered = false;

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void UpdatePinPosition();
    void SetPinHovered(bool hovered);
    bool IsOverPin(juce::Point<int> point) const;
    void WriteFromPoint(juce::Point<int> point);

    DeclarativeUI::SmartComponent* mPin = nullptr;
    DeclarativeUI::SmartComponent* mPinHoverOverlay = nullptr;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
