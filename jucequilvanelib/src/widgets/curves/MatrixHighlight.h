#pragma once
// The container of matrix rows: grid lines through the cells' centres and,
// while the pointer is over the grid, a thicker cross through the column and
// the row under it ("hl-color"). The rows report their pointer moves to it.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class MatrixHighlight : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    MatrixHighlight(const std::string& name, int columns, juce::Colour line, juce::Colour highlight);
    ~MatrixHighlight() override;
    using SmartComponent::GetName;

    /** The widget factory's creator for "matrixhighlight": throws CException
        for "columns" below 2. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    const std::vector<int>& GetColumnCentres() const { return mColumnCentres; }
    int mHighlightColumn = 0;
    int mHighlightRowY = 0;
    bool mHovered = false;

private:
    int mColumnCount;
    juce::Colour mLineColour;
    juce::Colour mHighlightColour;
    std::vector<int> mColumnCentres;
    std::vector<int> mRowTops;
    int mFirstChildX = 0;
    int mCellSize = 0;
    int mHalfCell = 0;
    float mColumnStep = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
