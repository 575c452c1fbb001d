#pragma once
// The curve widgets' fixture: the frame's widget fixture with pointer events
// given straight to a widget, a press-drag-release, and pictures of widgets
// kept in the test's scratch folder to look at.

#include "../Frame/FrameWindowFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace curvestest
{
class CurvesFixture : public framelasttest::FrameWindowFixture
{
protected:
    /** A pointer event on the component, at `at`, pressed at `down` (its own coordinates). */
    juce::MouseEvent Event(juce::Component& component, juce::Point<float> at, juce::Point<float> down)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                &component, juce::Time(mTime), down, juce::Time(mTime), 1, at != down);
    }
    /** A press at `from`, a drag to each point and a release at the last, on the component. */
    void Drag(juce::Component& component, juce::Point<float> from, const std::vector<juce::Point<float>>& to)
    {
        component.mouseDown(Event(component, from, from));
        for (const juce::Point<float>& point : to)
            component.mouseDrag(Event(component, point, from));
        component.mouseUp(Event(component, to.empty() ? from : to.back(), from));
    }
    /** A file of the test's scratch folder. */
    static std::string Scratch(const std::string& name)
    {
        const char* folder = std::getenv("ORVELLA_TEST_TMP");
        return std::string(folder != nullptr ? folder : "/tmp") + "/" + name;
    }
    /** Writes the component's painting to the test's scratch folder, to look at. */
    static void Keep(juce::Component& component, const std::string& name)
    {
        const juce::File file(Scratch(name + ".png"));
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(
            component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f), out);
    }
};
} // namespace curvestest
