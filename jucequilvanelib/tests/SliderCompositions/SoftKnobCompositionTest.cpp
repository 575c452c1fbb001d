// The composed soft knobs (and the knobs drawn like them): the hit-test
// radius in whole pixels of distance, the centre whose presses reach no
// feature unless the features may intercept it, and the centre image of a
// soft image knob before its height is known.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include "widgets/sliders/SliderComposer.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
#include "widgets/sliders/features/WithMouseDownParam.h"
#include "widgets/sliders/views/SoftImageKnob.h"
#include "widgets/sliders/views/SoftKnob.h"

#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using SoftKnobCompositionTest = KnobAndStripFixture;

TEST_F(SoftKnobCompositionTest, TheHitTestRadiusCountsWholePixelsOfDistance)
{
    // 100 x 60 with radius 1: the limit is 30.
    ASSERT_TRUE(BuildComponents(R"(<softknob title="K" param="Volume" w="100" h="60" type="ghost" hittest-radius="1"/>
                                   <slidingknob title="S" param="Volume" w="100" h="60" hittest-radius="1"/>)"))
        << mModel->GetBuildError();
    for (const char* name : {"K", "S"})
    {
        auto& knob = Built<lib::ISlider>(name);
        EXPECT_TRUE(knob.hitTest(80, 30)) << name;  // 30 away
        EXPECT_FALSE(knob.hitTest(81, 30)) << name; // 31 away
        EXPECT_TRUE(knob.hitTest(80, 31)) << name;  // 30.02 away
        EXPECT_TRUE(knob.hitTest(50, 30)) << name;
        EXPECT_FALSE(knob.hitTest(0, 0)) << name;
    }
}

TEST_F(SoftKnobCompositionTest, EveryKnobTypeHitsExactlyWithinItsRadius)
{
    const std::vector<float> radii = {0.5f, 0.8f, 1.0f};
    for (const std::string view : {"softknob", "softimageknob", "slidingknob"})
    {
        std::vector<std::string> types = BuiltTypeNames(view);
        types.insert(types.begin(), "");
        std::string components;
        for (std::size_t t = 0; t < types.size(); ++t)
            for (std::size_t r = 0; r < radii.size(); ++r)
                components += Element(view, types[t], "K" + std::to_string(t) + "_" + std::to_string(r),
                                      " hittest-radius=\"" + std::to_string(radii[r]) + "\"", "48", "36");
        ASSERT_TRUE(BuildComponents(components)) << view << ": " << mModel->GetBuildError();
        for (std::size_t t = 0; t < types.size(); ++t)
            for (std::size_t r = 0; r < radii.size(); ++r)
            {
                auto& knob = Built<lib::ISlider>("K" + std::to_string(t) + "_" + std::to_string(r));
                ASSERT_EQ(knob.getWidth(), 48);
                const float limit = 18.0f * radii[r];
                int mismatches = 0;
                for (int y = 0; y < 36; ++y)
                    for (int x = 0; x < 48; ++x)
                    {
                        const bool inside = std::floor(std::hypot(static_cast<float>(x) - 24.0f,
                                                                  static_cast<float>(y) - 18.0f)) <= limit;
                        mismatches += knob.hitTest(x, y) != inside;
                    }
                EXPECT_EQ(mismatches, 0) << view << " '" << types[t] << "' radius " << radii[r];
            }
    }
}

TEST_F(SoftKnobCompositionTest, WithoutARadiusOrWithoutAlphaHitTestTheWholeKnobHits)
{
    ASSERT_TRUE(BuildComponents(R"(<softknob title="Plain" param="Volume" w="100" h="60" type="fader" fader-size="8"/>
        <softknob title="All" param="Volume" w="100" h="60" type="fader" fader-size="8" hittest-radius="0.5"
                  alpha-hit-test="0"/>)"))
        << mModel->GetBuildError();
    for (const char* name : {"Plain", "All"})
        for (const juce::Point<int> point : {juce::Point<int>(0, 0), juce::Point<int>(99, 59)})
            EXPECT_TRUE(Built<lib::ISlider>(name).hitTest(point.x, point.y)) << name << " " << point.toString();
}

} // namespace

// Made once, with the soft knob's other compositions.
extern template class Quilvane::JuceQuilvaneLib::SliderComposer<Quilvane::JuceQuilvaneLib::SoftKnob,
                                                                Quilvane::JuceQuilvaneLib::MouseDownParam,
                                                                Quilvane::JuceQuilvaneLib::WithMouseDownParam>;

namespace
{
/** The soft knob whose press writes the parameter titled "mouse-down-param",
    with the pointer's zone set by the test. */
class ZonedKnob : public lib::ComposedSlider<lib::SoftKnob, lib::MouseDownParam>
{
public:
    using Composed = lib::ComposedSlider<lib::SoftKnob, lib::MouseDownParam>;
    using Composed::Composed;
    void SetZone(int zone) { mHoverZone = zone; }
};

TEST_F(SoftKnobCompositionTest, APressOnTheCentreReachesNoFeatureUnlessTheyInterceptIt)
{
    ASSERT_TRUE(BuildComponents(""));
    struct Case
    {
        const char* mAttributes;
        int mZone;
        bool mFeatureWrites;
    };
    for (const Case& c : {
             Case{R"(center-color="FF303030")", 0, false},
             Case{R"(center-color="FF303030")", 1, true},
             Case{R"(center-color="FF303030")", 2, true},
             Case{R"(center-color="FF303030" features-intercept-center="1")", 0, true},
             // Without a centre there is no centre to keep.
             Case{R"(center-size="0.3")", 0, true},
         })
    {
        std::string text = std::string("<softknob ") + c.mAttributes + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        ZonedKnob knob("K", lib::ISliderAttribute(), mModel.get(), {kVolume, kOne});
        knob.SetSpecificAttributes(document.first_node(), mModel->GetShared());
        knob.setSize(60, 60);
        knob.SetZone(c.mZone);
        mCalls.clear();

        const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {30.0f, 30.0f},
                                     juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob,
                                     juce::Time::getCurrentTime(), {30.0f, 30.0f}, juce::Time::getCurrentTime(), 1,
                                     false);
        int paramId = static_cast<int>(kPan);
        EXPECT_FALSE(knob.HandleMouseEvent(lib::ISlider::kMouseDown, press, paramId)) << text;
        EXPECT_EQ(!Kinds(kOne).empty(), c.mFeatureWrites) << text << " zone " << c.mZone;
        // On the centre the press acts on the main parameter, whatever it was.
        const bool onCentre = c.mZone == 0 && std::string(c.mAttributes).find("color") != std::string::npos;
        EXPECT_EQ(paramId, static_cast<int>(onCentre ? kVolume : kPan)) << text;
    }
}

TEST_F(SoftKnobCompositionTest, ACentreImageIsDrawnUnscaledWhileTheLoadedHeightIsZero)
{
    ASSERT_TRUE(BuildComponents(""));
    const std::string text = R"(<softimageknob center-image="frame0.png" center-image-x="15" center-image-y="15"
                                               center-image-w="10" center-image-h="10"/>)";
    std::string copy = text;
    rapidxml::xml_document<> document;
    document.parse<0>(copy.data());
    std::unique_ptr<lib::ISlider> slider =
        lib::CreateSliderFromNames("softimageknob", "ghost", lib::ISliderAttribute(), "I", mModel.get(), {kVolume});
    auto& knob = dynamic_cast<lib::SoftImageKnob&>(*slider);
    knob.SetSpecificAttributes(document.first_node(), mModel->GetShared());
    knob.setSize(40, 0);
    knob.UpdateAfterChildrenLoading();
    knob.setSize(40, 40);
    EXPECT_EQ(knob.GetCenterImageRect(), juce::Rectangle<float>(15.0f, 15.0f, 10.0f, 10.0f));
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    EXPECT_NO_THROW(knob.paintEntireComponent(g, true));
    // The centre image lies where the rectangle says.
    EXPECT_EQ(image.getPixelAt(20, 20).getARGB(), mFrames[0].mArgb);
    // Loaded at 40 and grown to 60: the rectangle follows by 1.5.
    knob.UpdateAfterChildrenLoading();
    knob.setSize(60, 60);
    EXPECT_EQ(knob.GetCenterImageRect(), juce::Rectangle<float>(22.5f, 22.5f, 15.0f, 15.0f));
}
} // namespace

