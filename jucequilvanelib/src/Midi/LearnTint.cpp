#include "Midi/LearnTint.h"

#include "Midi/MidiLearnBinding.h"

namespace Quilvane::JuceQuilvaneLib
{
bool PaintLearnOverlayInShape(juce::Graphics& g, const MidiLearnBinding& learn, int paramId, const juce::Image& image,
                              juce::Rectangle<int> area)
{
    if (!learn.PaintLearnOverlay(g, paramId))
        return false;
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(area.getPosition());
    if (!MidiAssignable::TintImage(g, image, area.getWidth(), area.getHeight()))
        g.fillRect(0, 0, area.getWidth(), area.getHeight());
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
