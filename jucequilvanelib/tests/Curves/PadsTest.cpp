// The pads over a small fake parameter set: the XY pad's pin follows a click
// and writes both values in one host edit, the vocal filter pad keeps its
// handle inside its disk, the parameter pin follows its two values and its
// drags, the ribbon bends around its press point and springs back to the
// centre, and the scale's ticks leave out the values that would crowd each
// other. Elements the widgets cannot build are refused with a message that
// names them.

#include "../Builder/JournalingUndo.h"
#include "CurvesFixture.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/XMLUtils.h"
#include "widgets/curves/GraduationComponent.h"
#include "widgets/curves/MatrixHighlight.h"
#include "widgets/curves/MatrixLine.h"
#include "widgets/curves/Ribbon.h"
#include "widgets/curves/VocalFilterComponentXY.h"
#include "widgets/curves/XYPad.h"
#include "widgets/curves/XYParameterPin.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace padstest
{
using namespace framelasttest;
namespace lib = Quilvane::JuceQuilvaneLib;

constexpr unsigned kPadX = kFirstNumbered + 1;
constexpr unsigned kPadY = kFirstNumbered + 2;
constexpr unsigned kVowel = kFirstNumbered + 3;
constexpr unsigned kShift = kFirstNumbered + 4;
constexpr unsigned kBend = kFirstNumbered + 5;
constexpr unsigned kPinX = kFirstNumbered + 6;
constexpr unsigned kPinY = kFirstNumbered + 7;

class PadsTest : public curvestest::CurvesFixture
{
protected:
    void SetUp() override
    {
        mPresets.mUndoSystem = &mUndo;
        ASSERT_TRUE(Build("pads.xml")) << mBuilder->GetBuildError();
    }
    lib::XYPad& Pad() { return BuiltAs<lib::XYPad>("Pad"); }
    lib::VocalFilterComponentXY& Vocal() { return BuiltAs<lib::VocalFilterComponentXY>("Vocal"); }
    lib::XYParameterPin& Pin() { return BuiltAs<lib::XYParameterPin>("Pin"); }
    lib::Ribbon& Strip() { return BuiltAs<lib::Ribbon>("Ribbon"); }
    lib::GraduationComponent& Scale(const std::string& name) { return BuiltAs<lib::GraduationComponent>(name); }
    FakeController& Param(unsigned id)
    {
        FakeController* controller = mBuilder->Controller(id);
        EXPECT_NE(controller, nullptr) << id;
        return *controller;
    }

    buildertest::JournalingUndo mUndo;

    /** Every value set on the parameter, in order (a set or a perform). */
    std::vector<float> Written(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && (call.mWhat == "perform" || call.mWhat == "set"))
                values.push_back(call.mValue);
        return values;
    }
};

TEST_F(PadsTest, AClickInTheMiddleOfThePadWritesHalfAndHalfAndCentresThePin)
{
    ASSERT_NE(Pad().GetPin(), nullptr);
    Drag(Pad(), {100.0f, 50.0f}, {});
    ASSERT_FALSE(Written(kPadX).empty());
    EXPECT_FLOAT_EQ(Written(kPadX).back(), 0.5f);
    EXPECT_FLOAT_EQ(Written(kPadY).back(), 0.5f);
    EXPECT_EQ(Pad().GetPin()->getBounds(), juce::Rectangle<int>(90, 40, 20, 20));
    // Each write a whole host edit; the click one step of the edit history.
    EXPECT_EQ(Kinds(kPadX), (std::vector<std::string>{"set"}));
    EXPECT_EQ(Kinds(kPadY), (std::vector<std::string>{"set"}));
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p101 / p102", "end"}));
    // The pin's pixels are where the values put it.
    EXPECT_TRUE(ColoursNear(PixelOf(Pad(), 100, 50), juce::Colour(0xFFFFFF00u), 2));
    EXPECT_TRUE(ColoursNear(PixelOf(Pad(), 20, 50), juce::Colour(0xFF000000u), 2));
    Keep(Pad(), "xypad");
}

