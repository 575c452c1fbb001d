#pragma once
// The benchmarks' panel of 200 drawables: every widget's look (background,
// rounded corners, border, text) as a panel of knobs and buttons has it, in
// plain colours (variant 0), linear gradients (1) or angular gradients (2).

#include "Utils/SShared.h"
#include "graphics/ADrawable.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace benchpanel
{
using namespace Quilvane::JuceQuilvaneLib;

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kCellWidth = 48;
constexpr int kCellHeight = 38;

/** The look of every drawable of the panel, as GUI XML writes it. */
inline std::string Look(int variant)
{
    std::string look = R"(bg-color="FF303040" rounded-corners-size="6" border-thickness="1" border-color="FF8080A0"
        text="Knob" text-color="FFFFFFFF" text-fontsize="11")";
    if (variant == 1)
        look += R"( gradient-color="0,FF404060;1,FF101020")";
    else if (variant == 2)
        look += R"( bg-gradient="true" gradient-color="0,FFFF0000;0.5,FF00FF00;1,FF0000FF" gradient-type="angular"
            gradient-direction="0.5,0.5,1,0.5")";
    if (variant != 0)
        look += R"( bg-gradient="true")";
    return look;
}

class Panel
{
public:
    explicit Panel(int variant) : mXml("<w " + Look(variant) + "/>")
    {
        mXml.push_back('\0');
        rapidxml::xml_document<> document;
        document.parse<0>(mXml.data());
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto& drawable = *mDrawables.emplace_back(std::make_unique<ADrawable>("cell" + std::to_string(i)));
            drawable.SetArea({0, 0, kColumns * kCellWidth, kRows * kCellHeight});
            drawable.InitFromXML(document.first_node(), nullptr, mShared, {}, false);
            drawable.SetBounds({static_cast<float>((i % kColumns) * kCellWidth + 2),
                                static_cast<float>((i / kColumns) * kCellHeight + 2), kCellWidth - 4, kCellHeight - 4});
            drawable.SetText("Knob " + std::to_string(i));
        }
    }

    void Paint(juce::Image& image)
    {
        juce::Graphics g(image);
        Paint(g);
    }
    void Paint(juce::Graphics& g)
    {
        for (auto& drawable : mDrawables)
            drawable->Paint(g);
    }

private:
    std::string mXml;
    DeclarativeUI::SShared mShared;
    std::vector<std::unique_ptr<ADrawable>> mDrawables;
};
} // namespace benchpanel
