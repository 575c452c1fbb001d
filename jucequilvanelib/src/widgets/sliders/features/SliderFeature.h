#pragma once
// The base of the slider's feature mix-ins. A composed slider derives from its
// view and from each of its features; a feature keeps its settings as plain
// fields inside that object, reaches the slider through GetSlider and answers
// the hooks below, which the composed slider calls by static type (a feature
// that does not declare a hook is not asked). Hooks are declared as ordinary
// member functions and defined out of line in the feature's own source:
//
//   bool HitTest(int x, int y) const;
//   void Paint(juce::Graphics& g);
//   void UpdateViewFromModel(int index);                 // entry that changed
//   void FillTooltipEntries(std::vector<TooltipEntry>& entries);
//   bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
//   bool HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, int& paramId);
//   float GetDragSensitivity(const juce::MouseEvent& event, int paramId) const;
//   DraggedValue ComputeDraggedValue(int paramId, float start, float delta);
//   static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
//   void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
//                      DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params);
//
// The Has...Hook traits tell the composer which of them a feature declares.

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace juce
{
class MouseEvent;
struct MouseWheelDetails;
} // namespace juce

namespace Quilvane::JuceQuilvaneLib
{
class ISlider;
struct TooltipEntry;

namespace DeclarativeUI
{
class AttributesMap;
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

/** A dragged-value answer: the position and whether the drag restarts from it
    (the position -1 means no answer). */
using DraggedValue = std::pair<float, bool>;

class SliderFeature
{
public:
    /** The drag sensitivity that leaves the choice to the slider (its negation
        also flips the drag's direction). */
    static constexpr float kNoSensitivity = 1000.0f;
    /** The dragged-value position that means no answer. */
    static constexpr float kNoDraggedValue = -1.0f;
    /** The tooltip position that means none. */
    static juce::Point<int> NoTooltipPosition() { return {2147483647, 2147483647}; }
    static DraggedValue NoDraggedValue() { return {kNoDraggedValue, false}; }

    virtual ~SliderFeature() = default;

    /** The composed slider that holds this feature (the same object). */
    virtual ISlider& GetSlider() = 0;
    virtual const ISlider& GetSlider() const = 0;
    /** Where the feature wants the slider's tooltip; none by default. */
    virtual juce::Point<int> GetTooltipPosition() const;

protected:
    /** The element's predefined style, or null (CException for an unknown one). */
    static const rapidxml::xml_node<>* StyleOf(const rapidxml::xml_node<>* node, const DeclarativeUI::SShared& shared);
    /** The slider entry of the first parameter declared with that title; -1
        when none is. */
    int FindTitledParam(const DeclarativeUI::ParametersAttributes& params, const std::string& title) const;
    /** As FindTitledParam; a missing title is logged (category "gui", info)
        with the component, the feature and what stays off without it. */
    int FindOptionalTitledParam(const DeclarativeUI::ParametersAttributes& params, const std::string& title,
                                const std::string& componentName, const char* feature, const char* switchedOff) const;
    /** The parameter id of an entry; -1 (logged) past the end of the list. */
    int ParamIdOfEntry(int entry) const;
    /** The id of the slider's painted parameter; -1 (logged) when the painted
        index lies outside the list. */
    int PaintedParamId() const;
    /** The normalised value of a parameter (-1: the current one) in the
        slider's direction (1 - v under "reverse"). */
    float ViewValueOf(int paramId) const;
    /** A tooltip line of a parameter: its id, name and value text. */
    TooltipEntry ParamTooltipEntry(int paramId);
    /** The colour of a slot's text: a hexadecimal ARGB number ("0x" allowed),
        read up to the first character that is no hexadecimal digit; a text
        without digits throws std::invalid_argument. */
    static juce::Colour ParseHexColour(const std::string& text);
};

/** The single feature of plain sliders: adds nothing. */
class WithNoFeature : public SliderFeature
{
};

// ------------------------------------------------------------------ hook detection

namespace SliderFeatureHooks
{
template <class F, class = void>
struct HasHitTest : std::false_type
{
};
template <class F>
struct HasHitTest<F, std::void_t<decltype(std::declval<F&>().HitTest(0, 0))>> : std::true_type
{
};

template <class F, class = void>
struct HasPaint : std::false_type
{
};
template <class F>
struct HasPaint<F, std::void_t<decltype(std::declval<F&>().Paint(std::declval<juce::Graphics&>()))>> : std::true_type
{
};

template <class F, class = void>
struct HasUpdateViewFromModel : std::false_type
{
};
template <class F>
struct HasUpdateViewFromModel<F, std::void_t<decltype(std::declval<F&>().UpdateViewFromModel(0))>> : std::true_type
{
};

template <class F, class = void>
struct HasFillTooltipEntries : std::false_type
{
};
template <class F>
struct HasFillTooltipEntries<
    F, std::void_t<decltype(std::declval<F&>().FillTooltipEntries(std::declval<std::vector<TooltipEntry>&>()))>>
    : std::true_type
{
};

template <class F, class = void>
struct HasHandleMouseEvent : std::false_type
{
};
template <class F>
struct HasHandleMouseEvent<F, std::void_t<decltype(std::declval<F&>().HandleMouseEvent(
                                  0, std::declval<const juce::MouseEvent&>(), std::declval<int&>()))>> : std::true_type
{
};

template <class F, class = void>
struct HasHandleMouseWheel : std::false_type
{
};
template <class F>
struct HasHandleMouseWheel<F, std::void_t<decltype(std::declval<F&>().HandleMouseWheel(
                                  std::declval<const juce::MouseEvent&>(),
                                  std::declval<const juce::MouseWheelDetails&>(), std::declval<int&>()))>>
    : std::true_type
{
};

template <class F, class = void>
struct HasGetDragSensitivity : std::false_type
{
};
template <class F>
struct HasGetDragSensitivity<
    F, std::void_t<decltype(std::declval<F&>().GetDragSensitivity(std::declval<const juce::MouseEvent&>(), 0))>>
    : std::true_type
{
};

template <class F, class = void>
struct HasComputeDraggedValue : std::false_type
{
};
template <class F>
struct HasComputeDraggedValue<F, std::void_t<decltype(std::declval<F&>().ComputeDraggedValue(0, 0.0f, 0.0f))>>
    : std::true_type
{
};

template <class F, class = void>
struct HasAddAttributesToMap : std::false_type
{
};
template <class F>
struct HasAddAttributesToMap<
    F, std::void_t<decltype(F::AddAttributesToMap(std::declval<DeclarativeUI::AttributesMap&>()))>> : std::true_type
{
};

template <class F, class = void>
struct HasSetAttributes : std::false_type
{
};
template <class F>
struct HasSetAttributes<
    F, std::void_t<decltype(std::declval<F&>().SetAttributes(
           std::declval<const rapidxml::xml_node<>*>(), std::declval<const std::string&>(),
           std::declval<DeclarativeUI::SShared&>(), std::declval<const DeclarativeUI::ParametersAttributes&>()))>>
    : std::true_type
{
};
} // namespace SliderFeatureHooks
} // namespace Quilvane::JuceQuilvaneLib
