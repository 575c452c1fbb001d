// The lines between a grid's rows.

#include "PresetBrowser/gui/RowSeparators.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The line between two rows, in the separator colour. */
class RowSeparator : public DeclarativeUI::SmartComponent
{
public:
    RowSeparator(const std::string& name, juce::Colour colour) : SmartComponent(name), mColour(colour)
    {
        setInterceptsMouseClicks(false, false);
    }
    void paint(juce::Graphics& g) override { g.fillAll(mColour); }

private:
    juce::Colour mColour;
};
} // namespace

void RowSeparators::Create(std::size_t formerCount, std::size_t newCount, std::size_t perRow,
                           const std::string& gridName, juce::Colour colour, int thickness)
{
    for (std::size_t r = formerCount / perRow; r + 1 <= newCount / perRow; ++r)
    {
        if (r < mLines.size())
            continue;
        auto separator = std::make_unique<RowSeparator>(gridName + " filters button " + std::to_string(r), colour);
        separator->setSize(mGrid.getWidth(), thickness);
        mGrid.addChildComponent(*separator);
        mLines.push_back(std::move(separator));
    }
}

void RowSeparators::Place(std::size_t perRow, int inset,
                          const std::function<const juce::Component*(std::size_t)>& shownItem)
{
    for (std::size_t i = 0; i < mLines.size(); ++i)
    {
        DeclarativeUI::SmartComponent& separator = *mLines[i];
        const int t = separator.getHeight();
        const juce::Component* below = shownItem((i + 1) * perRow);
        separator.setVisible(below != nullptr);
        if (below != nullptr)
            separator.setBounds(0, below->getY() - (inset + t), mGrid.getWidth(), t);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
