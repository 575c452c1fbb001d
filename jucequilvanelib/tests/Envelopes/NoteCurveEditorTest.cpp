// The note curve editor over a curve data parameter and a note table
// parameter: edits write both blocks, a damaged or oversize curve block is
// refused with one log line and no write, too few declared parameters fail
// the build, and a note's feedback marks it.

#include "../Widgets/ParamFixture.h"

#include "widgets/envelopes/NoteCurveEditor.h"

#include <cmath>
#include <cstring>
#include <string>

namespace notecurveeditortest
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::NoteCurveEditor;

constexpr unsigned kCurve = kFirstData;
constexpr unsigned kTable = kFirstData + 1;

class NoteCurveEditorTest : public WidgetFixture
{
protected:
    NoteCurveEditor& Load()
    {
        EXPECT_TRUE(Build("notecurve.xml")) << mBuilder->GetBuildError();
        return BuiltAs<NoteCurveEditor>("Notes");
    }

    static std::string Block(const NoteCurveEditor::CurveData& data)
    {
        return std::string(reinterpret_cast<const char*>(&data), sizeof data);
    }
    static NoteCurveEditor::CurveData Read(const std::string& bytes)
    {
        NoteCurveEditor::CurveData data;
        EXPECT_EQ(bytes.size(), sizeof data);
        std::memcpy(&data, bytes.data(), std::min(bytes.size(), sizeof data));
        return data;
    }
    std::size_t DataWrites() const
    {
        std::size_t count = 0;
        for (const Call& call : mCalls)
            count += call.mWhat == "data" || call.mWhat == "set" || call.mWhat == "perform" ? 1 : 0;
        return count;
    }
};

TEST_F(NoteCurveEditorTest, AnInsertionWritesTheCurveBlockAndTheNoteTable)
{
    NoteCurveEditor& editor = Load();
    ASSERT_EQ(editor.mNumPoints, 2);
    ASSERT_GE(editor.InsertPoint(190, 100, true, 0.5f, 0.5f), 1);
    const NoteCurveEditor::CurveData written = Read(mBuilder->Controller(kCurve)->mData);
    EXPECT_EQ(written.mCount, 3);
    EXPECT_NEAR(written.mTimes[1], 190.0f / 381.0f, 1e-4f);
    EXPECT_NEAR(written.mLevels[1], (100.0f - 16.0f) / 168.0f, 1e-4f);
    const std::string& table = mBuilder->Controller(kTable)->mData;
    ASSERT_EQ(table.size(), 128 * sizeof(float));
    float values[128];
    std::memcpy(values, table.data(), sizeof values);
    // Rising from the bottom-left point through the middle one to the top-right one.
    EXPECT_LT(values[10], values[60]);
    EXPECT_LT(values[60], values[120]);
    EXPECT_NEAR(values[63], 1.0f - 100.0f / 200.0f, 0.05f);
}

TEST_F(NoteCurveEditorTest, TheNoteTableFollowsTheDrawnCurveFromTheFirstNoteToTheLast)
{
    NoteCurveEditor& editor = Load();
    // Three points (levels from the top): a straight segment rising to the
    // middle, then one bent by +5 falling to the right edge.
    NoteCurveEditor::CurveData data;
    data.mCount = 3;
    const float times[] = {0.0f, 0.5f, 1.0f};
    const float levels[] = {0.9f, 0.2f, 0.6f};
    for (int i = 0; i < 3; ++i)
    {
        data.mTimes[i] = times[i];
        data.mLevels[i] = levels[i];
    }
    data.mCurves[0] = 0.0f;
    data.mCurves[1] = 5.0f;
    mBuilder->Controller(kCurve)->SetData(Block(data), true);
    ASSERT_EQ(editor.mNumPoints, 3);
    editor.WritePointsFrom(0);
    float values[128];
    const std::string& table = mBuilder->Controller(kTable)->mData;
    ASSERT_EQ(table.size(), sizeof values);
    std::memcpy(values, table.data(), sizeof values);
    // 381 px wide: note n sits at x = 3n. Handles of 32 px: a level l is drawn
    // at y = int(16 + 168 l), and y reads back as the value 1 - (y - 16) / 168.
    const auto centreY = [](float level) { return static_cast<float>(static_cast<int>(16.0f + 168.0f * level)); };
    const float y0 = centreY(0.9f);
    const float y1 = centreY(0.2f);
    const float y2 = centreY(0.6f);
    const auto value = [](float y) { return 1.0f - (y - 16.0f) / 168.0f; };
    const auto expected = [&](int note) {
        const auto x = static_cast<float>(3 * note);
        if (x <= 190.0f)
            return value(y0 + (y1 - y0) * x / 190.0f);
        const float f = (x - 190.0f) / 191.0f;
        return value(y1 + (y2 - y1) * std::expm1(5.0f * f) / std::expm1(5.0f));
    };
    for (int note : {0, 1, 40, 63, 64, 100, 126, 127})
        EXPECT_NEAR(values[note], expected(note), 1e-4f) << "note " << note;
    // The ends carry the end points' levels.
    EXPECT_NEAR(values[0], 1.0f - (y0 - 16.0f) / 168.0f, 1e-6f);
    EXPECT_NEAR(values[127], 1.0f - (y2 - 16.0f) / 168.0f, 1e-6f);
}