TEST_F(PadsTest, ThePadsCornersAndAPressOutsideThePinWithoutJumping)
{
    const struct
    {
        int x, y;
        float valueX, valueY;
    } rows[] = {{0, 0, 0.0f, 1.0f},
                {200, 100, 1.0f, 0.0f},
                {10, 10, 0.0f, 1.0f},
                {100, 90, 0.5f, 0.0f},
                {55, 30, 0.25f, 0.75f}};
    for (const auto& row : rows)
    {
        float x = -1.0f;
        float y = -1.0f;
        Pad().PositionToValues(row.x, row.y, x, y);
        EXPECT_FLOAT_EQ(x, row.valueX) << row.x << "," << row.y;
        EXPECT_FLOAT_EQ(y, row.valueY) << row.x << "," << row.y;
    }
    Pad().mJumpToMouse = false;
    // The pin sits at (0, 80) for the values 0 and 0; a press away from it changes nothing.
    Drag(Pad(), {150.0f, 20.0f}, {{160.0f, 30.0f}});
    EXPECT_TRUE(Written(kPadX).empty());
    EXPECT_TRUE(Kinds(kPadX).empty());
    EXPECT_TRUE(mUndo.mJournal.empty());
    // A press on the pin drags its centre under the pointer.
    Drag(Pad(), {10.0f, 90.0f}, {{100.0f, 50.0f}});
    ASSERT_FALSE(Written(kPadX).empty());
    EXPECT_FLOAT_EQ(Written(kPadX).back(), 0.5f);
    EXPECT_FLOAT_EQ(Written(kPadY).back(), 0.5f);
}

TEST_F(PadsTest, TheLockKeepsThePinOnlyWhileItIsOn)
{
    // Built in code: a pad with a lock and "force-lock" 0.
    ui::ParametersAttributes declared;
    declared.mGenerator = mBuilder.get();
    declared.mParamIds = {static_cast<int>(kPadX), static_cast<int>(kPadY), static_cast<int>(kFirstNumbered + 8)};
    declared.mParamTitles = {"XYPad X", "XYPad Y", "XYPad Lock"};
    lib::XYPad pad("Locked", declared);
    auto pin = std::make_unique<ui::SmartComponent>("Locked Pin");
    pin->setBounds(0, 0, 20, 20);
    pad.setBounds(0, 0, 200, 100);
    pad.addAndMakeVisible(*pin);
    pad.AddChildEntry(pin.get());
    pad.mForceLock = false;
    pad.UpdateAfterChildrenLoading();
    ASSERT_TRUE(pad.HasLock());
    EXPECT_FALSE(pin->isVisible());
    Param(kFirstNumbered + 8).Change(1.0f);
    EXPECT_TRUE(pin->isVisible());
    Param(kFirstNumbered + 8).Change(0.0f);
    EXPECT_FALSE(pin->isVisible());
}

TEST_F(PadsTest, TheVocalPadKeepsItsHandleInsideItsDisk)
{
    const struct
    {
        juce::Point<float> pointer;
        juce::Point<float> pad;
    } rows[] = {{{100.0f, 50.0f}, {100.0f, 50.0f}},
                {{100.0f, 100.0f}, {85.355339f, 85.355339f}},
                {{50.0f, 50.0f}, {50.0f, 50.0f}},
                {{0.0f, 50.0f}, {0.0f, 50.0f}},
                {{50.0f, -50.0f}, {50.0f, 0.0f}}};
    for (const auto& row : rows)
    {
        const juce::Point<float> p = Vocal().ConstrainToDisk(row.pointer);
        EXPECT_NEAR(p.x, row.pad.x, 1e-3) << row.pointer.toString();
        EXPECT_NEAR(p.y, row.pad.y, 1e-3) << row.pointer.toString();
    }
    Drag(Vocal(), {50.0f, 50.0f}, {{80.0f, 80.0f}, {100.0f, 100.0f}});
    ASSERT_FALSE(Written(kVowel).empty());
    EXPECT_NEAR(Written(kVowel).back(), 0.854f, 1e-3);
    EXPECT_NEAR(Written(kShift).back(), 0.146f, 1e-3);
    // A press writes nothing; the drag is one step of the edit history.
    EXPECT_EQ(Kinds(kVowel), (std::vector<std::string>{"set", "set"}));
    EXPECT_EQ(Kinds(kShift), (std::vector<std::string>{"set", "set"}));
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p103 / p104", "end"}));
}

