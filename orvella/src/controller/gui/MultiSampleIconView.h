#pragma once
// The icons of the multi-sample instrument a sample part plays: the SVG files
// found beside the instrument file, drawn side by side in outlined squares and
// tinted with the text colour.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
/** The icon files of an icon base (a path without extension): base.svg
    alone, else base_0.svg, base_1.svg ... up to the first one missing. */
std::vector<std::string> FindIconFiles(const std::string& base);
/** The icon files of an instrument file: those of its stem, else those of
    "icon" in its folder; none when the path does not exist. */
std::vector<std::string> FindInstrumentIcons(const std::string& instrumentPath);

class MultiSampleIconView : public DrawnSmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static std::unique_ptr<MultiSampleIconView> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);

    MultiSampleIconView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        unsigned paramId, float iconMaxSize, float iconMinPadding);
    ~MultiSampleIconView() override;

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;

    std::size_t GetIconCount() const { return mIcons.size(); }
    /** The square of icon i (of the current icons) in the current size. */
    juce::Rectangle<float> GetIconSquare(std::size_t i) const;

private:
    float StrokeThickness() const;

    std::vector<juce::Drawable*> mIcons;
    float mIconMaxSize;
    float mIconMinPadding;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
