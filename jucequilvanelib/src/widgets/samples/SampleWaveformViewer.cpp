#include "widgets/samples/SampleWaveformViewer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "LibSndFile.h"
#include "SndFileReader.h"

#include "CLog.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
SampleWaveformViewer::SampleWaveformViewer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0)
{
    mRendersWithOpenGL = true;
    RegisterSignal("ZoomChanged", DeclarativeUI::e_void_double_double, &mZoomChanged);
    RegisterSignal("LengthChanged", DeclarativeUI::e_void_double, &mLengthChanged);
    RegisterSignal("SampleLength", DeclarativeUI::e_void_int, &mSampleLength);
    RegisterSignal("SampleLengthAndSR", DeclarativeUI::e_void_double_double, &mSampleLengthAndSR);
    RegisterSignal("EmptySample", DeclarativeUI::e_void_int, &mEmptySample);
    RegisterSignal("ClickOnEmptyWaveform", DeclarativeUI::e_void_void, &mClickOnEmpty);
    RegisterSlot("NewZoom", DeclarativeUI::e_void_double_double,
                 DeclarativeUI::SlotFunction<void(double, double)>(
                     [this](double visible, double start) { NewZoom(visible, start); }));
}

SampleWaveformViewer::~SampleWaveformViewer()
{
    stopTimer(kLoadTimer);
    stopTimer(kAnimationTimer);
}

std::unique_ptr<DeclarativeUI::SmartComponent> SampleWaveformViewer::Create(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    auto viewer = std::make_unique<SampleWaveformViewer>(name, shared.mParamGenerator,
                                                         static_cast<unsigned>(declared.mMainParamId));
    const auto colour = [&](const char* attribute) {
        const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
        return found != nullptr ? AColour::GetColourFromAttribute(found, shared) : juce::Colour(0u);
    };
    viewer->SetColours(colour("curve-color"), colour("glow-color"));
    return viewer;
}

void SampleWaveformViewer::SetColours(juce::Colour curve, juce::Colour glow)
{
    mCurveColour = curve.getARGB();
    mGlowColour = glow.getARGB();
}

void SampleWaveformViewer::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    std::string path = controller != nullptr ? controller->GetDataAsString() : std::string();
    path.erase(std::find(path.begin(), path.end(), '\0'), path.end());
    mPath = path;
    mEmptySample(mPath.empty() ? 1 : 0);
    if (!isTimerRunning(kLoadTimer))
        startTimer(kLoadTimer, 1);
}

void SampleWaveformViewer::timerCallback(int timerId)
{
    if (timerId == kLoadTimer)
    {
        stopTimer(kLoadTimer);
        if (mPath == mLoadedPath)
            return;
        mLoadedPath = mPath;
        const bool loaded = LoadSampleFile(mPath);
        ComputeWaveform();
        if (!loaded)
            return;
        mZoomPending = true;
        mProgress = -0.1f;
        if (!isTimerRunning(kAnimationTimer))
            startTimer(kAnimationTimer, 33);
        RequestOpenGLRepaint();
        return;
    }
    const float p = mProgress;
    const float c = 0.9f - p;
    float amplitude = 1.0f + c * (std::sin(juce::MathConstants<float>::pi * c) / 6.0f - c * c);
    mProgress = p + 0.1f;
    if (mProgress >= 1.0f)
    {
        amplitude = 1.0f;
        stopTimer(kAnimationTimer);
    }
    mAmplitude.store(amplitude, std::memory_order_relaxed);
    RequestOpenGLRepaint();
}