TEST_F(PadsTest, TheVocalPadDrawsItsHandleAndRingWhereTheValuesAreAndScalesWithItsHeight)
{
    // Off the desktop the pad does not follow its parameters: its position is set here.
    Vocal().mX = Vocal().mY = 0.5f;
    ASSERT_EQ(Vocal().mReferenceHeight, 100);
    EXPECT_EQ(Vocal().HandleBounds(), juce::Rectangle<float>(38.0f, 38.0f, 24.0f, 24.0f));
    EXPECT_TRUE(ColoursNear(PixelOf(Vocal(), 50, 42), juce::Colour(0xCC00FF00u), 3));
    EXPECT_EQ(PixelOf(Vocal(), 10, 10).getAlpha(), 0);
    // Far right of the centre: the handle at the right edge, the ring through it.
    Vocal().mX = 1.0f;
    Keep(Vocal(), "vocalfilter");
    EXPECT_TRUE(ColoursNear(PixelOf(Vocal(), 96, 50), juce::Colour(0xCC00FF00u), 3));
    EXPECT_GT(PixelOf(Vocal(), 50, 12).getAlpha(), 0x80) << "the ring";
    EXPECT_NEAR(PixelOf(Vocal(), 50, 30).getAlpha(), 0x33, 3) << "inside the ring";
    EXPECT_EQ(PixelOf(Vocal(), 50, 5).getAlpha(), 0) << "outside the ring";
    // At twice the reference height the handle is twice as large.
    Vocal().setSize(200, 200);
    EXPECT_EQ(Vocal().HandleBounds().getWidth(), 48.0f);
}

