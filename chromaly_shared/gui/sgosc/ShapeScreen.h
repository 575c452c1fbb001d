#pragma once
// The granular oscillator's grain window: one of its eight shapes (triangle,
// trapezoid, raised-cosine edges, Gaussian, windowed sinc, exponential rise
// and fall, attack and decay) for the shape amount, drawn as a stroked curve
// over a fill that fades from the top of the band to its zero level. A
// vertical drag changes the amount, 600 pixels over its range, as one host
// gesture.
//
// The vertices are computed on the message thread when the shape, the
// amount or the layout changes and handed to the render thread as a
// published frame.

#include "chromaly_shared/gui/ValueDrag.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class ShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Slot : std::uint32_t
    {
        kType,
        kAmount,
        kAmountControl,
        kSlotCount
    };

    struct Geometry
    {
        std::vector<float> mStroke;
        std::vector<float> mFill;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mBandTop = 0.0f;
        float mBandHeight = 0.0f;
        juce::Colour mColour;
    };

    /** "shapescreen": "param" declarations titled "env-type", "env-param", "env-param-cont". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    ShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<unsigned>& ids, const std::vector<std::string>& names);
    ~ShapeScreen() override;

    static const std::array<const char*, kSlotCount>& SlotNames();
    /** The window shape `type` at t (0..1) for the amount a (0..1); 0 for an unknown type. */
    static float Shape(int type, float t, float a);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** Its curve is drawn in its background colour. */
    bool DrawsWithBackgroundColour() const override { return true; }
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    int GetShapeType() const { return mShapeType; }
    float GetAmount() const { return mAmount; }
    float GetBandTop() const { return mBandTop; }
    float GetBandHeight() const { return mBandHeight; }
    /** The curve's points, one per pixel column (x, y). */
    const std::vector<juce::Point<float>>& GetPoints() const { return mPoints; }

private:
    const DeclarativeUI::IParameterController* Controller(Slot slot) const;
    void SetBand();
    void Rebuild();

    std::array<int, kSlotCount> mSlots{};
    float mAmount = 0.0f;
    int mShapeType = 0;
    float mBandTop = 0.0f;
    float mBandHeight = 0.0f;
    float mLineWidth = 0.0f;
    float mDrawWidth = 0.0f;
    std::vector<juce::Point<float>> mPoints;
    ValueDrag mDrag;
    PublishedFrame<Geometry> mGeometry;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
