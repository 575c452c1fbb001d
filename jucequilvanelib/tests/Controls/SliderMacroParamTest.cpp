// A slider's binding takes its macro parameter from the element
// ("macro-param-id", with the style as fallback and constants applied): a
// controller of that parameter, made by the builder. A name the builder
// does not know binds none and says so.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include <string>

namespace
{
using namespace slidertest;
using SliderMacroParamTest = SliderFixture;

TEST_F(SliderMacroParamTest, TheElementBindsTheMacroParameterAndAnUnknownOneIsLogged)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="Named" param="Volume" w="40" h="40" macro-param-id="Pan"/>
                             <softbar title="Styled" param="Volume" type="ghost" x="50" w="20" h="60"
                                      predefined-style="macro"/>
                             <textslider title="Numbered" param="Volume" x="80" w="60" h="20" macro-param-id="9"/>
                             <softknob title="Unknown" param="Volume" x="150" w="40" h="40"
                                       macro-param-id="Missing"/>
                             <softknob title="Plain" param="Volume" x="200" w="40" h="40"/>)",
                          R"(<predefined-styles><predefined-style title="macro" macro-param-id="Gain"/>
                             </predefined-styles>)"))
        << mModel->GetBuildError();
    struct Case
    {
        const char* mSlider;
        int mMacro;
    };
    for (const Case& c : {Case{"Named", static_cast<int>(kPan)}, Case{"Styled", static_cast<int>(kGain)},
                          Case{"Numbered", static_cast<int>(kOne)}, Case{"Unknown", -1}, Case{"Plain", -1}})
    {
        const ui::IParameterController* macro = Built<lib::ISlider>(c.mSlider).GetMacroController();
        EXPECT_EQ(macro != nullptr ? static_cast<int>(macro->GetParamId()) : -1, c.mMacro) << c.mSlider;
    }
    EXPECT_EQ(mLog.LinesWith("Unknown: macro parameter 'Missing' not found").size(), 1u);
    // The macro parameter is the binding's own: the slider's parameters stay as declared.
    EXPECT_EQ(Built<lib::ISlider>("Named").GetParamCount(), 1u);
}
} // namespace