namespace
{
TEST_F(SoftKnobCompositionTest, ASoftImageKnobsMapIsTheSoftKnobsWithNineImageEntriesMore)
{
    struct Entry
    {
        const char* mName;
        lib::DeclarativeUI::AttributeValue mDefault;
    };
    using Value = lib::DeclarativeUI::AttributeValue;
    const std::vector<Entry> added = {
        {"center-image", Value(std::string())},
        {"center-hover-image", Value(std::string())},
        {"span-hover-image", Value(std::string())},
        {"bg-image-color", Value(Value::Colour{0x00FFFFFFu})},
        {"span-hover-image-color", Value(Value::Colour{0x00FFFFFFu})},
        {"center-image-x", Value(0.0f)},
        {"center-image-y", Value(0.0f)},
        {"center-image-w", Value(-1.0f)},
        {"center-image-h", Value(-1.0f)},
    };
    lib::ISliderAttribute settings;
    std::vector<std::string> types = BuiltTypeNames("softimageknob");
    for (const std::string& type : types)
    {
        const auto image = lib::CreateSliderFromNames("softimageknob", type, settings, "I", nullptr, {0u});
        const auto knob = lib::CreateSliderFromNames("softknob", type, settings, "K", nullptr, {0u});
        const auto& map = image->GetAttributesMap();
        EXPECT_EQ(map.GetTypeName(), "softimageknob");
        EXPECT_EQ(map.GetSize(), knob->GetAttributesMap().GetSize() + added.size()) << type;
        for (const Entry& entry : added)
            EXPECT_EQ(map.FindAttribute(entry.mName).mDefault, entry.mDefault) << type << " " << entry.mName;
    }
    // The rectangle is read and written by name.
    const auto image = lib::CreateSliderFromNames("softimageknob", "fader", settings, "I", nullptr, {0u});
    auto& knob = dynamic_cast<lib::SoftImageKnob&>(*image);
    image->GetAttributesMap().FindAttribute("center-image-w").mSetter(*image, Value(12.0f));
    EXPECT_EQ(knob.GetCenterImageRect().getWidth(), 12.0f);
}
} // namespace

