#pragma once
// The composed slider: one view joined with the ordered feature mix-ins of a
// tag. The composition derives from the view and then from each feature, in
// the tag's order, and overrides the view's operations so that they also ask
// the features. Every operation is a fold over the feature pack, in list
// order, with its own rule for which answer counts; a feature that declares
// no hook for an operation takes no part in it.
//
// This header holds the template's definition only. The compositions are
// instantiated explicitly, one view per source file
// (compositions/Slider*.cpp); SliderCompositions.h declares them extern for
// every other user.

#include "widgets/sliders/SliderTags.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "widgets/sliders/features/SliderFeature.h"

#include <string_view>
#include <type_traits>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The name of a view class, as the XML element that selects it. */
template <class View>
struct SliderViewName;

#define QV_SLIDER_VIEW_NAME(View, viewName)                                                                            \
    class View;                                                                                                        \
    template <>                                                                                                        \
    struct SliderViewName<View>                                                                                        \
    {                                                                                                                  \
        static constexpr std::string_view kName = viewName;                                                            \
    };
QV_SLIDER_VIEWS(QV_SLIDER_VIEW_NAME)
#undef QV_SLIDER_VIEW_NAME

/** The composer's questions to one feature, instantiated once per feature
    and not once per composition: a hook the feature does not declare gets
    the answer that lets the other features decide. */
namespace SliderFeatureCalls
{
template <class F>
bool HitTest(F& feature, int x, int y)
{
    if constexpr (SliderFeatureHooks::HasHitTest<F>::value)
        return feature.HitTest(x, y);
    else
        return true;
}

template <class F>
void Paint(F& feature, juce::Graphics& g)
{
    if constexpr (SliderFeatureHooks::HasPaint<F>::value)
        feature.Paint(g);
}

/** Replaces `position` with the feature's answer when it is one. */
inline void TakeTooltipPosition(const SliderFeature& feature, juce::Point<int>& position)
{
    const juce::Point<int> answer = feature.GetTooltipPosition();
    if (answer != SliderFeature::NoTooltipPosition())
        position = answer;
}

/** Marks the first entry of that parameter as the one the pointer acts on
    (none for -1). */
inline void MarkPreferredEntry(std::vector<TooltipEntry>& entries, int paramId)
{
    if (paramId == -1)
        return;
    for (TooltipEntry& entry : entries)
        if (entry.mParamId == paramId)
        {
            entry.mPreferred = true;
            return;
        }
}

template <class F>
void FillTooltipEntries(F& feature, std::vector<TooltipEntry>& entries)
{
    if constexpr (SliderFeatureHooks::HasFillTooltipEntries<F>::value)
        feature.FillTooltipEntries(entries);
}

template <class F>
void UpdateViewFromModel(F& feature, int index)
{
    if constexpr (SliderFeatureHooks::HasUpdateViewFromModel<F>::value)
        feature.UpdateViewFromModel(index);
}

template <class F>
bool HandleMouseEvent(F& feature, int kind, const juce::MouseEvent& event, int& paramId)
{
    if constexpr (SliderFeatureHooks::HasHandleMouseEvent<F>::value)
        return feature.HandleMouseEvent(kind, event, paramId);
    else
        return false;
}

template <class F>
bool HandleMouseWheel(F& feature, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, int& paramId)
{
    if constexpr (SliderFeatureHooks::HasHandleMouseWheel<F>::value)
        return feature.HandleMouseWheel(event, wheel, paramId);
    else
        return false;
}

/** True, with `sensitivity` set, when the feature answers. */
template <class F>
bool TakeDragSensitivity(F& feature, const juce::MouseEvent& event, int paramId, float& sensitivity)
{
    if constexpr (SliderFeatureHooks::HasGetDragSensitivity<F>::value)
    {
        const float answer = feature.GetDragSensitivity(event, paramId);
        if (answer == SliderFeature::kNoSensitivity)
            return false;
        sensitivity = answer;
        return true;
    }
    else
        return false;
}

/** True, with `value` set, when the feature answers. */
template <class F>
bool TakeDraggedValue(F& feature, int paramId, float start, float delta, DraggedValue& value)
{
    if constexpr (SliderFeatureHooks::HasComputeDraggedValue<F>::value)
    {
        const DraggedValue answer = feature.ComputeDraggedValue(paramId, start, delta);
        if (answer.first == SliderFeature::kNoDraggedValue)
            return false;
        value = answer;
        return true;
    }
    else
        return false;
}

template <class F>
void AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    if constexpr (SliderFeatureHooks::HasAddAttributesToMap<F>::value)
        F::AddAttributesToMap(map);
}

template <class F>
void SetAttributes(F& feature, const rapidxml::xml_node<>* element, const std::string& name,
                   DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
{
    if constexpr (SliderFeatureHooks::HasSetAttributes<F>::value)
        feature.SetAttributes(element, name, shared, params);
}
} // namespace SliderFeatureCalls

template <class View, class Tag, class... Features>
class SliderComposer : public View, public Features...
{
    static_assert(sizeof...(Features) >= 1, "a composition has at least one feature");

public:
    using ViewType = View;
    using TagType = Tag;

