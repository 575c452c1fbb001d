#pragma once
// The XY pad ("joystick"): edits two parameters at once by dragging inside a
// square and shows the cell of an image strip whose frames form a square
// grid (the cell of the two current values). With "rotate" the grid is read
// turned by 45 degrees, so that the parameters run along the diagonals.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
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

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** X is the first id, Y the second. */
    Joystick(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<unsigned>& paramIds);
    /** Ends the gestures still open. */
    ~Joystick() override;

    /** The widget factory's creator for "joystick". Throws CException without
        two parameters, for an image that is not found, a frame count that
        neither "image-nb" nor the file name gives, and mapping bounds missing. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                 DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    /** The grid frame, then, in its shape, the MIDI-learn overlay and the
        hover colour (under the pointer, when enabled). */
    void paint(juce::Graphics& g) override;
    /** A press on a disabled joystick (without "react-to-mouse-when-disabled")
        is dropped. While MIDI learn holds X the press only reaches the
        controller, and drags and double-clicks edit nothing. */
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    /** The grid frame (counted from 1) of two normalised values. */
    int GetFrameForValues(float x, float y) const;
    /** A drag offset (right, down) turned into the offsets of X and Y. */
    juce::Point<float> TransformToParameters(juce::Point<float> offset) const;
    /** The value text of X (entry 0) or Y (entry 1) in display units. */
    std::string GetValueText(int entry) const;

    int GetImageFrame() const { return mImageFrame; }

    /** One learn record per parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }

private:
    /** Writes a value of an entry: a step of the open gesture, else one edit. */
    void Write(std::size_t entry, float value);
    void EndGestures();
    bool PassesDisabledGate() const { return mReactToMouseWhenDisabled || isEnabled(); }

    int mImageNb = 0;
    float mStartValueX = 0.5f;
    float mStartValueY = 0.5f;
    int mImageFrame = 1;
    MappingTools::PotardMapping mMappingX;
    MappingTools::PotardMapping mMappingY;
    bool mRotate = false;
    bool mGestureOpen = false;
    bool mReactToMouseWhenDisabled = false;
    MidiLearnBinding mMidiLearn;
};
} // namespace Quilvane::JuceQuilvaneLib
