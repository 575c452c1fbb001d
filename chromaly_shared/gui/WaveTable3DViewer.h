#pragma once
// A whole wavetable at once: every frame a lit ribbon, the frames stacked in
// depth (each later one shifted right, up and further back), thin
// translucent surfaces between neighbours, and the frame at the played table
// position drawn on top in the highlight colour (the border colour). The
// wavetable file is named by a data parameter; a vertical drag moves the
// table position, 600 pixels over its range.
//
// Parameters, by position: the path, the position the drag writes, the
// played position, morph.
//
// The geometry is computed on the message thread (once per load or layout;
// the highlight when the position or morph changes) and handed to the render
// thread as a published frame.

#include "chromaly_shared/gui/ValueDrag.h"
#include "chromaly_shared/gui/WavetableFrames.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <juce_opengl/juce_opengl.h>
#include <rapidxml/rapidxml.hpp>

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
class WaveTable3DViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Entry : std::size_t
    {
        kPath,
        kPosition,
        kPlayedPosition,
        kMorph,
        kEntryCount
    };

    /** "wt3dviewer": the four "param" declarations in that order. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    WaveTable3DViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<unsigned>& ids);
    ~WaveTable3DViewer() override;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** A new size lays the view out again. */
    void resized() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** A change of the look publishes the geometry again, in the new colours. */
    void OnDrawableChanged(IDrawable& changed) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    std::uint32_t GetFrameCount() const { return mFrames.GetFrameCount(); }
    std::uint32_t GetPointsPerFrame() const { return mPointsPerFrame; }
    /** The frames that get a ribbon, in drawing order. */
    const std::vector<std::uint32_t>& GetRibbonFrames() const { return mRibbonFrames; }
    float GetFrameStepY() const { return mStepY; }
    /** Vertex (frame, point): x, y, z. */
    juce::Vector3D<float> Vertex(std::uint32_t frame, std::uint32_t point) const;
    juce::Vector3D<float> Normal(std::uint32_t frame, std::uint32_t point) const;
    /** The highlighted frame's centre line: x, y pairs. */
    const std::vector<float>& GetHighlight() const { return mHighlight; }

    struct Geometry
    {
        /** Ribbon and joining strips: x, y, z positions and normals, each strip 2V vertices. */
        std::vector<float> mRibbonPositions;
        std::vector<float> mRibbonNormals;
        std::vector<float> mJoinPositions;
        std::vector<float> mJoinNormals;
        std::vector<float> mHighlightStrip;
        std::uint32_t mStripVertices = 0;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        /** The ribbons' (foreground) and the highlight's (border) colours,
            read on the message thread. */
        juce::Colour mColour;
        juce::Colour mBorder;
        bool mMorph = false;
        bool mValid = false;
        /** Which computation of the surfaces the frame holds. */
        std::uint64_t mVersion = 0;
    };

private:
    void Compute();
    void ComputeHighlight();
    void Publish();
    float Normalised(Entry entry) const;

    WavetableFrames mFrames;
    std::string mRequestedPath;
    ValueDrag mDrag;
    std::uint32_t mPointsPerFrame = 0;
    float mMargin = 0.0f;
    float mUsable = 0.0f;
    float mStepX = 0.0f;
    float mStepY = 0.0f;
    std::vector<float> mVertices;
    std::vector<float> mNormals;
    std::vector<std::uint32_t> mRibbonFrames;
    /** The highlighted frame: x, y and the unit (x, y) of its normal per point. */
    std::vector<float> mHighlight;
    std::vector<float> mHighlightNormals;
    float mFramePosition = 0.0f;
    bool mMorph = false;
    /** The surfaces as last computed (highlight and flags unused). */
    Geometry mSurfaces;
    PublishedFrame<Geometry> mGeometry;
};
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