namespace
{
/** The pixel of a 60 x 60 knob's ring (radius 18 to 30) in the middle of
    its thickness at a normalised position. */
juce::Point<float> RingPoint(const lib::SoftKnob& knob, float position)
{
    const float angle = knob.AngleOf(position);
    return {30.0f + 24.0f * std::sin(angle), 30.0f - 24.0f * std::cos(angle)};
}

TEST_F(SoftKnobCompositionTest, TheThumbOfEverySlidingKnobTypeFollowsTheValue)
{
    std::vector<std::string> types = BuiltTypeNames("slidingknob");
    types.insert(types.begin(), "");
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
        components += Element("slidingknob", types[index], "S" + std::to_string(index),
                              R"( thumb-angle="0.8" fg-color="FFFF0000" bg-color="FF0000FF")");
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    int checked = 0;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& knob = Built<lib::SoftKnob>("S" + std::to_string(index));
        auto& slider = dynamic_cast<lib::ISlider&>(knob);
        if (slider.HasPaintingFeatures())
            continue;
        // The thumb spans 0.8 / (2 * 2.670354) of the travel; its middle
        // goes from half that at 0 to one minus half that at 1.
        const float half = 0.8f / (2.0f * 2.670354f) / 2.0f;
        auto& controller = dynamic_cast<ModelController&>(*slider.GetParamController(0));
        for (const float value : {0.0f, 1.0f})
        {
            controller.Change(value);
            const float middle = value == 0.0f ? half : 1.0f - half;
            EXPECT_EQ(PixelOf(knob, RingPoint(knob, middle)).getARGB(), 0xFFFF0000u) << value;
            EXPECT_EQ(PixelOf(knob, RingPoint(knob, 1.0f - middle)).getARGB(), 0xFF0000FFu) << value;
        }
        ++checked;
    }
    EXPECT_GE(checked, 10);
}
} // namespace

