// The multiband EQ built from GUI XML over the fixture's numbered
// parameters: its refusals, the combined curve of its bands, the handles'
// places and what dragging them writes back.

#include "FilterScreensFixture.h"

#include "widgets/filterscreens/MultiBandEQ.h"

#include "../Builder/JournalingUndo.h"

#include <cmath>

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::Band;
using Quilvane::JuceQuilvaneLib::DraggablePoint;
using Quilvane::JuceQuilvaneLib::MultiBandEQ;

class MultiBandEQTest : public FilterScreensFixture
{
protected:
    /** A band of the given type on parameters (freq, gain, q, active), with the default mappings. */
    static std::string BandNode(const std::string& type, int freq, int gain, int q, int active = 0)
    {
        std::string text = "<band type=\"" + type +
                           "\" default-freq-mapping=\"1\" default-gain-mapping=\"1\" default-q-mapping=\"1\">";
        const auto param = [&](int n, const char* title) {
            if (n > 0)
                text += "<multiple_params param=\"Param" + std::to_string(n) + "\" title=\"" + title + "\"/>";
        };
        param(freq, "Freq");
        param(gain, "Gain");
        param(q, "Q");
        param(active, "Active");
        return text + "</band>";
    }
    static std::string Eq(const std::string& bands, int edited = 9)
    {
        std::string text =
            R"(<multibandeq title="Eq" x="0" y="0" w="301" h="121" fg-color="FFFFFFFF" bg-color="FF000000">)";
        if (edited > 0)
            text += "<multiple_params param=\"Param" + std::to_string(edited) + "\" title=\"EditedBand\"/>";
        return text + bands + "</multibandeq>";
    }
    /** Three bands: a low shelf (Param1, Param2, Param12), a peak (Param4, Param5, Param14, active Param6) and a high
     * shelf (Param10, Param11). */
    static std::string ThreeBands()
    {
        return BandNode("LowShelf", 1, 2, 12) + BandNode("Peak", 4, 5, 14, 6) + BandNode("HiShelf", 10, 11, 0);
    }
    MultiBandEQ& Built()
    {
        EXPECT_EQ(BuildText(Eq(ThreeBands())), "");
        MultiBandEQ& eq = BuiltAs<MultiBandEQ>("Eq");
        for (unsigned gain : {2u, 5u, 11u})
            Change(gain, 0.5f);
        Change(6, 1.0f);
        return eq;
    }
    /** The curve's level in dB at a column. */
    static float DbAt(MultiBandEQ& eq, std::size_t column)
    {
        return MultiBandEQ::kMaxGain - eq.GetCurve()[column] / static_cast<float>(eq.getHeight() - 1) *
                                           (MultiBandEQ::kMaxGain - MultiBandEQ::kMinGain);
    }
};

TEST_F(MultiBandEQTest, TheBuildRefusesMalformedBands)
{
    const struct
    {
        const char* mWhat;
        std::string mXml;
        std::string mError;
    } cases[] = {
        {"unknown type", Eq(BandNode("HighShelf", 1, 2, 0), 0), "[MultiBandEQ] Unknown band type : HighShelf."},
        {"no Freq", Eq(BandNode("Peak", 0, 2, 0), 0), "[MultiBandEQ] Unable to find mandatory parameter(s) : Freq."},
        {"no Gain", Eq(BandNode("Peak", 1, 0, 0), 0), "[MultiBandEQ] Unable to find mandatory parameter(s) : Gain."},
        {"band count", Eq(ThreeBands(), 7),
         "multibandeq Eq: the number of bands (3) must match the number of values in the EditedBand param (4)."},
        {"mode-types short of the Mode's steps",
         Eq(R"(<band mode-types="LowPass,Peak" default-freq-mapping="1"><multiple_params param="Param1" title="Freq"/>
             <multiple_params param="Param2" title="Gain"/><multiple_params param="Param7" title="Mode"/></band>)",
            0),
         "[MultiBandEQ] Eq: a band's mode-types list has 2 types for the 4 values of its Mode param."},
        {"unknown mode type",
         Eq(R"(<band mode-types="LowPass,Peak,Notch,HiShelf"><multiple_params param="Param1" title="Freq"/>
             <multiple_params param="Param2" title="Gain"/><multiple_params param="Param7" title="Mode"/></band>)",
            0),
         "[MultiBandEQ] Unknown band type : Notch."},
        {"too many",
         Eq(R"(<band type="Peak"><multiple_params param="Param1" title="Freq"/><multiple_params param="Param2" title="Gain"/>
             <multiple_params param="Param4"/><multiple_params param="Param5"/><multiple_params param="Param10"/>
             <multiple_params param="Param11"/></band>)",
            0),
         "[MultiBandEQ] Too many parameters for a band."},
    };
    for (const auto& c : cases)
        EXPECT_NE(BuildText(c.mXml).find(c.mError), std::string::npos) << c.mWhat << ": " << BuildText(c.mXml);
    EXPECT_EQ(BuildText(Eq(ThreeBands())), "");
}

