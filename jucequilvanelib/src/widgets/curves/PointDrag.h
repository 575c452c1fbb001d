#pragma once
// What the point editors on a few bound parameters share: the attributes of
// their drags (the two mouse precisions, the line colours), the nearest point
// within reach of a press, and a dragged value moved by the pointer's travel
// over the precision and kept in 0..1.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

struct SPointDragAttributes
{
    /** The pointer travel per unit of value moved: -1 follows the pointer. */
    int mMousePrecision = -1;
    /** The same for a right-button or Control drag. */
    int mFineMousePrecision = -5;
    std::uint32_t mLineColour = 0;
    std::uint32_t mHighlightLineColour = 0;
    const rapidxml::xml_node<>* mStyle = nullptr;

    /** Reads "mouse-precision", "mouse-precision-finetune", "line-color" and
        "hl-line-color" from the element or its "predefined-style"; throws
        CException naming the widget for a precision of 0. */
    static SPointDragAttributes Read(const rapidxml::xml_node<>* element, const std::string& what,
                                     DeclarativeUI::SShared& shared);
    /** The precision of a drag with these modifiers. */
    int PrecisionFor(const juce::ModifierKeys& modifiers) const;
};

/** The drag of one point of a point editor: the point and its place at the
    press, the pointer's place then, the precision its modifiers chose, and
    the edit that takes its writes as one step of the edit history. */
class PointDrag
{
public:
    PointDrag(DeclarativeUI::IViewControlled& binding, const SPointDragAttributes& attributes)
        : mAttributes(attributes), mGesture(binding)
    {
    }
    /** A press that took `point` (at `start`) with the pointer at `at`:
        opens the edit named after the entries' parameters. */
    void Press(int point, juce::Point<float> start, juce::Point<float> at, const juce::ModifierKeys& modifiers,
               std::initializer_list<std::size_t> entries);
    /** The dragged point's place for the pointer at `now`, kept in 0..1. */
    juce::Point<float> Moved(juce::Point<float> now) const;
    /** One whole host edit of the entry's parameter, inside the drag's edit. */
    void Write(std::size_t entry, float value) { mGesture.Write(entry, value); }
    /** Ends the drag and its edit; false when no point was dragged. */
    bool Release();
    /** The dragged point; -1 when none is. */
    int Point() const { return mPoint; }
    juce::Point<float> Start() const { return mStart; }
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }

    const SPointDragAttributes mAttributes;

private:
    EditGesture mGesture;
    int mPoint = -1;
    int mPrecision = -1;
    juce::Point<float> mStart;
    juce::Point<float> mPressed;
};

/** A linear map between one value axis and a component's pixels: `origin`
    at pixel 0, `origin + span` across the size (a negative span runs up). */
struct PixelAxis
{
    float mOrigin;
    float mSpan;
    /** The value's pixel over size - 1 pixels, rounded. */
    int Pixel(float value, int size) const
    {
        return static_cast<int>((value - mOrigin) * static_cast<float>(size - 1) / mSpan + 0.5f);
    }
    /** The value at the pixel over size pixels (at least 1). */
    float Value(int pixel, int size) const
    {
        return mOrigin + mSpan * static_cast<float>(pixel) / static_cast<float>(size > 1 ? size : 1);
    }
};

/** The two axes of a point editor's value area over its component. */
struct PixelMap
{
    PixelAxis mX;
    PixelAxis mY;
    juce::Point<int> Pixel(juce::Point<float> value, const juce::Component& c) const
    {
        return {mX.Pixel(value.x, c.getWidth()), mY.Pixel(value.y, c.getHeight())};
    }
    juce::Point<float> Value(juce::Point<int> pixel, const juce::Component& c) const
    {
        return {mX.Value(pixel.x, c.getWidth()), mY.Value(pixel.y, c.getHeight())};
    }
};

/** The bound parameters declared under "param"; throws CException naming
    the widget when fewer than `least` are declared. */
std::vector<unsigned> RequireParams(const rapidxml::xml_node<>* element, const std::string& what,
                                    DeclarativeUI::SShared& shared, std::size_t least);

/** The index of the first of the points nearest to `at` whose squared
    distance is at most `reach2`; -1 when none is. */
int NearestPoint(const juce::Point<float>* points, std::size_t count, juce::Point<float> at, float reach2);

/** start + (pressed - now) / precision, kept in 0..1. */
float DraggedValue(float start, float pressed, float now, int precision);

/** The entry's normalised value; 0 without a controller. */
float BoundValue(const DeclarativeUI::IViewControlled& binding, std::size_t entry);

/** False while the component or an ancestor is disabled, unless it reacts anyway. */
bool TakesMouse(const juce::Component& component, bool reactWhenDisabled);
} // namespace Quilvane::JuceQuilvaneLib