namespace
{
TEST_F(SoftKnobCompositionTest, ADragFromTheCentreEditsTheMainParameterAndFromTheRingTheModulationAmount)
{
    struct Case
    {
        const char* mIntercept;
        juce::Point<float> mStart;
        bool mAmountEdited;
    };
    const juce::Point<float> centre(30.0f, 30.0f);
    const juce::Point<float> ring(30.0f, 6.0f);
    // With the features allowed on the centre the modulation display is
    // asked, but it takes no press for itself: the centre's rule still
    // makes the press act on the main parameter.
    for (const Case& c :
         {Case{"0", centre, false}, Case{"0", ring, true}, Case{"1", centre, false}, Case{"1", ring, true}})
    {
        ASSERT_TRUE(BuildComponents(
            Element("softknob", "modulation", "K",
                    std::string(" x=\"0\" y=\"0\" features-intercept-center=\"") + c.mIntercept + "\"")))
            << mModel->GetBuildError();
        auto& knob = Built<lib::SoftKnob>("K");
        dynamic_cast<lib::WithModulationDisplay&>(knob).SetModulationShown(true);
        juce::ComponentPeer& peer = ShowInWindow();
        mCalls.clear();
        // The pointer comes in from the ring, so the zone is known when it stops.
        Pointer(peer, ring.translated(0.0f, 1.0f), false);
        Pointer(peer, c.mStart, false);
        Pointer(peer, c.mStart, true);
        for (int step = 1; step <= 4; ++step)
            Pointer(peer, c.mStart.translated(0.0f, -5.0f * static_cast<float>(step)), true);
        Pointer(peer, c.mStart.translated(0.0f, -20.0f), false);
        EXPECT_EQ(Count(kGain, "perform") > 0, c.mAmountEdited) << c.mIntercept << " " << c.mStart.toString();
        EXPECT_EQ(Count(kVolume, "perform") > 0, !c.mAmountEdited) << c.mIntercept << " " << c.mStart.toString();
        mRoot->removeFromDesktop();
    }
}
} // namespace

namespace
{
TEST_F(SoftKnobCompositionTest, EverySoftImageKnobTypeDrawsItsCentreImageInItsRectangle)
{
    std::vector<std::string> types = BuiltTypeNames("softimageknob");
    types.insert(types.begin(), "");
    std::string components;
    // The image's own size (20 x 20) at the top left corner, outside the ring.
    for (std::size_t index = 0; index < types.size(); ++index)
        components += Element("softimageknob", types[index], "I" + std::to_string(index));
    // Relative to the knob's size at the end of loading: (15, 15, 30, 30).
    components += Element("softimageknob", "fader", "Relative",
                          R"( center-image-relative-x="0.25" center-image-relative-y="0.25")"
                          R"( center-image-relative-w="0.5" center-image-relative-h="0.5")");
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    int checked = 0;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        auto& knob = Built<lib::SoftImageKnob>("I" + std::to_string(index));
        EXPECT_EQ(knob.GetCenterImageRect(), juce::Rectangle<float>(0.0f, 0.0f, 20.0f, 20.0f)) << types[index];
        if (knob.HasPaintingFeatures() || knob.GetMainValueDisplayState() != 0)
            continue;
        EXPECT_EQ(PixelOf(knob, {5.0f, 5.0f}).getARGB(), mFrames[0].mArgb) << types[index];
        ++checked;
    }
    EXPECT_GE(checked, 10);
    EXPECT_EQ(Built<lib::SoftImageKnob>("Relative").GetCenterImageRect(),
              juce::Rectangle<float>(15.0f, 15.0f, 30.0f, 30.0f));
}
} // namespace