TEST_F(PadsTest, APadWithoutItsReferenceHeightPaintsNothing)
{
    std::vector<unsigned> ids{kVowel, kShift};
    lib::VocalFilterComponentXY pad("Fresh", ids, mBuilder.get());
    pad.setSize(100, 100);
    EXPECT_TRUE(pad.HandleBounds().isEmpty());
    const juce::Image image = pad.createComponentSnapshot(pad.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 100; x += 5)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F(PadsTest, TheInitialNudgeMovesAPadStillAtItsCentreOnly)
{
    ui::SignalInfo info;
    ASSERT_TRUE(Vocal().GetSlot("initcurrentxy", info));
    auto* slot = boost::any_cast<ui::SlotFunction<void()>>(&info.mObject);
    ASSERT_NE(slot, nullptr);
    Vocal().mX = Vocal().mY = 0.5f;
    (*slot)();
    EXPECT_FLOAT_EQ(Written(kVowel).back(), 0.6f);
    EXPECT_FLOAT_EQ(Written(kShift).back(), 0.4f);
    const std::size_t calls = mCalls.size();
    (*slot)();
    EXPECT_EQ(mCalls.size(), calls);
}

TEST_F(PadsTest, TheParameterPinFollowsItsValuesAndItsDrags)
{
    Param(kPinX).Change(0.5f);
    Param(kPinY).Change(0.25f);
    EXPECT_EQ(Pin().getPosition(), juce::Point<int>(90, 60));
    EXPECT_EQ(Pin().GetValueText(), "X:0.500, Y:0.250");
    // 30 pixels to the right from (90, 60): X = 120 / 180.
    Drag(Pin(), {10.0f, 10.0f}, {{40.0f, 10.0f}});
    ASSERT_FALSE(Written(kPinX).empty());
    EXPECT_NEAR(Written(kPinX).back(), 120.0f / 180.0f, 1e-5);
    EXPECT_NEAR(Written(kPinY).back(), 0.25f, 1e-5);
    EXPECT_EQ(Kinds(kPinX), (std::vector<std::string>{"set"}));
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin p106 / p107", "end"}));
    // Past the edges: 0 and 1, the pin flush with the area's corner.
    Drag(Pin(), {10.0f, 10.0f}, {{-220.0f, -160.0f}});
    EXPECT_FLOAT_EQ(Written(kPinX).back(), 0.0f);
    EXPECT_FLOAT_EQ(Written(kPinY).back(), 1.0f);
    EXPECT_EQ(Pin().getPosition(), juce::Point<int>(0, 0));
}

TEST_F(PadsTest, TheRibbonBendsAroundItsPressAndSpringsBackToTheCentre)
{
    // From the middle of 201 pixels to the left end: 0.25; the release: 0.5.
    Drag(Strip(), {100.0f, 10.0f}, {{50.0f, 10.0f}, {0.0f, 10.0f}});
    const std::vector<float> written = Written(kBend);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_FLOAT_EQ(written[0], 0.375f);
    EXPECT_FLOAT_EQ(written[1], 0.25f);
    EXPECT_FLOAT_EQ(written[2], 0.5f);
    EXPECT_EQ(Kinds(kBend), (std::vector<std::string>{"begin", "perform", "perform", "perform", "end"}));
    EXPECT_TRUE(Strip().IsThumbShown());
    EXPECT_TRUE(Strip().IsHideTimerRunning());
    Strip().HideTimerFired();
    EXPECT_FALSE(Strip().IsThumbShown());
    EXPECT_EQ(Strip().mPressX, -1);

    // A press within 2 % of the left edge counts as one at 0.
    mCalls.clear();
    Drag(Strip(), {3.0f, 10.0f}, {{200.0f, 10.0f}});
    EXPECT_FLOAT_EQ(Written(kBend).front(), 1.0f);
    mCalls.clear();
    Drag(Strip(), {3.0f, 10.0f}, {{0.0f, 10.0f}});
    EXPECT_FLOAT_EQ(Written(kBend).front(), 0.5f);
}

TEST_F(PadsTest, AnAutomatedRibbonShowsItsThumbUntilTheValueRestsAtTheCentre)
{
    Param(kBend).Change(0.8f);
    EXPECT_TRUE(Strip().IsThumbShown());
    EXPECT_FALSE(Strip().IsHideTimerRunning());
    // 80 % of the free width (200 - 20 pixels).
    EXPECT_EQ(Strip().ThumbX(), 144);
    EXPECT_TRUE(ColoursNear(PixelOf(Strip(), 150, 10), juce::Colour(0xFFFF0000u), 2));
    EXPECT_EQ(PixelOf(Strip(), 20, 10).getAlpha(), 0);
    Keep(Strip(), "ribbon");
    Param(kBend).Change(0.5f);
    EXPECT_TRUE(Strip().IsHideTimerRunning());
    EXPECT_TRUE(PumpUntil([&] { return !Strip().IsThumbShown(); }));
}

TEST_F(PadsTest, TheScaleLeavesOutCrowdedTicks)
{
    const auto positions = [](const lib::GraduationComponent& scale) {
        std::vector<std::pair<float, float>> ticks;
        for (const lib::GraduationComponent::Tick& tick : scale.GetGraduations())
            ticks.emplace_back(std::round(tick.mPosition * 100.0f) / 100.0f, std::round(tick.mValue * 100.0f) / 100.0f);
        return ticks;
    };
    using Ticks = std::vector<std::pair<float, float>>;
    EXPECT_EQ(positions(Scale("Scale")),
              (Ticks{{100.0f, 0.0f}, {80.0f, 0.2f}, {60.0f, 0.4f}, {40.0f, 0.6f}, {20.0f, 0.8f}, {0.0f, 1.0f}}));
    EXPECT_TRUE(Scale("Scale").GetSubGraduations().empty());
    // With sub-ticks: the first at 0.05, the crowded main values among them.
    const std::vector<float>& subs = Scale("Subs").GetSubGraduations();
    ASSERT_FALSE(subs.empty());
    EXPECT_NEAR(subs.front(), 95.0f, 1e-3);
    for (const float crowded : {90.0f, 70.0f, 50.0f, 30.0f, 10.0f})
        EXPECT_TRUE(std::any_of(subs.begin(), subs.end(), [&](float p) { return std::abs(p - crowded) < 1e-3; }))
            << crowded;
    // -1 to 1 by 0.5: -1 is the start, the steps go on at -0.5.
    EXPECT_EQ(positions(Scale("Bipolar")),
              (Ticks{{100.0f, -1.0f}, {75.0f, -0.5f}, {50.0f, 0.0f}, {25.0f, 0.5f}, {0.0f, 1.0f}}));
    EXPECT_EQ(positions(Scale("Percent")),
              (Ticks{{100.0f, 0.0f}, {75.0f, 25.0f}, {50.0f, 50.0f}, {25.0f, 75.0f}, {0.0f, 100.0f}}));
    // Its main ticks drawn in the scale's colour, at the left edge (centred text).
    EXPECT_TRUE(ColoursNear(PixelOf(Scale("Scale"), 2, 81), juce::Colour(0xFFFFFFFFu), 2));
    EXPECT_TRUE(ColoursNear(PixelOf(Scale("Scale"), 38, 41), juce::Colour(0xFFFFFFFFu), 2));
    EXPECT_EQ(PixelOf(Scale("Scale"), 2, 91).getAlpha(), 0) << "0.1 is not drawn";
    Keep(Scale("Scale"), "graduation");
}

TEST_F(PadsTest, ElementsThatCannotBeBuiltAreRefusedWithAMessageNamingThem)
{
    ExpectCreationErrors(
        "xypad",
        [](const auto* node, const std::string& name, ui::SShared& shared) {
            lib::XYPad::Create(node, name, nullptr, shared);
        },
        {{"", "XYPad R: needs to have at least X and Y params."}, {"param=\"1\"", "needs to have at least X and Y"}});
    ExpectCreationErrors("vocalfilter",
                         [](const auto* node, const std::string& name, ui::SShared& shared) {
                             lib::VocalFilterComponentXY::Create(node, name, nullptr, shared);
                         },
                         {{"param=\"1\"", "VocalFilterComponentXY R: needs to have at least X and Y params."}});
    ExpectCreationErrors("xyparameterpin",
                         [](const auto* node, const std::string& name, ui::SShared& shared) {
                             lib::XYParameterPin::Create(node, name, nullptr, nullptr, shared);
                         },
                         {{"param=\"1\"", "XYParameterPin R: needs to have at least X and Y params."}});
    {
        std::string xml = "<xyparameterpin param=\"1\" time-ms=\"-5\"><multiple_params param=\"2\"/></xyparameterpin>";
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        ui::SShared shared;
        try
        {
            lib::XYParameterPin::Create(document.first_node(), "R", nullptr, nullptr, shared);
            ADD_FAILURE() << "a negative time-ms was accepted";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("XYParameterPin R: time-ms must not be negative."));
        }
    }
    ExpectCreationErrors(
        "ribbon",
        [](const auto* node, const std::string& name, ui::SShared& shared) { lib::Ribbon::Create(node, name, shared); },
        {{"param=\"1\"", "Attribute (image) required not defined"},
         {"param=\"1\" image=\"nowhere.png\"", "Can't find image nowhere.png for ribbon R"}});
    ExpectCreationErrors(
        "graduation",
        [](const auto* node, const std::string& name, ui::SShared& shared) {
            lib::GraduationComponent scale(name);
            scale.LoadSpecificAttributes(node, nullptr, shared);
        },
        {{"graduation-step=\"0\"", "Graduation component R: graduation-step must be greater than 0."},
         {"graduation-step=\"-1\"", "graduation-step must be greater than 0"},
         {"sub-graduation-step=\"0\"", "sub-graduation-step must be greater than 0"},
         {"style=\"Bottom-To-Top\"", "Graduation component R: unknown style 'Bottom-To-Top'."},
         {"param=\"1\" mapping-min=\"0\"",
          "Graduation component R: can't define mapping-type, mapping-min or mapping-max if param is defined."},
         {"mapping-max=\"5\" mapping-precision=\"3000000000\"", "mapping-precision"}});
}

