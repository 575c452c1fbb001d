#pragma once
// One row of a grid of on/off switches: square cells bound to one parameter
// read as a bit field, one bit per column ("nb-column" columns, those of
// "mask" present); each present cell shows its "img-on" or "img-off"
// picture and a click flips its bit. Its mouse moves go to its parent, a
// matrix highlight.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class MatrixLine : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kMostColumns = 24;

    MatrixLine(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
               int columns, std::uint32_t mask);

    /** The widget factory's creator for "matrixline": throws CException
        without a parameter, for "nb-column" below 2 or above 24 and for a
        picture that is not found. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The column a click at x (own coordinates) hits. */
    int ColumnAt(int x) const;
    bool HasColumn(int column) const { return column >= 0 && column < mColumnCount && ((mColumnMask >> column) & 1u); }
    int GetColumnCount() const { return mColumnCount; }
    float GetColumnStep() const { return mColumnStep; }

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    bool IsHovered() const override { return isMouseOver(false); }
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;

    int mValue = 0;
    bool mMouseToParent = true;
    bool mReactWhenDisabled = false;

private:
    int CurrentValue() const;

    std::uint32_t mColumnMask;
    int mColumnCount;
    float mColumnStep = 0.0f;
    int mCellSize = 0;
    int mHalfCell = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
