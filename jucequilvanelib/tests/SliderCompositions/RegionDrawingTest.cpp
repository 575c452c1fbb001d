// The highlighted region as the views draw it: the soft bar outlines the part
// of its bar between the region's ends, the soft knobs fill a band just
// inside the ring over the region's angles, add a halo while the region is
// hovered and edge ticks outside the ring while it is editable.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "SliderFixture.h"

#include "widgets/sliders/common/ISlider.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace slidertest;

constexpr unsigned kRegion = 71;

/** The sliders' model with "Region", a data parameter of 8 bytes that
    starts with the region the test sets. */
class RegionModel : public ModelBuilder
{
public:
    RegionModel(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                std::vector<Call>& calls, std::string block)
        : ModelBuilder(presets, midi, root, calls), mBlock(std::move(block))
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId != kRegion)
            return ModelBuilder::CreateParameterController(paramId, flags, context);
        auto controller = std::make_unique<FakeController>(paramId, mCalls);
        controller->mIsData = true;
        controller->mData = mBlock;
        return controller;
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        found = name == "Region";
        return found ? kRegion : ModelBuilder::GetParamIdFromName(context, name, found);
    }

    std::string mBlock;
};

std::string RegionBytes(float start, float end)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &start, 4);
    std::memcpy(bytes.data() + 4, &end, 4);
    return bytes;
}

/** Region parameters: "Region" holds it, One shows it, Gain makes it
    editable, Steps hovers it (each switch at its model default until set). */
constexpr const char* kRegionParams = R"(<multiple_params param="Region" title="highlighted-region"/>
    <multiple_params param="One" title="highlight-on"/>
    <multiple_params param="Gain" title="highlight-edit"/>
    <multiple_params param="Steps" title="highlight-hover"/>)";

class RegionDrawingTest : public SliderFixture
{
protected:
    /** Builds one composed "highlight" slider titled "R" over the region. */
    void BuildRegion(const std::string& view, const std::string& attributes, float start, float end)
    {
        const std::string folder = testsupport::FreshScratchFolder("region-drawing");
        const std::string path = folder + "/gui.xml";
        std::ofstream(path) << "<rootnode><components w=\"400\" h=\"300\"><" << view
                            << " title=\"R\" param=\"Volume\" type=\"highlight\" highlight-color=\"FF00FF00\" "
                            << attributes << ">" << kRegionParams << "</" << view << "></components></rootnode>";
        mModel.reset();
        mModel = std::make_unique<RegionModel>(&mPresets, &mMidi, mRoot.get(), mCalls, RegionBytes(start, end));
        ASSERT_TRUE(BuildFile(path)) << mModel->GetBuildError();
    }
    lib::ISlider& Slider() { return Built<lib::ISlider>("R"); }
    /** Sets a switch parameter of the region as the host would. */
    void Switch(unsigned id, float value) { mModel->Controller(id).Change(value); }

    juce::Image Snapshot() { return Slider().createComponentSnapshot(Slider().getLocalBounds(), true, 1.0f); }

    static bool IsRegionGreen(juce::Colour pixel)
    {
        return pixel.getAlpha() > 200 && pixel.getGreen() > 200 && pixel.getRed() < 40 && pixel.getBlue() < 40;
    }
};

TEST_F(RegionDrawingTest, ASoftBarOutlinesTheRegionOfItsBar)
{
    // 200 x 40, horizontal, an opaque black bar without a value span.
    BuildRegion("softbar", R"(horizontal="1" w="200" h="40" bg-color="FF000000" fg-color="00000000")", 0.25f, 0.75f);
    Switch(kOne, 1.0f);
    juce::Image image = Snapshot();
    struct Probe
    {
        int mX;
        int mY;
        bool mOnOutline;
    };
    // The outline runs from x = 50 to 150 around the whole height.
    for (const Probe probe : {Probe{50, 20, true}, Probe{149, 20, true}, Probe{100, 0, true}, Probe{100, 39, true},
                              Probe{100, 20, false}, Probe{30, 0, false}, Probe{170, 39, false}, Probe{48, 20, false}})
        EXPECT_EQ(IsRegionGreen(image.getPixelAt(probe.mX, probe.mY)), probe.mOnOutline)
            << probe.mX << "," << probe.mY << ": " << image.getPixelAt(probe.mX, probe.mY).toDisplayString(true);

    // Hidden by its switch, the region leaves the bar as it was.
    Switch(kOne, 0.0f);
    image = Snapshot();
    EXPECT_EQ(image.getPixelAt(50, 20).getARGB(), 0xFF000000u);
    EXPECT_EQ(image.getPixelAt(100, 0).getARGB(), 0xFF000000u);
}

