#pragma once
// The base of every slider of the editor: binds the widget to its parameters,
// follows their values, turns drags, wheel turns and double-clicks into
// parameter edits with the settings of ISliderAttribute, and declares the
// hooks through which a drawing view and the slider features plug in.
// Positions are normalised values in the slider's direction (1 - value when
// "reverse"); SetParamValue converts them for the parameter.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/TooltipEntry.h"
#include "graphics/ADrawable.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/sliders/common/ISliderAttribute.h"

#include "ValueText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ISlider;

/** The automatic glide back to the default after a release. */
class ISliderTimerReset : public juce::Timer
{
public:
    explicit ISliderTimerReset(ISlider& owner) : mOwner(owner) {}
    void timerCallback() override;

    ISlider& mOwner;
    int mAutomaticResetMs = 0;
    int mSteps = 0;
    float mTarget = 0.0f;
};

/** The hover fade in and out. */
class ISliderTimerHover : public juce::Timer
{
public:
    explicit ISliderTimerHover(ISlider& owner) : mOwner(owner) {}
    void timerCallback() override;

    ISlider& mOwner;
    bool mFadeIn = false;
};

/** A region with a marker that features hand to DrawMarkerAt: the region
    between low and high fades from one alpha to the other. */
struct SliderMarkerRecord
{
    float mLow = 0.0f;
    float mHigh = 0.0f;
    float mPosition = 0.0f;
    float mAlphaLow = 1.0f;
    float mAlphaHigh = 1.0f;
};

