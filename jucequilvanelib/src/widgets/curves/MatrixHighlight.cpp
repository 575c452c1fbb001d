#include "widgets/curves/MatrixHighlight.h"

#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
MatrixHighlight::MatrixHighlight(const std::string& name, int columns, juce::Colour line, juce::Colour highlight)
    : SmartComponent(name), ISmartComponentListener(name), mColumnCount(columns), mLineColour(line),
      mHighlightColour(highlight), mColumnCentres(static_cast<std::size_t>(columns), 0)
{
}

MatrixHighlight::~MatrixHighlight()
{
    for (const ChildEntry& entry : GetChildEntries())
        if (auto* row = dynamic_cast<SmartComponent*>(entry.mComponent))
            row->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
MatrixHighlight::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const auto* columns = element->first_attribute("columns");
    const int count = columns != nullptr ? std::atoi(columns->value()) : 0;
    if (count < 2)
        QUILVANE_THROW("MatrixHighlight " + name + ": columns must be 2 at least, not " + std::to_string(count) + ".");
    const auto colour = [&](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr ? AColour::GetColourFromAttribute(found, shared) : juce::Colour(0x00000000u);
    };
    return std::make_unique<MatrixHighlight>(name, count, colour("color"), colour("hl-color"));
}

void MatrixHighlight::UpdateAfterChildrenLoading()
{
    mRowTops.resize(GetChildEntries().size());
    LayoutChildren();
}

void MatrixHighlight::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const std::vector<ChildEntry>& entries = GetChildEntries();
    if (entries.empty() || entries.front().mComponent == nullptr)
        return;
    const juce::Component& first = *entries.front().mComponent;
    mFirstChildX = first.getX();
    mCellSize = first.getHeight();
    mHalfCell = first.getHeight() / 2;
    mColumnStep = static_cast<float>(first.getWidth() - first.getHeight()) / static_cast<float>(mColumnCount - 1);
    mRowTops.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        mRowTops[i] = entries[i].mComponent != nullptr ? entries[i].mComponent->getY() : 0;
    for (std::size_t i = 0; i < mColumnCentres.size(); ++i)
        mColumnCentres[i] = mHalfCell + mFirstChildX + static_cast<int>(static_cast<float>(i) * mColumnStep);
}

void MatrixHighlight::PaintBackground(juce::Graphics& g)
{
    if (mColumnCentres.empty() || mRowTops.empty())
        return;
    const auto h = static_cast<float>(getHeight());
    const auto w = static_cast<float>(getWidth());
    const auto half = static_cast<float>(mCellSize / 2);
    const float bottom = half + static_cast<float>(mRowTops.back());
    g.setColour(mLineColour);
    for (const int centre : mColumnCentres)
        g.drawLine(static_cast<float>(centre), 0.0f, static_cast<float>(centre), bottom, h * 0.005f);
    for (const int top : mRowTops)
        g.drawLine(0.0f, static_cast<float>(top) + half, w, static_cast<float>(top) + half, h * 0.005f);
    g.setColour(mHovered ? mHighlightColour : juce::Colour(0x00FFFFFFu));
    if (mHighlightColumn >= 0 && mHighlightColumn < static_cast<int>(mColumnCentres.size()))
    {
        const auto x = static_cast<float>(mColumnCentres[static_cast<std::size_t>(mHighlightColumn)]);
        g.drawLine(x, 0.0f, x, bottom, h * 0.01f);
    }
    g.drawLine(0.0f, static_cast<float>(mHighlightRowY) + half, w, static_cast<float>(mHighlightRowY) + half,
               h * 0.01f);
}

void MatrixHighlight::mouseEnter(const juce::MouseEvent& event)
{
    mHovered = true;
    repaint();
    SmartComponent::mouseEnter(event);
}

void MatrixHighlight::mouseExit(const juce::MouseEvent& event)
{
    mHovered = false;
    repaint();
    SmartComponent::mouseExit(event);
}

void MatrixHighlight::OnMouseEnter(DeclarativeUI::SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    mHovered = true;
}

void MatrixHighlight::OnMouseExit(DeclarativeUI::SmartComponent* /*component*/, const juce::MouseEvent& /*event*/)
{
    mHovered = false;
}

void MatrixHighlight::OnMouseMove(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    const int row = component != nullptr ? component->getY() : 0;
    int column = -1;
    const float reach = static_cast<float>(std::lround(mColumnStep)) * 0.5f;
    for (std::size_t i = 0; i < mColumnCentres.size(); ++i)
        if (std::abs(static_cast<float>(event.getPosition().x - mColumnCentres[i])) <= reach)
        {
            column = static_cast<int>(i);
            break;
        }
    if (column != mHighlightColumn || row != mHighlightRowY)
    {
        mHighlightColumn = column;
        mHighlightRowY = row;
        repaint();
    }
    SmartComponent::mouseMove(event.getEventRelativeTo(this));
}
} // namespace Quilvane::JuceQuilvaneLib