    /** Builds the view from the arguments, then every feature with its
        defaults, in list order. Reads no XML. */
    SliderComposer(const std::string& name, const ISliderAttribute& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
        : View(name, settings, generator, paramIds), Features()...
    {
    }
    ~SliderComposer() override = default;

    // ---------------------------------------------------------------- names
    std::string_view GetSliderViewName() const override { return SliderViewName<View>::kName; }
    std::string_view GetSliderTypeName() const override { return Tag::kTypeName; }

    // ---------------------------------------------------------------- owner of the features
    ISlider& GetSlider() override { return *this; }
    const ISlider& GetSlider() const override { return *this; }

    // ---------------------------------------------------------------- painting, hit test, tooltips
    /** Everywhere without "alpha-hit-test"; else the view's hit test and
        every feature's, all asked, and all must hit. */
    bool hitTest(int x, int y) override
    {
        if (!this->mAlphaHitTest)
            return true;
        bool hit = View::hitTest(x, y);
        ((hit = SliderFeatureCalls::HitTest(static_cast<Features&>(*this), x, y) && hit), ...);
        return hit;
    }

    /** The view (unless only the features draw), then every feature's paint. */
    void PaintBackground(juce::Graphics& g) override
    {
        if (this->mMainValueDisplayState != 1)
            View::PaintBackground(g);
        (SliderFeatureCalls::Paint(static_cast<Features&>(*this), g), ...);
    }

    bool HasPaintingFeatures() const override { return (SliderFeatureHooks::HasPaint<Features>::value || ...); }

    /** The last feature answer that is a position; else none. */
    juce::Point<int> GetFeaturesTooltipPosition() const override
    {
        juce::Point<int> position = Quilvane::JuceQuilvaneLib::SliderFeature::NoTooltipPosition();
        (SliderFeatureCalls::TakeTooltipPosition(static_cast<const Features&>(*this), position), ...);
        return position;
    }

    /** The view's entries, every feature's, then the entry of the parameter
        the pointer acts on is marked. */
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override
    {
        View::FillTooltipEntries(entries);
        (SliderFeatureCalls::FillTooltipEntries(static_cast<Features&>(*this), entries), ...);
        SliderFeatureCalls::MarkPreferredEntry(entries, this->mMouseParamId);
    }

    // ---------------------------------------------------------------- model
    void UpdateViewFromModel(int index) override
    {
        View::UpdateViewFromModel(index);
        (SliderFeatureCalls::UpdateViewFromModel(static_cast<Features&>(*this), index), ...);
    }

    /** Stores the value kept beside the current one; a slider that shows it
        as a ghost repaints whole. */
    void SetStoredValue(float value) override
    {
        View::SetStoredValue(value);
        if constexpr ((std::is_same_v<Features, WithGhost> || ...))
            this->repaint();
    }

    // ---------------------------------------------------------------- mouse
    /** The features in order until one takes the event; else the view's own
        step. A view in a state of its own claims the event first. */
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override
    {
        if (!View::FeaturesHandleMouse())
            return View::HandleMouseEvent(kind, event, paramId);
        if ((SliderFeatureCalls::HandleMouseEvent(static_cast<Features&>(*this), kind, event, paramId) || ...))
            return true;
        return View::HandleMouseEvent(kind, event, paramId);
    }

    bool HandleMouseWheel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, int& paramId) override
    {
        return (SliderFeatureCalls::HandleMouseWheel(static_cast<Features&>(*this), event, wheel, paramId) || ...);
    }

    /** The first feature answer other than "no answer" (1000). */
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) override
    {
        float sensitivity = Quilvane::JuceQuilvaneLib::SliderFeature::kNoSensitivity;
        static_cast<void>(
            (SliderFeatureCalls::TakeDragSensitivity(static_cast<Features&>(*this), event, paramId, sensitivity) ||
             ...));
        return sensitivity;
    }

    /** The first feature answer whose value is not -1; else start + delta. */
    std::pair<float, bool> ComputeDraggedValue(int paramId, float start, float delta) override
    {
        DraggedValue value = Quilvane::JuceQuilvaneLib::SliderFeature::NoDraggedValue();
        if ((SliderFeatureCalls::TakeDraggedValue(static_cast<Features&>(*this), paramId, start, delta, value) || ...))
            return value;
        return View::ComputeDraggedValue(paramId, start, delta);
    }

    // ---------------------------------------------------------------- attributes
    /** The view's entries under the view name, the read-only "type", then the
        features' entries in list order (a later entry replaces an earlier
        one of the same name). Built once per class. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override
    {
        static const DeclarativeUI::AttributesMap map = [this] {
            DeclarativeUI::AttributesMap built =
                SliderMaps::CopyOf(View::GetAttributesMap(), std::string(SliderViewName<View>::kName));
            SliderMaps::Constant(built, "type", std::string(Tag::kTypeName));
            (SliderFeatureCalls::AddAttributesToMap<Features>(built), ...);
            return built;
        }();
        return map;
    }

    /** Every feature reads its attributes, in list order. */
    void SetFeatureAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                              DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& params)
    {
        (SliderFeatureCalls::SetAttributes(static_cast<Features&>(*this), element, name, shared, params), ...);
    }
};

/** The composition of a view and a tag, with the tag's features. */
template <class View, class Tag, class List = typename Tag::Features>
struct ComposedOf;
template <class View, class Tag, class... Features>
struct ComposedOf<View, Tag, TypeList<Features...>>
{
    using Type = SliderComposer<View, Tag, Features...>;
};
template <class View, class Tag>
using ComposedSlider = typename ComposedOf<View, Tag>::Type;
} // namespace Quilvane::JuceQuilvaneLib
