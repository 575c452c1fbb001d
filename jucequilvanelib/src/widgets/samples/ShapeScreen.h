#pragma once
// The base of the small envelope screens: the envelope of one sound event
// (a grain's window, a trance-gate step), chosen by a stepped "env-type"
// parameter through the screen's shape order and shaped by an "env-param"
// amount, drawn in the editor's OpenGL pass as an outline over a fill that
// fades towards its baseline. A vertical drag edits "env-param-cont", 600
// pixels for the whole range, as one step of the edit history.
//
// The message thread stores the amount, the shape and the size (atomics)
// and raises the dirty flag; the render pass rebuilds the points (one per
// pixel column) and both vertex lists only while the flag is up, so that a
// clean frame only draws the stored lists.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class ShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : int
    {
        kEnvType = 0,
        kEnvParam = 1,
        kEnvParamCont = 2
    };
    /** The shape a step beyond the shape order shows: none (the baseline). */
    static constexpr int kNoShape = -1;
    /** A vertical drag of this many pixels moves the amount over its whole range. */
    static constexpr float kPixelsForRange = 600.0f;

    /** Where the baseline sits and how high the full level reaches, in pixels from the bottom edge. */
    struct Placement
    {
        float mMarginBottom = 0.0f;
        float mAmplitude = 0.0f;
    };

    ShapeScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                std::vector<int> shapeOrder);
    ~ShapeScreen() override;

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }

    /** The shape order of "shape-order" (element first, then its predefined
        style; constants substituted, split at ","), else 0 .. shapeCount - 1.
        No entry, or more than shapeCount, throws CException with the text
        `tooMany`, the count and " shape indexes separated by ',' in the
        shape-order attribute". Entries are read as atoi reads them. */
    static std::vector<int> ReadShapeOrder(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared,
                                           int shapeCount, const std::string& tooMany);

    /** A screen of that class from its element: the "param" declarations,
        the shape order (errors as ReadShapeOrder's) and the edit history. */
    template <class Screen>
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Make(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared,
         DeclarativeUI::IUIPresetManager* presets, const std::string& tooMany)
    {
        const DeclarativeUI::ParametersAttributes declared = ReadParameters(element, name, shared);
        auto screen =
            std::make_unique<Screen>(name, declared, ReadShapeOrder(element, shared, Screen::kShapeCount, tooMany));
        screen->SetPresetManager(presets);
        return screen;
    }

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void resized() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics&) override {}
    void RenderOpenGLWithinParentContext() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    /** The shape's level at x (0 .. 1 across the inner width) for the
        amount; `column` counts from the left edge, `shapeWidth` is the
        inner width. 0 for a shape the screen does not have. */
    virtual float Level(int shape, float amount, float x, int column, float shapeWidth) const = 0;
    virtual int GetShapeCount() const = 0;
    /** The baseline and full level of the shape at that height. */
    virtual Placement PlacementFor(int shape, float height) const = 0;
    /** The fill's alpha along the full level (0 along the baseline). */
    virtual float GetFillTopAlpha() const = 0;

    /** Rebuilds the points and vertex lists for a screen of width x height
        at the GUI scale when the shape is dirty or the size changed; what the
        render pass runs first. */
    void RebuildGeometry(int width, int height, float scale);

    /** One point per column 0 .. width, y up from the bottom edge, as last rebuilt. */
    const OpenGLGraphicalUtility::Points& GetPoints() const { return mPoints; }
    const std::vector<float>& GetStrokeVertices() const { return mStrokeVertices; }
    const std::vector<float>& GetFillVertices() const { return mFillVertices; }
    const std::vector<int>& GetShapeOrder() const { return mShapeOrder; }
    int GetShapeIndex() const { return mShapeIndex.load(); }
    float GetShapeAmount() const { return mShapeAmount.load(); }
    bool IsDirty() const { return mDirty.load(); }
    juce::Colour GetColour() const { return juce::Colour(mColour.load()); }

private:
    static DeclarativeUI::ParametersAttributes ReadParameters(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);
    void ResolveColour();
    void Draw(float width, float height, float scale);

    std::vector<int> mShapeOrder;
    std::atomic<float> mShapeAmount{0.0f};
    std::atomic<int> mShapeIndex{0};
    std::atomic<bool> mDirty{false};
    std::atomic<int> mWidth{0};
    std::atomic<int> mHeight{0};
    std::atomic<std::uint32_t> mColour{0u};

    // Render thread: what the last rebuild made.
    OpenGLGraphicalUtility::Points mPoints;
    std::vector<float> mStrokeVertices;
    std::vector<float> mFillVertices;
    Placement mBuiltPlacement;
    int mBuiltWidth = -1;
    int mBuiltHeight = -1;
    float mBuiltScale = 0.0f;

    juce::Point<int> mDragAnchor;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
