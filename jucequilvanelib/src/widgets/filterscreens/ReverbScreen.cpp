#include "widgets/filterscreens/ReverbScreen.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "widgets/controls/Led.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
ReverbScreen::ReverbScreen(const std::string& name, std::uint32_t colour,
                           DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mParamIds(paramIds), mColour(colour)
{
    if (mParamIds.size() < 2)
        QUILVANE_THROW("[ReverbScreen] " + name + ": needs a size and a fill parameter.");
    if (GetParamControllerById(mParamIds[0]) == nullptr || GetParamControllerById(mParamIds[1]) == nullptr)
        QUILVANE_THROW("[ReverbScreen] " + name + ": a parameter has no controller.");
    UpdateViewFromModel(0);
}

ReverbScreen::~ReverbScreen() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
ReverbScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() < 2)
        QUILVANE_THROW("[ReverbScreen] " + name + ": needs a size and a fill parameter.");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const juce::Colour colour =
        AColour::FindColourAttribute("color", element, style, shared).value_or(juce::Colour(0xFF808080u));
    std::vector<unsigned> ids(declared.mParamIds.begin(), declared.mParamIds.end());
    auto screen = std::make_unique<ReverbScreen>(name, colour.getARGB(), shared.mParamGenerator, ids);
    DeclarativeUI::IViewControlled::RegisterWithParamListener(screen.get(), screen.get(), shared.mParamTooltipManager,
                                                              declared);
    return screen;
}

void ReverbScreen::UpdateViewFromModel(int /*paramId*/)
{
    if (const DeclarativeUI::IParameterController* size = GetParamControllerById(mParamIds[0]))
        mSizeValue = size->GetNormalizedValue();
    if (const DeclarativeUI::IParameterController* fill = GetParamControllerById(mParamIds[1]))
        mFillValue = fill->GetNormalizedValue();
    repaint();
}

void ReverbScreen::mouseDown(const juce::MouseEvent& /*event*/)
{
    const auto listeners = GetListeners();
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnClick(this);
}

void ReverbScreen::mouseUp(const juce::MouseEvent& /*event*/)
{
}

ReverbScreen::Box ReverbScreen::BoxOf(int width, int height, float sizeValue)
{
    const float scale = 0.5f * sizeValue + 0.5f;
    const auto g = static_cast<int>(static_cast<float>(width) * scale);
    const auto l = static_cast<int>(static_cast<float>(height) * scale);
    const auto gx = static_cast<int>(static_cast<double>(g) * 0.1);
    const auto ly = static_cast<int>(static_cast<double>(l) * 0.1);
    const int mx = (width - g) / 2;
    const int my = (height - l) / 2;
    const int w1 = g - gx;
    const int h1 = l - ly;
    const auto w2 = static_cast<int>(static_cast<float>(w1) * 0.9f);
    const auto h2 = static_cast<int>(static_cast<float>(h1) * 0.9f);
    const auto x2 = static_cast<int>(static_cast<float>(gx + mx) + static_cast<float>(w1) * (1.0f - 0.9f));
    return {{mx, my + ly, w1, h1}, {x2, my, w2, h2}};
}

juce::Path ReverbScreen::BoxPath(const Box& box)
{
    juce::Path path;
    path.addRectangle(box.mFront);
    path.addRectangle(box.mBack);
    const auto edge = [&path](int x1, int y1, int x2, int y2) {
        path.addLineSegment(juce::Line<float>(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                              static_cast<float>(y2)),
                            0.5f);
    };
    const juce::Rectangle<int>& f = box.mFront;
    const juce::Rectangle<int>& b = box.mBack;
    edge(f.getX(), f.getY(), b.getX(), b.getY());
    edge(f.getRight(), f.getY(), b.getRight(), b.getY());
    edge(f.getX(), f.getBottom(), b.getX(), b.getBottom());
    edge(f.getRight(), f.getBottom(), b.getRight(), b.getBottom());
    return path;
}

juce::uint8 ReverbScreen::FillAlpha(float fillValue)
{
    // The fill is at most half opaque: the byte of half the value, as a light's.
    return Led::InnerAlpha(0.5f * fillValue);
}

void ReverbScreen::PaintBackground(juce::Graphics& g)
{
    const juce::Path path = BoxPath(BoxOf(getWidth(), getHeight(), mSizeValue));
    const juce::Colour colour(mColour);
    g.setColour(colour.withAlpha(FillAlpha(mFillValue)));
    g.fillPath(path);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace Quilvane::JuceQuilvaneLib