TEST_F(MultiBandEQTest, FlatBandsLieOnTheZeroLineAndABellPeaksAtItsFrequency)
{
    MultiBandEQ& eq = Built();
    ASSERT_EQ(eq.GetCurve().size(), 301u);
    for (std::size_t i = 0; i < eq.GetCurve().size(); ++i)
        ASSERT_NEAR(DbAt(eq, i), 0.0f, 1e-3f) << i;

    // +12 dB at 1 kHz: the gain's mapping is -15 to +15 dB, the default frequency mapping's inverse gives 1 kHz.
    const float position = std::log(980.0f / 19980.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f;
    Change(4, position);
    Change(5, 27.0f / 30.0f);
    const Band& bell = eq.GetBand(1);
    ASSERT_NEAR(bell.GetFreq(), 1000.0f, 0.05f);
    ASSERT_NEAR(bell.GetGain(), 12.0f, 1e-4f);
    EXPECT_NEAR(20.0f * std::log10(Band::Magnitude(Band::kPeak, 1.0f, 12.0f, bell.GetQ())), 12.0f, 1e-3f);
    std::size_t top = 0;
    for (std::size_t i = 0; i < eq.GetCurve().size(); ++i)
        if (eq.GetCurve()[i] < eq.GetCurve()[top])
            top = i;
    // The highest column is the one whose frequency is nearest 1 kHz.
    const float column = (std::log10(1000.0f) - 1.0f) / MultiBandEQ::kLogSpan * 300.0f;
    EXPECT_NEAR(static_cast<float>(top), column, 1.0f);
    EXPECT_NEAR(DbAt(eq, top),
                20.0f *
                    std::log10(Band::Magnitude(Band::kPeak, eq.GetFrequencies()[top] / 1000.0f, 12.0f, bell.GetQ())),
                1e-3f);
    EXPECT_GT(DbAt(eq, top), 11.9f);
    // The handle sits on the band's frequency and gain.
    const juce::Rectangle<int> handle = eq.GetHandle(1).getBounds();
    EXPECT_NEAR(handle.getCentreX(), column, 1.5f);
    EXPECT_NEAR(handle.getCentreY(), eq.RowOf(12.0f), 1.5f);

    Keep(eq, "multibandeq-bell");
    // An inactive band hides its handle and leaves the curve flat.
    Change(6, 0.0f);
    EXPECT_FALSE(eq.GetHandle(1).isVisible());
    EXPECT_NEAR(DbAt(eq, top), 0.0f, 1e-3f);
}

TEST_F(MultiBandEQTest, AColourSlotGivenATextThatIsNoColourDoesNotThrow)
{
    MultiBandEQ& eq = Built();
    for (const char* name : {"SetPointsColor", "SetAlphaColor"})
    {
        ui::SignalInfo slot;
        ASSERT_TRUE(eq.GetSlot(name, slot)) << name;
        const auto set = boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject);
        for (const char* text : {"", "zz", "FFFFFFFFFFFFFFFFFFFF", "FF112233"})
            EXPECT_NO_THROW(set(text)) << name << " " << text;
    }
}