TEST_F(RegionDrawingTest, AVerticalSoftBarOutlinesFromTheBottom)
{
    BuildRegion("softbar", R"(w="40" h="200" bg-color="FF000000" fg-color="00000000")", 0.0f, 0.25f);
    Switch(kOne, 1.0f);
    const juce::Image image = Snapshot();
    EXPECT_TRUE(IsRegionGreen(image.getPixelAt(20, 150)));  // the upper edge, at 1 - 0.25
    EXPECT_TRUE(IsRegionGreen(image.getPixelAt(20, 199)));  // the lower edge
    EXPECT_FALSE(IsRegionGreen(image.getPixelAt(20, 175))); // inside
    EXPECT_FALSE(IsRegionGreen(image.getPixelAt(20, 100))); // above the region
}

TEST_F(RegionDrawingTest, SoftKnobsFillABandInsideTheRingOverTheRegion)
{
    // 100 x 100 knobs with invisible rings: H = 50, ring thickness 0.4, so
    // the band lies between radii 19 and 29, over the angles of 0.4..0.6
    // (about 30 degrees each side of the top).
    for (const char* view : {"softknob", "slidingknob"})
    {
        BuildRegion(view, R"(w="100" h="100" bg-color="00000000" fg-color="00000000")", 0.4f, 0.6f);
        Switch(kOne, 1.0f);
        const juce::Image image = Snapshot();
        const auto at = [&image](float radius, float degrees) {
            const float angle = degrees * juce::MathConstants<float>::pi / 180.0f;
            return image.getPixelAt(juce::roundToInt(50.0f + radius * std::sin(angle) - 0.5f),
                                    juce::roundToInt(50.0f - radius * std::cos(angle) - 0.5f));
        };
        EXPECT_TRUE(IsRegionGreen(at(24.0f, 0.0f))) << view;
        EXPECT_TRUE(IsRegionGreen(at(24.0f, 25.0f))) << view;
        EXPECT_TRUE(IsRegionGreen(at(24.0f, -25.0f))) << view;
        EXPECT_EQ(at(24.0f, 40.0f).getAlpha(), 0) << view;  // past the region's end
        EXPECT_EQ(at(24.0f, -90.0f).getAlpha(), 0) << view; // before its start
        EXPECT_EQ(at(40.0f, 0.0f).getAlpha(), 0) << view;   // in the ring itself
        EXPECT_EQ(at(12.0f, 0.0f).getAlpha(), 0) << view;   // towards the centre
    }
}

TEST_F(RegionDrawingTest, AHoveredRegionGlowsAroundItsBand)
{
    BuildRegion("softknob", R"(w="100" h="100" bg-color="00000000" fg-color="00000000")", 0.4f, 0.6f);
    Switch(kOne, 1.0f);
    EXPECT_EQ(Snapshot().getPixelAt(50, 15).getAlpha(), 0); // in the ring, above the band
    Switch(kSteps, 1.0f);                                   // hovered
    const juce::Image image = Snapshot();
    EXPECT_GT(image.getPixelAt(50, 15).getAlpha(), 10);
    EXPECT_GT(image.getPixelAt(50, 15).getGreen(), image.getPixelAt(50, 15).getRed());
    EXPECT_TRUE(IsRegionGreen(image.getPixelAt(50, 26))); // the band itself stays
    EXPECT_EQ(image.getPixelAt(50, 95).getAlpha(), 0);    // the bottom of the knob stays clear
}

TEST_F(RegionDrawingTest, AnEditableRegionShowsTicksAtItsEdgesOutsideASmallerRing)
{
    // Radius 0.8 with a visible centre: the ring spans radii 24..40, the
    // ticks 44..45.8 at the angles of 0.4 and 0.6 (about 30.6 degrees from
    // the top on either side).
    BuildRegion("softknob",
                R"(w="100" h="100" radius="0.8" center-color="FF202020" bg-color="00000000")"
                R"( fg-color="00000000")",
                0.4f, 0.6f);
    Switch(kOne, 1.0f);
    const auto tick = [this](float side) {
        const juce::Image image = Snapshot();
        const float angle = side * 0.534f;
        return image.getPixelAt(static_cast<int>(50.0f + 44.9f * std::sin(angle)),
                                static_cast<int>(50.0f - 44.9f * std::cos(angle)));
    };
    EXPECT_EQ(tick(-1.0f).getAlpha(), 0); // not editable: no ticks
    Switch(kGain, 1.0f);                  // editable
    EXPECT_TRUE(IsRegionGreen(tick(-1.0f))) << tick(-1.0f).toDisplayString(true);
    EXPECT_TRUE(IsRegionGreen(tick(1.0f))) << tick(1.0f).toDisplayString(true);
    const juce::Image image = Snapshot();
    EXPECT_EQ(image.getPixelAt(50, 6).getAlpha(), 0); // between the ticks, at their radius

    // Without "highlight-display-extremities" an editable region has no ticks.
    BuildRegion("softknob",
                R"(w="100" h="100" radius="0.8" center-color="FF202020" bg-color="00000000")"
                R"( fg-color="00000000" highlight-display-extremities="0")",
                0.4f, 0.6f);
    Switch(kOne, 1.0f);
    Switch(kGain, 1.0f);
    EXPECT_EQ(tick(-1.0f).getAlpha(), 0);
}
} // namespace
