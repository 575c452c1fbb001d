// A paint of the curve editors after the first allocates nothing of their
// own: the curve editor of 1,024 points fills what it keeps, allocating
// nothing where a component drawing one image allocates, and the basic curve
// editor with 64 point handles allocates no more than the same tree of plain
// components (the toolkit's own saved state around each child's paint), each
// handle filling its kept drawing. The allocation counter replaces the allocation functions
// of the whole process, so this file is a program of its own.

#include "CurvesFixture.h"

#include "widgets/curves/BasicCurveEditor.h"
#include "widgets/curves/CurveEditor.h"

#include "AllocationCounting.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace curvepaintallocationtest
{
using namespace framelasttest;
namespace lib = Quilvane::JuceQuilvaneLib;

/** A component that fills itself with one colour. */
class Plain : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.fillRect(getLocalBounds());
    }
};

class CurvePaintAllocationTest : public curvestest::CurvesFixture
{
protected:
    /** The allocations of a paint of the component after a first paint. */
    static int PaintAllocations(juce::Component& component, juce::Graphics& g)
    {
        component.paintEntireComponent(g, false);
        return allocationcounting::CountAllocations([&] { component.paintEntireComponent(g, false); });
    }
};

TEST_F(CurvePaintAllocationTest, APaintAfterTheFirstAllocatesNoMoreThanThePlainComponentsOfItsShape)
{
    // The curve editor over a sine of 1,024 points, with its glow.
    std::vector<float> values(1024);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = 0.8f * std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(k) / 1024.0f);
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    auto seed = mBuilder->CreateParameterController(kFirstData + 1, 0, nullptr);
    seed->SetData(bytes, false);
    lib::CurveEditor curve("Curve", {kFirstData + 1}, {"Curve"},
                           lib::CurveEditor::SCurveEditorAttribute{0xFF40C0FFu, 1.0f, 1.0f}, mBuilder.get());
    curve.setSize(512, 160);
    curve.UpdateAfterChildrenLoading();
    ASSERT_EQ(curve.GetPointCount(), 1024);
    juce::Image image(juce::Image::ARGB, 512, 160, true);
    juce::Graphics g(image);
    EXPECT_EQ(PaintAllocations(curve, g), 0);
    // The curve was drawn: the line at a quarter of the way, at its top.
    EXPECT_TRUE(ColoursNear(image.getPixelAt(128, curve.RowOf(0.8f)), juce::Colour(0xFF40C0FFu), 40));

    // The basic curve editor with 64 point handles along a wave.
    lib::BasicCurveEditor handles("Handles", {});
    handles.GetForeground().SetColour(juce::Colour(0xFF7FB6D9u));
    handles.setSize(512, 160);
    handles.UpdateAfterChildrenLoading();
    for (int k = 1; k < 63; ++k)
        handles.InsertPoint(512.0f * static_cast<float>(k) / 63.0f,
                            160.0f * (0.5f + 0.4f * std::sin(0.3f * static_cast<float>(k))));
    handles.MoveAllPoints();
    handles.RebuildPaths();
    ASSERT_EQ(handles.PointCount(), 64);
    Plain tree;
    tree.setSize(512, 160);
    std::vector<std::unique_ptr<Plain>> children;
    for (juce::Component* child : handles.getChildren())
        if (child->isVisible())
        {
            ASSERT_EQ(child->getNumChildComponents(), 0) << "a handle draws itself";
            children.push_back(std::make_unique<Plain>());
            children.back()->setBounds(child->getBounds());
            tree.addAndMakeVisible(*children.back());
        }
    EXPECT_EQ(children.size(), 64u);
    image.clear(image.getBounds());
    EXPECT_LE(PaintAllocations(handles, g), PaintAllocations(tree, g));
    // The handles were drawn: some pixel of the 33rd is lit.
    const juce::Rectangle<int> handle = handles.getChildComponent(32)->getBounds();
    int lit = 0;
    for (int y = handle.getY(); y < handle.getBottom(); ++y)
        for (int x = handle.getX(); x < handle.getRight(); ++x)
            lit += image.getPixelAt(x, y).getAlpha() > 0x80 ? 1 : 0;
    EXPECT_GT(lit, 0);
}
} // namespace curvepaintallocationtest