TEST_F(PadsTest, TheOptionalReadersTellAbsenceAndTruncate)
{
    std::string xml = "<e a=\"12.9\" b=\"-3.7\" c=\"5\"/>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    ui::SShared shared;
    const auto* node = document.first_node();
    EXPECT_FALSE(XMLUtils::GetOptionalFloatAttributeMax("min-distance", node, nullptr, shared, 10.0f).has_value());
    EXPECT_EQ(XMLUtils::GetOptionalIntAttributeMax("a", node, nullptr, shared, 100), 12);
    EXPECT_EQ(XMLUtils::GetOptionalIntAttributeMax("b", node, nullptr, shared, 100), -3);
    EXPECT_EQ(XMLUtils::GetOptionalFloatAttributeMax("c", node, nullptr, shared, 5.0f), 5.0f);
    try
    {
        XMLUtils::GetOptionalFloatAttributeMax("c", node, nullptr, shared, 4.0f);
        ADD_FAILURE();
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("attribute c too big: 5.000000 (max 4.000000)"));
    }
}
} // namespace padstest

namespace padstest
{
constexpr unsigned kRowA = kFirstNumbered + 10;
constexpr unsigned kSparse = kFirstNumbered + 12;

TEST_F(PadsTest, AMatrixRowFlipsTheBitOfTheColumnClickedAndShowsItsBits)
{
    auto& sparse = BuiltAs<lib::MatrixLine>("Sparse");
    // "mask" 0x5 over 4 columns: the columns 0 and 2 only.
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(sparse.HasColumn(column), column == 0 || column == 2) << column;
    auto& row = BuiltAs<lib::MatrixLine>("Row A");
    ASSERT_FLOAT_EQ(row.GetColumnStep(), 20.0f);
    // The quarter-cell shift: x = 14 is column 0, x = 15 column 1.
    EXPECT_EQ(row.ColumnAt(14), 0);
    EXPECT_EQ(row.ColumnAt(15), 1);
    row.mouseDown(Event(row, {45.0f, 10.0f}, {45.0f, 10.0f}));
    EXPECT_EQ(Written(kRowA), (std::vector<float>{4.0f}));
    Param(kRowA).Change(4.0f);
    EXPECT_TRUE(ColoursNear(PixelOf(row, 50, 10), juce::Colour(0xFFFFFFFFu), 2)) << "column 2 on";
    EXPECT_TRUE(ColoursNear(PixelOf(row, 30, 10), juce::Colour(0xFF282828u), 2)) << "column 1 off";
    // A second click on the column restores the value; a click on an absent column changes nothing.
    row.mouseDown(Event(row, {45.0f, 10.0f}, {45.0f, 10.0f}));
    EXPECT_FLOAT_EQ(Written(kRowA).back(), 0.0f);
    const std::size_t calls = mCalls.size();
    sparse.mouseDown(Event(sparse, {sparse.GetColumnStep(), 10.0f}, {sparse.GetColumnStep(), 10.0f}));
    EXPECT_EQ(mCalls.size(), calls);
    Param(kRowA).Change(4.0f);
    Keep(BuiltAs<lib::MatrixHighlight>("Grid"), "matrix");
    // The highlight's grid runs through the cells' centres.
    EXPECT_EQ(BuiltAs<lib::MatrixHighlight>("Grid").GetColumnCentres().front(), 10);
    EXPECT_EQ(BuiltAs<lib::MatrixHighlight>("Grid").GetColumnCentres().back(), 190);

    ExpectCreationErrors("matrixline",
                         [](const auto* node, const std::string& name, ui::SShared& shared) {
                             lib::MatrixLine::Create(node, name, shared);
                         },
                         {{"param=\"1\" nb-column=\"1\"", "MatrixLine R: nb-column must be 2 to 24, not 1."},
                          {"param=\"1\" nb-column=\"25\"", "nb-column must be 2 to 24, not 25"}});
    ExpectCreationErrors(
        "matrixhighlight",
        [](const auto* node, const std::string& name, ui::SShared& shared) {
            lib::MatrixHighlight::Create(node, name, shared);
        },
        {{"columns=\"1\"", "MatrixHighlight R: columns must be 2 at least, not 1."}, {"", "columns must be 2"}});
}
} // namespace padstest
