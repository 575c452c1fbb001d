#pragma once
// "streamfeedbacktracer": a scrolling trace of the last seconds of one or
// more engine streams. An audio stream is drawn as a band between the least
// and the greatest value of each pixel column (optionally outlined), a value
// stream as a line (optionally with a gradient area down to its baseline).
// New values enter at the right edge. The streams' readers hand the values to
// the widget; on the message thread it keeps each stream's history, reduces
// the newest columns, and publishes the vertices that the OpenGL pass draws.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "Utils/StreamReader.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
enum class ValueComputingType : int
{
    Middle = 0,
    Min = 1,
    Max = 2
};

class StreamFeedbackTracer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlledWithParamList,
                             protected juce::Timer
{
public:
    /** The most values the streams' histories hold together. A longer span
        keeps, of each run of its values, the least and the greatest. */
    static constexpr std::size_t kMaxHistorySamples = std::size_t{1} << 24;

    StreamFeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParametersAttributes& declared, float secondsShown,
                         std::size_t nbAudioStreams, std::size_t nbValStreams, std::vector<std::string>&& roles);
    ~StreamFeedbackTracer() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Reads the element's attributes (element first, then its style). */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                       DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;

    /** Every stream's new values through its reader, moved into the histories
        by whole columns, then the newest columns rebuilt and published. */
    void Fetch();
    /** Rebuilds the columns that are not yet up to date and publishes them. */
    void BuildGeometry();
    void ClearDisplayBuffers();
    void ShowStream(int stream, int show);
    /** Builds fresh histories at the rate, filled with the streams' defaults. */
    void ResetBuffers(float rate);

    std::size_t GetStreamCount() const { return mStreams.size(); }
    float GetStreamRate() const { return mStreamRate; }
    const std::vector<float>& GetHistory(std::size_t stream) const { return mStreams[stream]->mHistory; }
    /** How many of a stream's values make one least-and-greatest pair of its
        history (1 when the history holds every value). */
    std::size_t GetFold() const { return mStreams.empty() ? 1 : mStreams[0]->mFold; }
    /** The column points of the stream (GL pixels, y up): an audio stream's
        upper edge left to right, then its lower edge right to left. */
    const std::vector<juce::Point<float>>& GetPoints(std::size_t stream) const { return mStreams[stream]->mPoints; }
    std::size_t GetNewColumns() const { return mNewColumns; }
    float GetDrawHeight() const { return mDrawHeight; }
    float GetYPadding() const { return mYPadding; }
    bool IsBipolar() const { return mBipolar; }

    /** The 4-point, 5th-order, 2nd-order-osculating interpolation of the
        history at the float position (entries outside it count as 0). */
    static float Interpolate(const std::vector<float>& history, float position);

protected:
    bool RegisterSlotImpl(const std::string& name) override;
    void timerCallback() override;
    /** Throws CException "StreamFeedbackTracer : <name> param must be a stream
        data." for a stream whose parameter holds no data (every stream's does). */
    void RequireStreamData() const;
    /** The stream roles' parameter entries are the first ones of the binding. */
    std::size_t AudioCount() const { return mNbAudioStreams; }
    /** Draws the bands and lines of the last published frame (render thread);
        answers the frame's size (0 when nothing was drawn). */
    juce::Point<int> RenderStreams();
    float mSecondsShown;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;

private:
    struct Stream : StreamReader::Listener
    {
        StreamFeedbackTracer* mOwner = nullptr;
        std::shared_ptr<StreamReader> mReader;
        bool mAudio = true;
        /** The history, oldest first, always full; its first value sits at mStart. */
        std::vector<float> mHistory;
        /** Values handed over by the reader, not yet moved into the history. */
        std::vector<float> mPending;
        /** Above 1, each run of mFold values enters as its least and its greatest. */
        std::size_t mFold = 1;
        std::size_t mFolded = 0;
        float mFoldLo = 0.0f, mFoldHi = 0.0f;
        void Append(const float* values, std::size_t count);
        std::vector<juce::Point<float>> mPoints;
        std::vector<float> mFill, mGradient, mLine;
        bool mShown = true;
        juce::Colour mColour, mLineColour{0x00FFFFFFu};
        float mLineThickness = 2.0f;
        float mDefault = 0.0f;
        bool mInvert = false, mMirror = false, mPlain = false, mHasGradient = false;
        float mGradientAlpha = 0.7f;
        ValueComputingType mType = ValueComputingType::Middle;
        void OnStreamValues(const float* values, std::uint32_t count) override;
    };
    struct DrawnStream
    {
        std::vector<float> mFill, mGradient, mLine;
        bool mShown = true;
    };
    struct Frame
    {
        std::vector<DrawnStream> mStreams;
        int mWidth = 0, mHeight = 0;
        juce::Colour mBaseline;
    };

    void Bind(std::size_t stream);
    bool AllBound() const;
    void BuildStream(Stream& stream, std::size_t newColumns);

    std::size_t mNbAudioStreams;
    std::size_t mNbValStreams;
    float mStreamRate = 0.0f;
    std::vector<std::unique_ptr<Stream>> mStreams;
    bool mBipolar = false;
    float mYRelativePadding = 0.05f;
    float mYPadding = 0.0f;
    float mDrawHeight = 0.0f;
    std::vector<float> mXGridLines, mYGridLines;
    juce::Colour mGridLinesColour{0xFFFFE4C4u};
    float mGridLinesThickness = 1.0f;
    std::size_t mNewColumns = 0;
    /** The stroked edge of a stream, built on the message thread. */
    std::vector<juce::Point<float>> mEdge;
    bool mDrainRequested = false;
    PublishedFrame<Frame> mFrame{[](Frame&) {}};
};

} // namespace Quilvane::JuceQuilvaneLib
