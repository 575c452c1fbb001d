// The note curve editor over a curve data parameter and a note table
// parameter: edits write both blocks, a damaged or oversize curve block is
// refused with one log line and no write, too few declared parameters fail
// the build, and a note's feedback marks it.

#include "../Widgets/ParamFixture.h"

#include "widgets/envelopes/NoteCurveEditor.h"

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