bool SampleWaveformViewer::LoadSampleFile(const std::string& path)
{
    mValues.clear();
    if (path.empty())
    {
        mPath.clear();
        mFrames = 0.0;
        return false;
    }
    LibSndFile reader;
    SF_INFO info{};
    if (reader.Open(path.c_str(), SFM_READ, &info) && reader.GetInfo().channels < 3 && reader.GetInfo().channels > 0)
    {
        if (reader.GetInfo().frames < 0)
        {
            mPath.clear();
            return false;
        }
        std::vector<float> left;
        std::vector<float> right;
        // The right channel of a stereo file, the only one of a mono file.
        const bool whole = SndFileReader::ReadChannels(reader, left, right, 0);
        mValues = right.empty() ? std::move(left) : std::move(right);
        if (!whole)
            mValues.clear();
        mFrames = static_cast<double>(mValues.size());
        mSampleRate = reader.GetInfo().samplerate;
        reader.Close();
        mZoomStart = 0.0;
        mZoomEnd = 1.0;
        mZoomPending = true;
        mZoomChanged(1.0, 0.0);
        EmitLength();
        return true;
    }
    const std::string error = reader.ErrorText();
    if (!error.empty())
        CLog::LogParts("internal", CLog::kError, "Failed to read file ", path, " with error: ", error);
    mFrames = 0.0;
    return false;
}

void SampleWaveformViewer::EmitLength()
{
    mLengthChanged(mSampleRate > 0.0 ? mFrames / mSampleRate : 0.0);
    mSampleLength(static_cast<int>(mFrames));
    mSampleLengthAndSR(mFrames, mSampleRate);
}

void SampleWaveformViewer::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    EmitLength();
}

void SampleWaveformViewer::NewZoom(double visibleFraction, double startFraction)
{
    mZoomStart = startFraction;
    mZoomEnd = startFraction + visibleFraction;
    ComputeWaveform();
}

void SampleWaveformViewer::LayoutChildren()
{
    ComputeWaveform();
}

void SampleWaveformViewer::ComputeWaveform()
{
    mPoints.clear();
    mTops.clear();
    mBottoms.clear();
    const int width = getWidth();
    if (width >= 1 && !mValues.empty())
    {
        const double visible = (mZoomEnd - mZoomStart) * mFrames;
        const double start = std::max(0.0, mZoomStart * mFrames);
        const auto count = static_cast<std::int64_t>(mValues.size());
        if (visible > width)
        {
            mPointMode = false;
            const double q = visible / width;
            for (int i = 0; i + 1 < width; ++i)
            {
                const double lo = std::max(i * q + start - 1.0, 0.0);
                const double hi = std::min((i + 1) * q + start, static_cast<double>(count - 1));
                if (hi < lo)
                    break;
                const auto a = std::min(static_cast<std::int64_t>(lo), count - 1);
                const auto b = static_cast<std::int64_t>(hi);
                float low = mValues[static_cast<std::size_t>(a)];
                float high = low;
                if (b > a + 1)
                {
                    const auto [mn, mx] = std::minmax_element(mValues.begin() + a, mValues.begin() + b);
                    low = *mn;
                    high = *mx;
                }
                mBottoms.push_back(std::clamp(-low, -1.0f, 1.0f));
                mTops.push_back(std::clamp(-high, -1.0f, 1.0f));
            }
        }
        else
        {
            mPointMode = true;
            if (visible > 1.0)
            {
                const double units = width / visible;
                const double offset = std::floor(visible) - visible;
                const auto first = static_cast<std::int64_t>(start);
                for (std::int64_t k = 0; first + k < count; ++k)
                {
                    const auto x = static_cast<float>((static_cast<double>(k) + offset) * units);
                    mPoints.push_back(x);
                    mPoints.push_back(-std::clamp(mValues[static_cast<std::size_t>(first + k)], -1.0f, 1.0f));
                    if (x >= static_cast<float>(width))
                        break;
                }
                if (!mPoints.empty() && mPoints[mPoints.size() - 2] < static_cast<float>(width))
                    mPoints[mPoints.size() - 2] = static_cast<float>(width + 1);
            }
            else
                mPoints = {0.0f, 0.0f, static_cast<float>(width), 0.0f};
        }
    }
    Lines& lines = mLines.Back();
    lines.mPointMode = mPointMode;
    lines.mPoints = mPoints;
    lines.mTops = mTops;
    lines.mBottoms = mBottoms;
    lines.mWidth = static_cast<float>(getWidth());
    lines.mHeight = static_cast<float>(getHeight());
    mLines.Publish();
    if (mZoomPending && !mValues.empty())
    {
        mZoomPending = false;
        if (mZoomEnd != mZoomStart)
            mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    }
    RequestOpenGLRepaint();
}

