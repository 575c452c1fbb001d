#pragma once
// The part of a curve editor's published frame that every curve editor has:
// the frame's size and scale and the curve in the form the curve shader
// reads (x, y pairs in the widget's pixels, y up, 64 zero pairs behind).

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** What every curve editor's OpenGL pass draws, published by its message
    thread: the size and scale of the frame and the curve in the shader's
    form. A widget's own frame adds its look. */
struct CurveFrame
{
    /** Zero floats kept behind the counted vertices: the shader reads a
        whole window of 64 pairs from any window start. */
    static constexpr std::size_t kVertexPadding = 128;

    /** Takes the component's size and the scale; empties the vertices. */
    void Begin(const juce::Component& component, float scale)
    {
        mWidth = static_cast<float>(component.getWidth());
        mHeight = static_cast<float>(component.getHeight());
        mScale = scale;
        mVertices.clear();
    }
    /** Counts the vertices added since Begin and pads them for the shader. */
    void EndVertices()
    {
        mVertexCount = static_cast<int>(mVertices.size());
        mVertices.insert(mVertices.end(), kVertexPadding / 2, juce::Point<float>());
    }

    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mScale = 1.0f;
    /** The curve (y up from the bottom edge), then 64 pairs at the origin. */
    std::vector<juce::Point<float>> mVertices;
    int mVertexCount = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
