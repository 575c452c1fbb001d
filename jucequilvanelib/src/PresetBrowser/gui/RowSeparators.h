#pragma once
// The lines between a grid's rows of fixed columns: children of the grid,
// one per row boundary, each shown above the first item of the row under it.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class RowSeparators
{
public:
    explicit RowSeparators(juce::Component& grid) : mGrid(grid) {}

    /** Makes the lines the rows of `newCount` items (`perRow` a row) need
        beyond those of `formerCount` items, as wide as the grid, `thickness`
        high, hidden until placed. */
    void Create(std::size_t formerCount, std::size_t newCount, std::size_t perRow, const std::string& gridName,
                juce::Colour colour, int thickness);
    /** Shows each line `inset` above the first item of the row under it
        (`shownItem` answers the item at an index, null when it is not
        shown), across the grid; hides the lines without such an item. */
    void Place(std::size_t perRow, int inset, const std::function<const juce::Component*(std::size_t)>& shownItem);
    /** One line per row boundary made so far. */
    const std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>>& Lines() const { return mLines; }

private:
    juce::Component& mGrid;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mLines;
};
} // namespace Quilvane::JuceQuilvaneLib