void SampleWaveformViewer::mouseDown(const juce::MouseEvent& /*event*/)
{
    if (mPath.empty())
        mClickOnEmpty();
}

void SampleWaveformViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Lines& lines = mLines.Latest();
    const float width = lines.mWidth;
    const float height = lines.mHeight;
    if (width < 1.0f || height <= 0.0f)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width - 1.0f, height, 0, -(width - 1.0f), 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float amplitude = mAmplitude.load(std::memory_order_relaxed);
    const juce::Colour curve(mCurveColour.load(std::memory_order_relaxed));
    const juce::Colour glow(mGlowColour.load(std::memory_order_relaxed));
    const float scale = GetRenderScale();
    const float w = 2.0f * (scale > 0.0f ? scale : 1.0f);
    const float h = height / 2.0f;
    const float m = 0.4f * height * amplitude;
    const float g = 0.05f * height * amplitude;
    const auto colour = [](juce::Colour c, float alpha) {
        glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), alpha);
    };
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(w / 2.0f);
    colour(curve, std::min(255.0f, std::round(curve.getAlpha() / 2.0f)) / 255.0f);
    glBegin(GL_LINES);
    glVertex2f(0.0f, h);
    glVertex2f(width, h);
    glEnd();
    glLineWidth(w);
    colour(curve, curve.getFloatAlpha());
    const std::size_t pointCount = lines.mPoints.size() / 2;
    const bool envelope = !lines.mPointMode && !lines.mTops.empty() && lines.mTops.size() == lines.mBottoms.size();
    if (lines.mPointMode && pointCount > 1)
    {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < pointCount; ++i)
            glVertex2f(lines.mPoints[2 * i], lines.mPoints[2 * i + 1] * m + h);
        glEnd();
    }
    else if (envelope)
    {
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < lines.mTops.size(); ++i)
        {
            glVertex2f(static_cast<float>(i), lines.mTops[i] * m + h - 1.0f);
            glVertex2f(static_cast<float>(i), lines.mBottoms[i] * m + h + 1.0f);
        }
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);
    if (lines.mPointMode && pointCount > 1)
    {
        glBegin(GL_QUADS);
        for (std::size_t i = 1; i < pointCount; ++i)
        {
            const float px = lines.mPoints[2 * i - 2];
            const float py = lines.mPoints[2 * i - 1] * m + h;
            const float qx = lines.mPoints[2 * i];
            const float qy = lines.mPoints[2 * i + 1] * m + h;
            for (const float shift : {g, -g})
            {
                colour(glow, 0.2f);
                glVertex2f(px, py);
                glVertex2f(qx, qy);
                colour(glow, 0.0f);
                glVertex2f(qx, qy + shift);
                glVertex2f(px, py + shift);
            }
        }
        glEnd();
    }
    else if (envelope)
    {
        glBegin(GL_LINES);
        for (std::size_t i = 0; i < lines.mTops.size(); ++i)
        {
            const auto x = static_cast<float>(i);
            const float top = lines.mTops[i] * m + h - 1.0f;
            const float bottom = lines.mBottoms[i] * m + h + 1.0f;
            colour(glow, 26.0f / 255.0f);
            glVertex2f(x, top);
            colour(glow, 0.0f);
            glVertex2f(x, top - g);
            glVertex2f(x, bottom + g);
            colour(glow, 26.0f / 255.0f);
            glVertex2f(x, bottom);
        }
        glEnd();
    }
}

void RegisterSampleWaveformViewer(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("samplewaveformviewer", {DeclarativeUI::WidgetRegistry::Adapt(&SampleWaveformViewer::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
