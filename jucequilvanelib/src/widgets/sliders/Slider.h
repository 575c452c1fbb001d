#pragma once
// The first-generation parameter slider ("knob" and "fader"): one class with
// nine looks chosen by "style" (an image-strip knob, vertical and horizontal
// faders, bars, fader-plus-bar, a draggable value text that can be typed
// into, an icon riding on a bar). It binds to the first parameter of its
// "param" declaration, follows it, edits it by dragging (fine, discrete-step,
// wrap-around and follow-mouse modes), resets it by double-click, can spring
// back to the default after a release and can show a second "ghost" value.
// DoubleSlider and HoverableSlider derive from it.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "graphics/ADrawable.h"
#include "Midi/MidiLearnBinding.h"

#include "PotardMapping.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class SShared;
} // namespace DeclarativeUI

class Slider;

/** The spring-back to the default value after a release. */
class SliderTimerReset : public juce::Timer
{
public:
    ~SliderTimerReset() override { stopTimer(); }
    void timerCallback() override;

    Slider* mOwner = nullptr;
    int mDurationMs = 0;
    int mRemainingSteps = 0;
    float mStartValue = 0.0f;
};

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener
{
public:
    enum Style
    {
        kRotaryKnob = 0,
        kVerticalFader = 1,
        kVerticalBar = 2,
        kVerticalFaderAndBar = 3,
        kHorizontalFader = 4,
        kHorizontalBar = 5,
        kHorizontalFaderAndBar = 6,
        kDraggableText = 7,
        kDraggableIcon = 8
    };

    /** The settings read from XML and handed to the constructor. */
    struct SSliderAttribute
    {
        std::string mImagePath;
        int mImageNb = 0;
        int mStyle = kRotaryKnob;
        MappingTools::PotardMapping mMapping;
        int mMappingPrecision = -1;
        int mMappingPrecisionFinetune = -1;
        int mAutomaticResetMs = -1;
        int mFaderCursorSize = 0;
        bool mStyleReverse = false;
        bool mMappingGiven = false;
        int mDiscreteValueOffset = 0;
        float mOrigin = 0.0f;
        bool mFineTune = true;
        bool mFollowMouse = false;
        bool mUnboundedDrag = true;
        bool mCircular = false;
        bool mShowGhost = false;
        float mInnerWidth = 1.0f;
        int mShiftPx = 0;
        int mCroppingMin = 0;
        int mCroppingMax = 0;
        bool mAlphaHitTest = false;
        bool mReactToMouseWhenDisabled = false;
    };

    /** A slider editing `paramIds` (the first is the active one). Throws
        CException for "discrete-value-offset" on a continuous parameter. */
    Slider(const std::string& name, const SSliderAttribute& settings,
           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    /** Ends a gesture still open, so that the host never keeps one. */
    ~Slider() override;

    /** The widget factory's creator for "knob" and "fader". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                 DeclarativeUI::SShared& shared);
    /** The settings of an element (style fallback included). */
    static SSliderAttribute ReadAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

    // ---------------------------------------------------------------- model
    void UpdateViewFromModel(int index) override;
    void SetGhostValue(float value);
    /** The value text of the current parameter (entry -1) or of an entry. */
    std::string GetValueText(int entry) const;
    /** Writes a displayed value (in the slider's direction) to the active
        parameter, rounded as the settings say. */
    void SetGuiValue(float displayed);
    /** The active parameter's value as shown: discretised, then reversed. */
    float GetDisplayedValue() const;
    /** The strip frame (from 1) of a displayed value. */
    int GetFrameForValue(float displayed) const;
    /** The fine digits that rounding to the coarse precision drops. */
    float GetFineResidual(float plain) const;
    /** Pixels of drag for the full range; may switch fine mode on. */
    virtual float GetDragSensitivity(const juce::MouseEvent& event);

    // ---------------------------------------------------------------- drawing
    void PaintBackground(juce::Graphics& g) override;
    void PaintFrame(juce::Graphics& g, const std::string& key);
    void PaintFader(juce::Graphics& g, float value);
    juce::Rectangle<int> GetFaderCursorBounds(const juce::Image& image, float value) const;
    void paint(juce::Graphics& g) override;
    /** The learn overlay of the active parameter over the drawing: the
        current strip frame tinted, or the bounds filled. */
    virtual void PaintLearnTint(juce::Graphics& g);

    // ---------------------------------------------------------------- MIDI learn
    /** One learn record per bound parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    /** An entry bound to another parameter (a block switch, a link) takes its learn record along. */
    void UpdateMapping(std::size_t index, int paramId) override;
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }
    const MidiLearnBinding& GetMidiLearn() const { return mMidiLearn; }
    bool hitTest(int x, int y) override;
    /** Gives a component without a width or height the size of the key's
        image (one strip frame when it is a strip). */
    void SizeFromImage(const std::string& key);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void resized() override;

    // ---------------------------------------------------------------- interaction
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    /** While set, the slider's own drags change nothing (another control
        drives it, or it drives others). */
    void SetIgnoreOwnDrags(bool ignore) { mIgnoreOwnDrags = ignore; }
    bool IsIgnoringOwnDrags() const { return mIgnoreOwnDrags; }
    /** Whether the pointer is hidden and unbounded during the slider's own drags. */
    void SetUnboundedDrag(bool on) { mUnboundedDrag = on; }
    /** Positions run from the far end (1 - position). */
    bool IsReversed() const { return mReverse; }
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void inputAttemptWhenModal() override;
    void OnEditorReturn();
    void CloseEditor();
    void textEditorReturnKeyPressed(juce::TextEditor&) override { OnEditorReturn(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { CloseEditor(); }
    void textEditorFocusLost(juce::TextEditor&) override { CloseEditor(); }
    void textEditorTextChanged(juce::TextEditor&) override {}

    // ---------------------------------------------------------------- state
    int GetStyle() const { return mStyle; }
    int GetImageNb() const { return mImageNb; }
    int GetImageFrame() const { return mImageFrame; }
    int GetGhostFrame() const { return mGhostFrame; }
    int GetNbSteps() const { return mNbSteps; }
    std::size_t GetActiveEntry() const { return mActiveEntry; }
    bool IsGestureOpen() const { return mGestureOpen; }
    juce::TextEditor* GetTextEditor() const { return mTextEditor.get(); }
    const MappingTools::PotardMapping& GetMapping() const { return mMapping; }
    bool IsTimerResetRunning() const { return mTimerReset.isTimerRunning(); }

    /** Whether the slider or one of its parents is disabled. */
    bool IsDisabledInTree() const;

protected:
    friend class SliderTimerReset;

    /** Builds a slider of type T from its element: settings, construction,
        the image of key "image" (`what` names the widget in the errors). */
    template <class T>
    static std::unique_ptr<T> Build(const rapidxml::xml_node<>* element, const std::string& name,
                                    DeclarativeUI::SShared& shared, const char* what);
    /** Registers the image of key "image" (a strip when it has frames). */
    void DefineMainImage(const std::string& path, const std::string& what);

    /** Makes an entry the active one; its parameter is shown and edited. */
    void SelectEntry(std::size_t entry);
    /** The active parameter's controller (null, logged, when unbound). */
    DeclarativeUI::IParameterController* ActiveController() const;
    /** Writes a normalised value of an entry: a step of the open gesture,
        else one host edit. */
    void WriteEntry(std::size_t entry, float value);
    void EndGesture();
    bool PassesDisabledGate() const;
    /** The parameter id of the active entry (-1 when it has no controller):
        the learn record that counts is that entry's. */
    int ActiveLearnId() const;
    /** MIDI learn holds the active parameter: the mouse edits nothing. */
    bool IsLearnHeld() const { return mMidiLearn.IsLearnActive(ActiveLearnId()); }
    /** The displayed form of the active parameter's default. */
    float GetDisplayedDefault() const;
    bool IsHorizontal() const;
    juce::Colour BackgroundColour() const;
    juce::Colour ForegroundColour() const;

    bool RegisterSlotImpl(const std::string& name) override;
    void OnDrawableChanged(IDrawable& /*changed*/) override { repaint(); }

    bool mHasDragged = false;
    bool mIgnoreOwnDrags = false;
    int mImageNb = 0;
    int mNbSteps = -1;
    int mDragSteps = -1;
    float mGuiOldValueNormalized = 0.0f;
    float mMouseX = 0.0f;
    float mMouseY = 0.0f;
    int mStyle = kRotaryKnob;
    bool mReverse = false;
    bool mCircular = false;
    int mFaderCursorSize = 0;
    MappingTools::PotardMapping mMapping;
    float mFineResidual = 0.0f;
    bool mFineActive = false;
    bool mFineTune = true;
    bool mFollowMouse = false;
    SliderTimerReset mTimerReset;
    int mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    int mImageFrame = 1;
    int mCroppingMin = 0;
    int mCroppingMax = 0;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    juce::Colour mFocusedBgColour{0x00FFFFFFu};
    juce::Colour mFocusedBorderColour{0x00FFFFFFu};
    bool mFocusColoursSet = false;
    bool mTypeValue = false;
    bool mShowGhost = false;
    float mGhostValue = -1.0f;
    int mGhostFrame = 1;
    float mInnerWidth = 1.0f;
    int mShiftPx = 0;
    int mInitialHeight = 0;
    bool mUnboundedDrag = true;
    bool mGestureOpen = false;
    std::size_t mGestureEntry = 0;
    std::size_t mActiveEntry = 0;
    bool mAlphaHitTest = false;
    bool mReactToMouseWhenDisabled = false;
    bool mUnboundedActive = false;

    MidiLearnBinding mMidiLearn;
    DeclarativeUI::SignalOf<void(double, double)> mValueScaledChanged;
    DeclarativeUI::SignalOf<void(double)> mParameterValueChanged;
    DeclarativeUI::SignalOf<void(int, float)> mParameterValueChangedWithParamId;
    DeclarativeUI::SignalOf<void(int)> mDiscreteParameterValueChanged;

private:
    void Init(const SSliderAttribute& settings);
};
} // namespace Quilvane::JuceQuilvaneLib
