// A paint of the drawn keyboard after the first allocates nothing of its own:
// its keys of plain looks (solid colours and borders, as the product's) are
// drawn in the keyboard's paint, with no saved state or narrowed clip per key.
// What is left is the toolkit's own saved state around any component's paint.
// The allocation counter replaces the allocation functions of the whole
// process, so this file is a program of its own.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "widgets/buttons/common/IButton.h"
#include "widgets/keyboards/SoftKeyboard.h"

#include "AllocationCounting.h"

#include <string>

namespace softkeyboardallocationtest
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::SoftKeyboard;

/** A component that fills itself with one colour, for the toolkit's floor. */
class Filled : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.fillRect(getLocalBounds());
    }
};

class SoftKeyboardPaintAllocationTest : public ControlsFixture
{
};

TEST_F(SoftKeyboardPaintAllocationTest, APaintAfterTheFirstAllocatesNoMoreThanAnyComponentsPaint)
{
    // A piano's 88 keys over as many parameters, some held, in the product's look.
    const std::string keys =
        R"(<soft-keyboard title="Keys" x="0" y="0" w="832" h="40" param="Param0" nb-keys="88" first-midi-note="21">
             <ibutton title="Keys White Key Template" w="16" h="40" bg-color="FFE4E7EB" active-bg-color="FF5C7FA3"
                      border-color="FF202428" active-border-color="FF202428" border-thickness="1"
                      active-border-thickness="1"/>
             <ibutton title="Keys Black Key Template" w="9" h="24" bg-color="FF202428" active-bg-color="FF5C7FA3"
                      border-color="FF1E2227" active-border-color="FF1E2227" border-thickness="1"
                      active-border-thickness="1"/>
           </soft-keyboard>)";
    ASSERT_TRUE(BuildText(keys)) << mBuilder->GetBuildError();
    SoftKeyboard& keyboard = BuiltAs<SoftKeyboard>("Keys");
    ASSERT_EQ(keyboard.GetNbKeys(), 88);
    for (unsigned held : {0u, 1u, 39u, 40u, 87u})
        mBuilder->Controller(kFirstNumbered + held)->Change(1.0f);

    juce::Image image(juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
    juce::Graphics g(image);
    const auto paintKeyboard = [&] { keyboard.paintEntireComponent(g, false); };
    paintKeyboard();
    Filled filled;
    filled.setSize(keyboard.getWidth(), keyboard.getHeight());
    const auto paintFilled = [&] { filled.paintEntireComponent(g, false); };
    paintFilled();

    EXPECT_EQ(allocationcounting::CountAllocations(paintKeyboard), allocationcounting::CountAllocations(paintFilled));
    // The keyboard's own drawing, in a state already saved.
    const juce::Graphics::ScopedSaveState saved(g);
    g.setColour(juce::Colours::black);
    EXPECT_EQ(allocationcounting::CountAllocations([&] { keyboard.paint(g); }), 0);
    // The keys were drawn: a held key in its pressed colour.
    keyboard.paintEntireComponent(g, false);
    const juce::Rectangle<int> c3 = keyboard.GetKey(39)->getBounds();
    EXPECT_EQ(image.getPixelAt(c3.getCentreX(), c3.getBottom() - 5), juce::Colour(0xFF5C7FA3u));
}
} // namespace softkeyboardallocationtest