TEST_F(MultiBandEQTest, DraggingAHandleWritesItsFrequencyAndGainAndTheWheelItsQ)
{
    MultiBandEQ& eq = Built();
    mCalls.clear();
    DraggablePoint& handle = eq.GetHandle(1);
    // The top edge is +15 dB, the column's frequency the band's.
    eq.OnPointDragged(&handle, 1, {150, 0}, Event(eq, {150.0f, 0.0f}, {100.0f, 60.0f}));
    const float frequency = eq.GetFrequencies()[150];
    ASSERT_EQ(Writes(4).size(), 1u);
    ASSERT_EQ(Writes(5).size(), 1u);
    EXPECT_NEAR(Writes(4)[0], std::log((frequency - 20.0f) / 19980.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f, 1e-4f);
    EXPECT_NEAR(Writes(5)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(eq.GetBand(1).GetGain(), 15.0f, 1e-4f);
    // The bottom edge is -15 dB.
    eq.OnPointDragged(&handle, 1, {150, 120}, Event(eq, {150.0f, 120.0f}, {100.0f, 60.0f}));
    EXPECT_NEAR(Writes(5).back(), 0.0f, 1e-6f);
    // A double click returns the gain to 0 dB and keeps the frequency.
    eq.OnPointDoubleClicked(&handle, 1, Event(eq, {150.0f, 120.0f}, {150.0f, 120.0f}));
    EXPECT_NEAR(Writes(5).back(), 0.5f, 1e-6f);
    EXPECT_NEAR(eq.GetBand(1).GetFreq(), frequency, 0.05f);

    // The wheel raises the Q of a boosted band and lowers it on a cut one.
    Change(5, 0.75f);
    const float q = Param(14).GetNormalizedValue();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    eq.OnPointWheelMoved(&handle, 1, Event(eq, {0.0f, 0.0f}, {0.0f, 0.0f}), wheel);
    EXPECT_NEAR(Writes(14).back(), q + 0.1f, 1e-5f);
    Change(5, 0.25f);
    eq.OnPointWheelMoved(&handle, 1, Event(eq, {0.0f, 0.0f}, {0.0f, 0.0f}), wheel);
    EXPECT_NEAR(Writes(14).back(), q, 1e-5f);
    // The high shelf has no Q: the wheel does nothing to it.
    mCalls.clear();
    eq.OnPointWheelMoved(&eq.GetHandle(2), 2, Event(eq, {0.0f, 0.0f}, {0.0f, 0.0f}), wheel);
    EXPECT_TRUE(mCalls.empty());

    // Pressing a handle makes its band the edited one (3 values: band 2 is 1.0).
    eq.OnPointPressed(&eq.GetHandle(2), 2, {0, 0}, Event(eq, {0.0f, 0.0f}, {0.0f, 0.0f}));
    EXPECT_NEAR(Writes(9).back(), 1.0f, 1e-6f);
    EXPECT_TRUE(eq.GetHandle(2).mStyle.mCircled);
    EXPECT_FALSE(eq.GetHandle(1).mStyle.mCircled);
}

// A handle's drag from press to release is one gesture of each value it
// moves: one begin, a perform per step, one end, both open together, and
// one step of the edit history.
TEST_F(MultiBandEQTest, AHandlesDragIsOneGestureOfItsFrequencyAndGainAndOneUndoStep)
{
    buildertest::JournalingUndo undo;
    mPresets.mUndoSystem = &undo;
    MultiBandEQ& eq = Built();
    // The peak in the middle, away from the other handles.
    Change(4, 0.5f);
    mCalls.clear();
    DraggablePoint& handle = eq.GetHandle(1);
    const juce::Point<int> from = handle.getBounds().getCentre();
    const juce::Point<float> down = from.toFloat();
    eq.OnPointPressed(&handle, 1, from, Event(eq, down, down));
    const std::vector<juce::Point<int>> steps = {
        {from.x + 3, from.y - 2}, {from.x + 9, from.y - 6}, {from.x + 20, from.y + 4}, {from.x + 40, from.y + 10}};
    for (const juce::Point<int>& step : steps)
        eq.OnPointDragged(&handle, 1, step, Event(eq, step.toFloat(), down));
    eq.OnPointReleased(&handle, 1, steps.back(), Event(eq, steps.back().toFloat(), down));

    const std::vector<std::string> gesture = {"begin", "perform", "perform", "perform", "perform", "end"};
    EXPECT_EQ(Kinds(4), gesture) << "the frequency";
    EXPECT_EQ(Kinds(5), gesture) << "the gain";
    // Both gestures are open together: the gain's begins before the frequency's ends.
    std::vector<std::string> order;
    for (const Call& call : mCalls)
        if ((call.mParamId == kFirstNumbered + 4 || call.mParamId == kFirstNumbered + 5) &&
            (call.mWhat == "begin" || call.mWhat == "end"))
            order.push_back(call.mWhat);
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "begin", "end", "end"}));
    ASSERT_FALSE(Writes(4).empty());
    EXPECT_NEAR(Writes(4).back(), Param(4).GetNormalizedValue(), 1e-6f);
    EXPECT_NEAR(eq.GetBand(1).GetFreq(), eq.GetFrequencies()[static_cast<std::size_t>(from.x + 40)], 0.05f);
    ASSERT_EQ(undo.mJournal.size(), 2u);
    EXPECT_EQ(undo.mJournal[0].rfind("begin ", 0), 0u);
    EXPECT_EQ(undo.mJournal[1], "end");
    EXPECT_EQ(undo.mOpen, 0);

    // A release without a move leaves nothing open and writes nothing.
    mCalls.clear();
    undo.mJournal.clear();
    eq.OnPointPressed(&handle, 1, from, Event(eq, down, down));
    eq.OnPointReleased(&handle, 1, from, Event(eq, down, down));
    EXPECT_TRUE(Kinds(4).empty());
    EXPECT_TRUE(Kinds(5).empty());
    mPresets.mUndoSystem = nullptr;
}