class ISlider : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public ISliderAttribute
{
public:
    /** Mouse event kinds handed to HandleMouseEvent. */
    enum MouseEventKind
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseDrag = 2,
        kMouseDoubleClick = 3,
        kMouseWheelDrag = 4,
        kMouseEnterExit = 5,
        kMouseMove = 6
    };

    ISlider(const std::string& name, const ISliderAttribute& settings,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    /** Ends a gesture still open, so that the host never keeps one. */
    ~ISlider() override;

    // ---------------------------------------------------------------- model
    /** A bound parameter changed (`index` is its entry): repaints when the
        painted value moved. */
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    /** The map "slider": the settings that can be read and written by name
        (writing changes the setting only). */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;

    virtual void SetValueHint(float value) { mValueHint = value; }
    /** The value text of a parameter (-1: the current one). */
    virtual std::string GetValueText(int paramId);
    /** The painted entry was bound to another parameter: the slider takes
        over its mapping, also in place of the XML's own. */
    void UpdateMapping(std::size_t entry, int paramId) override;
    void FillTooltipEntries(std::vector<TooltipEntry>& entries) override;
    virtual void SetParamIdxToPaint(std::size_t index);
    virtual bool IsBipolar() const { return false; }
    virtual juce::Rectangle<float> GetPositionForValue(float position, float size, float reference);

    // ---------------------------------------------------------------- feature drawing hooks
    virtual void DrawValueSpan(juce::Graphics&, juce::Colour, juce::Colour, bool, float, float) {}
    /** Flags of DrawValueRange: the edge marks of an editable region in the
        first byte, the hovered form in the second. */
    static constexpr int kRangeExtremities = 0x01;
    static constexpr int kRangeHovered = 0x100;
    static constexpr int RangeFlags(bool extremities, bool hovered)
    {
        return (extremities ? kRangeExtremities : 0) | (hovered ? kRangeHovered : 0);
    }
    virtual void DrawValueRange(juce::Graphics&, juce::Colour, juce::Colour, int, float, float) {}
    virtual void DrawValueMarker(juce::Graphics&, juce::Colour, juce::Colour, int, float) {}
    virtual void RepaintValueChange(float oldPosition, float newPosition);
    virtual void RepaintValueArea(float from, float to);
    /** Whether a new value of the painted parameter repaints the whole
        slider; a view that repaints only when its picture changes says no. */
    virtual bool RepaintsEveryNewValue() const { return true; }
    virtual void DrawMarkerAt(juce::Graphics& g, const SliderMarkerRecord& record, juce::Colour first,
                              juce::Colour second, int paramId);
    /** Draws a highlighted region between two positions; `extremities` asks
        for the edge marks of an editable region, `hovered` for its hovered
        form. Views without a drawing of their own for regions draw nothing. */
    virtual void PaintHighlightedRegion(juce::Graphics& /*g*/, juce::Colour /*colour*/, juce::Colour /*base*/,
                                        bool /*extremities*/, bool /*hovered*/, float /*start*/, float /*end*/)
    {
    }

    // ---------------------------------------------------------------- view and feature hooks
    /** The view's own XML attributes, read once after construction. */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* /*node*/, DeclarativeUI::SShared& /*shared*/) {}
    virtual bool HandleMouseEvent(int /*kind*/, const juce::MouseEvent& /*event*/, int& /*paramId*/) { return false; }
    virtual bool HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, int&) { return false; }
    virtual bool FeaturesHandleMouse() const { return true; }
    /** 1000 (or -1000 to flip the direction) leaves the sensitivity to the slider. */
    virtual float GetDragSensitivity(const juce::MouseEvent&, int /*paramId*/) { return 1000.0f; }
    virtual std::pair<float, bool> ComputeDraggedValue(int /*paramId*/, float base, float offset)
    {
        return {base + offset, false};
    }
    /** Writes a position of a parameter (-1: the current one) with the
        parameter's quantisation and precision snapping; answers the position
        written, in the slider's direction. */
    float SetParamValue(int paramId, const MappingTools::PotardMapping& mapping, bool useFinePrecision, float position);
    virtual bool IsValueAreaHovered() const;
    /** The view name of a composed slider ("softbar", ...); "slider" for a
        view that is not composed. */
    virtual std::string_view GetSliderViewName() const { return "slider"; }
    /** The type name of a composed slider; empty for a view alone. */
    virtual std::string_view GetSliderTypeName() const { return ""; }
    /** Where the slider's features want its tooltip; (INT_MAX, INT_MAX) for
        none. */
    virtual juce::Point<int> GetFeaturesTooltipPosition() const { return {2147483647, 2147483647}; }
    /** The features' tooltip position, else the component's own (none unless
        the XML set one). */
    juce::Point<int> GetTooltipPosition() const override;
    /** True when some feature of a composed slider draws over the view. */
    virtual bool HasPaintingFeatures() const { return false; }

    // ---------------------------------------------------------------- helpers for views and features
    void StartDrag(const juce::MouseEvent& event, int paramId, float position);
    /** Closes the edit gesture that a press opened (nothing when none is open). */
    void EndDragGesture() { EndGesture(); }
    float ComputeDragSensitivity(const juce::MouseEvent& event, int paramId);
    float MouseDrag(const juce::MouseEvent& event, int paramId, bool apply, bool restart, float current,
                    float sensitivity);
    float GetMouseOffset(const juce::MouseEvent& event) const;
    void SetValueFromPosition(float position);
    float SetParamValueWithMapping(int paramId, bool useOwnMapping, bool useFinePrecision, float position);
    /** Item (discrete) and displayed value of a parameter. */
    std::pair<int, float> GetDisplayValue(int paramId);
    std::string FormatValueText(int paramId, bool useParamText, bool appendUnit, int decimals);
    static float MapPosition(const MappingTools::PotardMapping& mapping, float position);
    void MoveInParent(float position);

    /** The mapping that writes and texts of a parameter use: the slider's own
        when the XML gave one, else the parameter's. */
    MappingTools::PotardMapping GetEffectiveMapping(int paramId) const;
    /** The parameter id of an entry (-1, logged, past the end). */
    int GetEntryParamId(std::size_t index) const;
    /** The current parameter's id. */
    int GetCurrentParamId() const { return GetEntryParamId(0); }
    /** The normalised value of a parameter in the slider's direction. */
    float GetPosition(int paramId) const;
    /** The controller of a parameter id (-1: the current one); CException when
        the slider does not hold it. */
    DeclarativeUI::IParameterController& Controller(int paramId) const;

    float GetPaintedPosition() const { return mLastPaintedValue; }
    /** The entry whose value the slider paints ("SetParamIdxToPaint"). */
    std::size_t GetParamIdxToPaint() const { return mParamIdxToPaint; }
    /** 0: the view draws everything; 2: it leaves out its own value; 1: the
        view is not painted at all (only the features draw). */
    int GetMainValueDisplayState() const { return mMainValueDisplayState; }
    void SetMainValueDisplayState(int state) { mMainValueDisplayState = state; }
    /** The value kept beside the current one (a ghost shows it); negative: none. */
    float GetStoredValue() const { return mStoredValue; }
    virtual void SetStoredValue(float value) { mStoredValue = value; }
    /** Whether the mouse drags the slider now. */
    bool IsDragging() const { return mHasDragged; }
    /** The height recorded once the GUI was built (0 before). */
    int GetInitialHeight() const { return mInitialHeight; }
    float GetHoverAmount() const { return mHoverAmount; }
    bool IsGestureOpen() const { return mGestureParamId != -1; }
    /** Whether the slider or one of its parents is disabled. */
    bool IsDisabledInTree() const;
    /** Hovered, or hovered with the fade in progress. */
    bool IsHoveredOrDragged() const { return isMouseOver(false) || mHasDragged; }

    // ---------------------------------------------------------------- MIDI learn
    /** One learn record per bound parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }
    const MidiLearnBinding& GetMidiLearn() const { return mMidiLearn; }
    /** Whether MIDI learn holds the parameter (-1: the current one): mouse edits suspended. */
    bool IsLearnActive(int paramId) const;
    /** The learn tint of the painted parameter; transparent outside learn. */
    juce::Colour GetPaintedLearnColour() const;
    /** The painted parameter's learn overlay (outline of the selected
        slider); true when the view must fill its shape with the colour left set. */
    bool PaintLearnOverlay(juce::Graphics& g) const;

    /** The drawable of the current state (disabled, hovered or normal). */
    ADrawable& GetCurrentStateDrawable();

    void paint(juce::Graphics& g) override;
    /** The view paints here; the base draws nothing. */
    void PaintBackground(juce::Graphics& /*g*/) override {}
    void resized() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    /** While set, the slider's own drags change nothing (another control
        drives it, or it drives others). */
    void SetIgnoreOwnDrags(bool ignore) { mIgnoreOwnDrags = ignore; }
    bool IsIgnoringOwnDrags() const { return mIgnoreOwnDrags; }
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Creates a plain "slider" (a slider that draws nothing) from XML. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    /** The parameter ids an element binds (at least one, else CException). */
    static std::vector<unsigned> ReadParamIds(const rapidxml::xml_node<>* element, const std::string& name,
                                              DeclarativeUI::SShared& shared);

    /** Builds a view of type T from its element: settings, parameters, the
        view's own attributes, then the first model update. */
    template <class T>
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateView(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
    {
        ISliderAttribute settings;
        ISliderAttribute::SetAttributes(element, shared, settings);
        auto slider = std::make_unique<T>(name, settings, GetGenerator(shared), ReadParamIds(element, name, shared));
        slider->SetSpecificAttributes(element, shared);
        slider->UpdateViewFromModel(0);
        return slider;
    }

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    void OnDrawableChanged(IDrawable& /*changed*/) override { repaint(); }

    /** The mouse handlers' common start: false when the slider must ignore
        the event (disabled without "react-to-mouse-when-disabled"). */
    bool PassesDisabledGate() const;
    /** The entry of a parameter id (-1: the current one); -1 when unbound. */
    int EntryOf(int paramId) const;
    /** Writes a normalised value in the parameter's direction: inside an open
        gesture a step of it, else one host edit. Repaints from the model. */
    void WriteParam(int paramId, float value);
    void EndGesture();

    static DeclarativeUI::IParameterControllerGenerator* GetGenerator(DeclarativeUI::SShared& shared);

    float mGuiOldValueNormalized = 0.0f;
    int mDragParamId = -1;
    float mDragSensitivity = 0.0f;
    float mDragScreenRef = 0.0f;
    float mDragLocalRef = 0.0f;
    bool mDragIncremental = false;
    float mWheelOffset = 0.0f;
    bool mDragOutOfRange = false;
    float mWheelAccumulator = 0.0f;
    int mDragEventKind = kMouseDrag;
    float mValueHint = -1.0f;
    float mFineRemainder = 0.0f;
    ISliderTimerReset mResetTimer{*this};
    ISliderTimerHover mHoverTimer{*this};
    float mHoverAmount = 0.0f;
    bool mHasDragged = false;
    bool mIgnoreOwnDrags = false;
    int mInitialHeight = 0;
    std::size_t mParamIdxToPaint = 0;
    float mLastPaintedValue = -1.0f;
    int mMainValueDisplayState = 0;
    float mStoredValue = -1.0f;
    int mMouseParamId = -1;
    int mReleaseThresholdPx = 4;
    DeclarativeUI::SignalOf<void(double, double)> mValueScaledChanged;
    DeclarativeUI::SignalOf<void(int)> mMouseWheelMove;
    DeclarativeUI::SignalOf<void(double)> mParameterValueChanged;
    DeclarativeUI::SignalOf<void(int, float)> mParameterValueChangedWithParamId;
    DeclarativeUI::SignalOf<void(int)> mDiscreteParameterValueChanged;
    juce::int64 mLastWheelTime = 0;
    bool mReactToMouseWhenDisabled = false;
    /** "alpha-hit-test": off, a composed slider is hit everywhere in its
        bounds, whatever its view and features answer. */
    bool mAlphaHitTest = true;

    MidiLearnBinding mMidiLearn;

private:
    friend class ISliderTimerReset;
    friend class ISliderTimerHover;

    /** The parameter whose gesture is open (-1: none). */
    int mGestureParamId = -1;
};

/** The value printed with the mapping's precision (mode 0), its fine
    precision (mode 1) or the finer of the two with trailing zeros of the
    extra digits trimmed (mode 2). */
std::string FormatWithPrecision(const MappingTools::PotardMapping& mapping, int mode, float value);
} // namespace Quilvane::JuceQuilvaneLib