TEST_F(NoteCurveEditorTest, OctaveLinesAreDashedOnTheirNotesAndLabelledInTheTextFont)
{
    NoteCurveEditor& editor = Load();
    editor.GetTextPart().SetColour(juce::Colour(0xFFFFFFFFu));
    const auto picture = [&editor] { return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f); };
    const juce::Image plain = picture();
    // The C of octave 0 (note 24) at x = floor(381 * 24 / 127) = 72: a line
    // one pixel wide centred there covers columns 71 and 72, in dashes of
    // two rows on and two off, in the segment colour at half its alpha.
    for (int y = 0; y < 8; ++y)
    {
        const bool on = (y % 4) < 2;
        for (int x : {71, 72})
        {
            const juce::Colour pixel = plain.getPixelAt(x, y);
            EXPECT_EQ(pixel.getAlpha() > 0, on) << x << ", " << y;
            if (on)
            {
                EXPECT_NEAR(pixel.getAlpha(), 0x40, 2) << x << ", " << y;
                EXPECT_NEAR(pixel.getRed(), 0x40, 6) << x << ", " << y;
                EXPECT_NEAR(pixel.getBlue(), 0xFF, 6) << x << ", " << y;
            }
        }
        for (int x : {70, 73})
            EXPECT_EQ(plain.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;
    }
    // The labels take the text part's font: underlined, the "C8" box (363,
    // 174, 16 x 16, clear of the curve) holds more of the text's white.
    const auto ink = [](const juce::Image& image) {
        int sum = 0;
        for (int y = 174; y < 190; ++y)
            for (int x = 363; x < 379; ++x)
            {
                const juce::Colour pixel = image.getPixelAt(x, y);
                sum += pixel.getAlpha() > 0x80 && pixel.getRed() > 0xC0 ? 1 : 0;
            }
        return sum;
    };
    ASSERT_GT(ink(plain), 0);
    editor.GetTextPart().SetUnderline(true);
    const juce::Image underlined = picture();
    EXPECT_GT(ink(underlined), ink(plain));
}

TEST_F(NoteCurveEditorTest, ADamagedOrOversizeBlockIsRefusedWithOneLogLineAndNoWrite)
{
    NoteCurveEditor& editor = Load();
    editor.InsertPoint(190, 100, true, 0.5f, 0.5f);
    const struct
    {
        std::int32_t mCount;
        const char* mLine;
        int mPoints;
    } cases[] = {{40, "points refused", 2},
                 {9, "points refused", 2},
                 {0, "corrupted preset data", 2},
                 {1, "corrupted preset data", 2},
                 {4, nullptr, 4}};
    for (const auto& c : cases)
    {
        NoteCurveEditor::CurveData data;
        data.mCount = c.mCount;
        for (int i = 0; i < 32; ++i)
            data.mTimes[i] = static_cast<float>(i) / 31.0f;
        mLog.Clear();
        mCalls.clear();
        mBuilder->Controller(kCurve)->SetData(Block(data), true);
        EXPECT_EQ(editor.mNumPoints, c.mPoints) << c.mCount;
        if (c.mLine != nullptr)
        {
            EXPECT_EQ(mLog.LinesWith(c.mLine).size(), 1u) << c.mCount;
        }
        EXPECT_EQ(DataWrites(), 1u) << c.mCount; // the change itself; the editor writes nothing back
    }
}

TEST_F(NoteCurveEditorTest, TooFewParametersFailTheBuild)
{
    EXPECT_FALSE(Build("notecurve-short.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Wrong number of parameters"), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(NoteCurveEditorTest, ANotesFeedbackMarksItForAWhile)
{
    NoteCurveEditor& editor = Load();
    mBuilder->Controller(kFirstNumbered + 60)->Change(0.5f);
    EXPECT_EQ(editor.mFeedbackLevel[60], 100);
    EXPECT_EQ(editor.mFeedbackCountdown[60], 20);
    for (int tick = 0; tick < 20; ++tick)
        editor.FeedbackTick();
    EXPECT_EQ(editor.mFeedbackCountdown[60], 0);
}
} // namespace notecurveeditortest