TEST_F(MultiBandEQTest, APressOnOverlappingHandlesTakesTheBandWhoseHandleIsNearest)
{
    MultiBandEQ& eq = Built();
    // The peak (band 1) and the high shelf (band 2, drawn last, on top) 8 columns apart, both at 0 dB.
    const auto position = [](float hz) {
        return std::log((hz - 20.0f) / 19980.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f;
    };
    Change(4, position(eq.GetFrequencies()[150]));
    Change(10, position(eq.GetFrequencies()[158]));
    const juce::Point<int> peak = eq.GetHandle(1).getBounds().getCentre();
    ASSERT_NEAR(peak.x, 150, 1);
    ASSERT_TRUE(eq.GetHandle(2).getBounds().contains(peak));
    mCalls.clear();
    // The press on the peak's ring reaches the shelf's square: the peak is dragged, by the pointer's step.
    const juce::Point<float> at = peak.toFloat();
    eq.OnPointPressed(&eq.GetHandle(2), 2, peak, Event(eq, at, at));
    const juce::Point<int> shelf = eq.GetHandle(2).getBounds().getCentre();
    eq.OnPointDragged(&eq.GetHandle(2), 2, shelf + juce::Point<int>(20, -30),
                      Event(eq, at + juce::Point<float>(20.0f, -30.0f), at));
    eq.OnPointReleased(&eq.GetHandle(2), 2, shelf, Event(eq, at, at));
    EXPECT_TRUE(Writes(10).empty());
    EXPECT_TRUE(Writes(11).empty());
    ASSERT_EQ(Writes(4).size(), 1u);
    EXPECT_NEAR(Writes(4)[0], position(eq.GetFrequencies()[static_cast<std::size_t>(peak.x + 20)]), 1e-4f);
    EXPECT_NEAR(eq.GetBand(1).GetGain(), 15.0f - 30.0f * static_cast<float>(peak.y - 30) / 120.0f, 1e-3f);
    // Pressing the shelf's own centre takes the shelf.
    mCalls.clear();
    const juce::Point<float> own = eq.GetHandle(2).getBounds().getCentre().toFloat();
    eq.OnPointPressed(&eq.GetHandle(2), 2, shelf, Event(eq, own, own));
    eq.OnPointDragged(&eq.GetHandle(2), 2, shelf + juce::Point<int>(0, 10), Event(eq, own, own));
    EXPECT_EQ(Writes(11).size(), 1u);
    EXPECT_TRUE(Writes(5).empty());
}

TEST_F(MultiBandEQTest, ABandsTypeFollowsItsModeParameterAndThePassTypesDrawTheMultiModePrototypes)
{
    // The peak band's type from Param7's four steps; the other two bands flat.
    const std::string bands = BandNode("LowShelf", 1, 2, 12) +
                              R"(<band mode-types="LowPass,BandPass,HighPass,Peak" default-freq-mapping="1"
                                   default-gain-mapping="1" default-q-mapping="1">
                                   <multiple_params param="Param4" title="Freq"/><multiple_params param="Param5" title="Gain"/>
                                   <multiple_params param="Param14" title="Q"/><multiple_params param="Param6" title="Active"/>
                                   <multiple_params param="Param7" title="Mode"/></band>)" +
                              BandNode("HiShelf", 10, 11, 0);
    ASSERT_EQ(BuildText(Eq(bands)), "");
    MultiBandEQ& eq = BuiltAs<MultiBandEQ>("Eq");
    for (unsigned gain : {2u, 5u, 11u})
        Change(gain, 0.5f);
    Change(6, 1.0f);
    // 1 kHz and Q 1/sqrt(2) (the default Q mapping is 0.1 to 2).
    Change(4, std::log(980.0f / 19980.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f);
    const float q = 0.70710678f;
    Change(14, (q - 0.1f) / 1.9f);
    const Band& band = eq.GetBand(1);
    ASSERT_NEAR(band.GetQ(), q, 1e-5f);
    const struct
    {
        int mStep;
        int mType;
        double mAtCutoff; // dB at the band's frequency (closed form)
        double mDecadeBelow, mDecadeAbove;
    } cases[] = {
        {0, Band::kLowPass, -3.0103, 0.0, -40.0},
        {1, Band::kBandPass, -1.5051, -18.4949, -18.4949},
        {2, Band::kHighPass, -3.0103, -40.0, 0.0},
        {3, Band::kPeak, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mStep);
        Change(7, Step(c.mStep, 4));
        EXPECT_EQ(band.GetType(), c.mType);
        EXPECT_NEAR(20.0 * std::log10(Band::Magnitude(c.mType, 1.0f, 0.0f, q)), c.mAtCutoff, 1e-3);
        EXPECT_NEAR(20.0 * std::log10(Band::Magnitude(c.mType, 0.1f, 0.0f, q)), c.mDecadeBelow, 0.05);
        EXPECT_NEAR(20.0 * std::log10(Band::Magnitude(c.mType, 10.0f, 0.0f, q)), c.mDecadeAbove, 0.05);
        // The curve is this band's response (the shelves are flat at 0 dB).
        for (std::size_t i = 0; i < eq.GetCurve().size(); i += 10)
        {
            const float db = 20.0f * std::log10(Band::Magnitude(c.mType, eq.GetFrequencies()[i] / band.GetFreq(),
                                                                band.GetGain(), q));
            if (db > MultiBandEQ::kMinGain)
            {
                ASSERT_NEAR(DbAt(eq, i), db, 1e-3f) << i;
            }
        }
    }
}

TEST_F(MultiBandEQTest, APassBandsHandleRidesTheCurveAndItsDragMovesOnlyItsFrequency)
{
    // A low shelf, a band-pass (Param4 frequency, Param5 gain) and a high shelf.
    ASSERT_EQ(BuildText(Eq(BandNode("LowShelf", 1, 2, 12) + BandNode("BandPass", 4, 5, 14, 6) +
                           BandNode("HiShelf", 10, 11, 0))),
              "");
    MultiBandEQ& eq = BuiltAs<MultiBandEQ>("Eq");
    for (unsigned gain : {2u, 11u})
        Change(gain, 0.5f);
    Change(6, 1.0f);
    // The band-pass's gain at +12 dB, which its response ignores; the shelf
    // at +6 dB lifts the curve under it.
    Change(5, 27.0f / 30.0f);
    Change(2, 21.0f / 30.0f);
    const auto position = [](float hz) {
        return std::log((hz - 20.0f) / 19980.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f;
    };
    Change(4, position(eq.GetFrequencies()[120]));
    DraggablePoint& handle = eq.GetHandle(1);
    const auto onCurve = [&](const char* when) {
        const juce::Point<int> centre = handle.getBounds().getCentre();
        ASSERT_GE(centre.x, 0) << when;
        ASSERT_LT(static_cast<std::size_t>(centre.x), eq.GetCurve().size()) << when;
        EXPECT_NEAR(static_cast<float>(centre.y), eq.GetCurve()[static_cast<std::size_t>(centre.x)], 1.5f) << when;
    };
    onCurve("built");
    EXPECT_GT(std::abs(static_cast<float>(handle.getBounds().getCentreY()) - eq.RowOf(12.0f)), 20.0f);
    // Another band's change moves the curve and the handle with it.
    Change(2, 0.5f);
    onCurve("shelf at 0 dB");

    // A vertical drag to the top edge writes the frequency of the column and no gain.
    mCalls.clear();
    const int column = handle.getBounds().getCentreX();
    eq.OnPointDragged(&handle, 1, {column, 0}, Event(eq, {static_cast<float>(column), 0.0f}, {100.0f, 60.0f}));
    EXPECT_TRUE(Writes(5).empty());
    EXPECT_NEAR(eq.GetBand(1).GetGain(), 12.0f, 1e-4f);
    ASSERT_EQ(Writes(4).size(), 1u);
    EXPECT_NEAR(Writes(4)[0], position(eq.GetFrequencies()[static_cast<std::size_t>(column)]), 1e-4f);
    onCurve("vertical drag");
    // A drag across moves the frequency, the handle stays on the curve.
    eq.OnPointDragged(&handle, 1, {200, 110}, Event(eq, {200.0f, 110.0f}, {100.0f, 60.0f}));
    EXPECT_TRUE(Writes(5).empty());
    EXPECT_NEAR(Writes(4).back(), position(eq.GetFrequencies()[200]), 1e-4f);
    EXPECT_NEAR(handle.getBounds().getCentreX(), 200, 1);
    onCurve("drag across");
    Keep(eq, "multibandeq-bandpass");
}
} // namespace filterscreenstest
