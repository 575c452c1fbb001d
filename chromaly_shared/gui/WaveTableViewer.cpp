#include "chromaly_shared/gui/WaveTableViewer.h"

#include "dsp/WavetableShapes.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
namespace shapes = dsp::WavetableShapes;

/** 1 / 261.6256 Hz: a frequency as a ratio to middle C. */
constexpr float kPerMiddleC = 0.003822256f;
constexpr float kMiddleC = 261.62558f;
/** The frequency modulation's linear depth at full amount. */
constexpr float kLinearFmDepth = 15.289025f;
/** Room for the widest display the vertex lists are prepared for. */
constexpr std::size_t kPreparedPoints = 4096;

/** The process-wide random source of the noise shapes, seeded randomly. */
float NextRandom()
{
    static juce::Random random;
    const auto v = static_cast<std::uint32_t>(random.nextInt());
    const float r = float(v) / 2147483648.0f - 1.0f;
    return std::min(r, 0.99999976f);
}

/** Linear read of a curve of 2049 entries at x, the index taken modulo 2048. */
float ReadCurve(const float* curve, float x)
{
    const float f = std::floor(x);
    const auto k = static_cast<std::uint32_t>(static_cast<std::int64_t>(f)) & (shapes::kFrameSize - 1);
    return curve[k] + (curve[k + 1] - curve[k]) * (x - f);
}
} // namespace

const std::array<const char*, WaveTableViewer::kSlotCount>& WaveTableViewer::SlotNames()
{
    static const std::array<const char*, kSlotCount> names = {"wt-path",
                                                              "modosc-shape",
                                                              "modosc-tuning",
                                                              "modosc-coarse",
                                                              "modosc-freq",
                                                              "modosc-fine",
                                                              "wt-pos",
                                                              "wt-pos-mod",
                                                              "morph",
                                                              "coarse",
                                                              "fine",
                                                              "freq-mod",
                                                              "fm-type",
                                                              "phase-mod",
                                                              "phase-dist",
                                                              "phase-dist-mod",
                                                              "phase-dist-target",
                                                              "fold",
                                                              "fold-mod",
                                                              "fold-shape"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
WaveTableViewer::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    return std::make_unique<WaveTableViewer>(name, shared.mParamGenerator, declared.mIds, declared.mTitles);
}

WaveTableViewer::WaveTableViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mGeometry([](Geometry& geometry) {
          geometry.mStroke.reserve(kPreparedPoints * 4 + 16);
          geometry.mFill.reserve(kPreparedPoints * 2 + 16);
      })
{
    mRendersWithOpenGL = true;
    mSlots.fill(-1);
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i)
        for (std::uint32_t s = 0; s < kSlotCount; ++s)
            if (names[i] == SlotNames()[s])
                mSlots[s] = static_cast<int>(i);
    RegisterSignal("LoadingFailed", DeclarativeUI::e_void_void, &mLoadingFailed);
}

WaveTableViewer::~WaveTableViewer() = default;

// ---------------------------------------------------------------------------
// Parameter values

float WaveTableViewer::Normalised(Slot slot) const
{
    const DeclarativeUI::IParameterController* controller =
        Bound(slot) ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

float WaveTableViewer::Plain(Slot slot) const
{
    const DeclarativeUI::IParameterController* controller =
        Bound(slot) ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
    return controller != nullptr ? controller->GetMapping().GetValue(controller->GetNormalizedValue()) : 0.0f;
}

int WaveTableViewer::StepIndex(Slot slot) const
{
    const DeclarativeUI::IParameterController* controller =
        Bound(slot) ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

// ---------------------------------------------------------------------------
// Model and layout

void WaveTableViewer::UpdateAfterChildrenLoading()
{
    // Every slot once: the viewer starts from the parameters' current values.
    for (std::size_t i = 0; i < GetParamCount(); ++i)
        UpdateViewFromModel(static_cast<int>(i));
    // The look has its colours now: a wave computed at the first layout was
    // published in none.
    mWaveDirty = true;
    Refresh();
}

void WaveTableViewer::LoadWavetable()
{
    const WavetableFrames::Outcome outcome = mFrames.Load(mRequestedPath);
    const std::uint32_t frames = mFrames.GetFrameCount();
    mDisplay.assign(std::size_t(frames) * mPoints, 0.0f);
    for (std::uint32_t i = 0; i < frames && mPoints > 0; ++i)
        WavetableFrames::Resample(mFrames.Frame(i), mPoints, mDisplay.data() + std::size_t(i) * mPoints);
    mWaveDirty = true;
    if (outcome == WavetableFrames::Outcome::kFailed)
        mLoadingFailed();
}

void WaveTableViewer::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void WaveTableViewer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mPoints = static_cast<std::uint32_t>(std::max(0, getWidth()));
    mBottom = 0.08f * float(getHeight());
    mBand = 0.72f * float(getHeight());
    LoadWavetable();
    mModBuffer.assign(mPoints, 0.0f);
    mPositions.assign(mPoints, 0.0f);
    mCurve.assign(mPoints, 0.0f);
    mWaveDirty = mModDirty = mModOscDirty = true;
    Refresh();
}

void WaveTableViewer::ReadPlayedPosition()
{
    const std::uint32_t frames = mFrames.GetFrameCount();
    mFramePosition = Normalised(kPlayedPosition) * float(frames > 0 ? frames - 1 : 0);
}

void WaveTableViewer::UpdateModOscRatio()
{
    mModTuning = static_cast<std::uint32_t>(std::clamp(int(Normalised(kModOscTuning) * 3.0f), 0, 2));
    float ratio = mModRatio;
    if (mModTuning < 2)
    {
        mModRelative = std::exp2((float(StepIndex(kModOscCoarse)) - 36.0f + Plain(kModOscFine)) / 12.0f);
        ratio = mModTuning == 0 ? mModRelative * mRatio : mModRelative;
    }
    else
    {
        ratio = Plain(kModOscFreq) * kPerMiddleC;
    }
    if (ratio != mModRatio)
    {
        mModRatio = ratio;
        mModOscDirty = true;
    }
}

void WaveTableViewer::UpdateViewFromModel(int index)
{
    int slot = -1;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (mSlots[s] == index)
            slot = int(s);
    const auto changed = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    switch (slot)
    {
    case kPath:
        if (const DeclarativeUI::IParameterController* controller = GetParamController(std::size_t(index)))
        {
            const std::string path = WavetableFrames::PathFromData(controller->GetDataAsString());
            if (path != mRequestedPath)
            {
                mRequestedPath = path;
                if (mPoints > 0)
                    LoadWavetable();
                ReadPlayedPosition();
                mWaveDirty = true;
            }
        }
        break;
    case kPlayedPosition:
    {
        const float before = mFramePosition;
        ReadPlayedPosition();
        mWaveDirty |= before != mFramePosition;
        break;
    }
    case kModOscShape:
        mModOscDirty |= changed(mModShape, std::uint32_t(std::clamp(int(Normalised(kModOscShape) * 10.0f), 0, 9)));
        break;
    case kMorph:
        mWaveDirty |= changed(mMorph, Normalised(kMorph) > 0.5f);
        break;
    case kCoarse:
    case kFine:
        if (changed(mRatio, std::exp2((float(StepIndex(kCoarse)) - 60.0f + Plain(kFine)) / 12.0f)))
        {
            mModOscDirty = true;
            if (mModTuning == 0)
                mModRatio = mRatio * mModRelative;
        }
        break;
    case kFreqMod:
        mModDirty |= changed(mFreqMod, Plain(kFreqMod));
        break;
    case kFmType:
        mModDirty |= changed(mFmType, int(2.0f * Normalised(kFmType)) > 0 ? 1 : 0);
        break;
    case kPhaseMod:
        mModDirty |= changed(mPhaseMod, Normalised(kPhaseMod));
        break;
    case kPhaseDist:
        mModDirty |= changed(mPhaseDist, Normalised(kPhaseDist));
        break;
    case kPhaseDistMod:
        mModDirty |= changed(mPhaseDistMod, Normalised(kPhaseDistMod));
        break;
    case kPhaseDistTarget:
    {
        const int k = int(Normalised(kPhaseDistTarget) * 7.0f);
        if (k < 1)
            mModDirty |= changed(mPhaseDistOn, false);
        else
        {
            // Both settings are brought up to date, whichever of them changed.
            const bool curveChanged = changed(mPhaseDistCurve, std::uint32_t(std::min(k, 6) - 1));
            const bool onChanged = changed(mPhaseDistOn, true);
            mModDirty |= curveChanged || onChanged;
        }
        break;
    }
    case kFold:
        mWaveDirty |= changed(mFold, Normalised(kFold));
        break;
    case kFoldMod:
        mWaveDirty |= changed(mFoldMod, Normalised(kFoldMod));
        break;
    case kFoldShape:
        mWaveDirty |= changed(mFoldShape, std::uint32_t(std::clamp(int(Normalised(kFoldShape) * 3.0f), 0, 2)));
        break;
    case kModOscTuning:
    case kModOscCoarse:
    case kModOscFreq:
    case kModOscFine:
        UpdateModOscRatio();
        break;
    default:
        break;
    }
    Refresh();
}

// ---------------------------------------------------------------------------
// Computation

void WaveTableViewer::Refresh()
{
    if (mModOscDirty && (mFreqMod > 0.0f || mPhaseMod > 0.0f || mPhaseDistMod > 0.0f || mFoldMod > 0.0f))
        mModDirty = true;
    mWaveDirty |= mModDirty;
    if (!mWaveDirty || mPoints == 0 || mDisplay.empty())
        return;
    ComputeWave();
    RepaintBand();
}

void WaveTableViewer::ComputeModOsc()
{
    const float length = float(mPoints);
    float* buffer = mModBuffer.data();
    float g = 1.0f;
    if (mModShape >= 7)
    {
        const float cutoff = mModShape == 7 ? 1000.0f : (mModShape == 8 ? 200.0f : 70.0f);
        g = 1.0f - std::exp(-cutoff / (kMiddleC * mRatio));
    }
    mModSmoothing = g;
    const float period = mModRatio > 0.0f ? mRatio * length / mModRatio : length;
    const float step = period > 0.0f ? 1.0f / period : 0.0f;
    switch (mModShape)
    {
    case 0:
        buffer[0] = 0.0f;
        break;
    case 1:
    case 3:
        buffer[0] = -1.0f;
        break;
    case 2:
    case 4:
        buffer[0] = 1.0f;
        break;
    default:
        buffer[0] = NextRandom() * g;
        break;
    }
    float phase = 0.0f;
    for (std::uint32_t i = 1; i < mPoints; ++i)
    {
        phase += step;
        phase -= std::floor(phase);
        float v = 0.0f;
        switch (mModShape)
        {
        case 0:
            v = std::sin(juce::MathConstants<float>::twoPi * phase);
            break;
        case 1:
            v = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
            break;
        case 2:
            v = 1.0f - 2.0f * phase;
            break;
        case 3:
            v = 2.0f * phase - 1.0f;
            break;
        case 4:
            v = phase < 0.5f ? 1.0f : -1.0f;
            break;
        default:
            v = buffer[i - 1] + (NextRandom() - buffer[i - 1]) * g;
            break;
        }
        buffer[i] = v;
    }
}

void WaveTableViewer::ComputePositions()
{
    const float length = float(mPoints);
    const float* curve = shapes::PhaseTransformTable(mPhaseDistCurve + 1);
    const bool distort = mPhaseDistOn && (mPhaseDist > 0.0f || mPhaseDistMod > 0.0f);
    float acc = 0.0f;
    for (std::uint32_t i = 0; i < mPoints; ++i)
    {
        const float m = mModBuffer[i];
        float q = std::fmod(acc + mPhaseMod * length * m, length);
        if (mFmType == 0)
            acc += 1.0f + kLinearFmDepth * mFreqMod * m;
        else
            acc += mFmMapping.Map(std::clamp(0.5f + 0.5f * mFreqMod * m, 0.0f, 1.0f));
        if (q < 0.0f)
            q += length;
        if (distort)
        {
            const float u = q * 2047.0f / length;
            const float f = std::floor(u);
            const auto k = static_cast<std::uint32_t>(static_cast<std::int64_t>(f)) & (shapes::kFrameSize - 1);
            const float w = curve[k] + (u - f) * (curve[k + 1] - curve[k]);
            const float a = std::clamp(mPhaseDistMod * m + mPhaseDist, 0.0f, 1.0f);
            q += (w * length - q) * a;
        }
        q = std::fmod(q, length);
        // An unwrapped curve can lead below 0: the read stays inside the frame.
        if (q < 0.0f)
            q += length;
        mPositions[i] = std::isfinite(q) && q < length ? q : 0.0f;
    }
}

void WaveTableViewer::ComputeWave()
{
    if (mModOscDirty)
    {
        ComputeModOsc();
        mModOscDirty = false;
    }
    if (mModDirty)
    {
        ComputePositions();
        mModDirty = false;
    }
    const std::uint32_t frames = mFrames.GetFrameCount();
    const std::uint32_t n = mPoints;
    const WavetableFrames::Choice choice = WavetableFrames::Choose(mFramePosition, frames, mMorph);
    const std::uint32_t a = choice.mFrame;
    const float fraction = choice.mFraction;
    const float* fa = mDisplay.data() + std::size_t(a) * n;
    const float* fb = fraction != 0.0f ? fa + n : fa;
    const float wa = fraction != 0.0f ? float(a) + 1.0f - mFramePosition : 1.0f;
    const float wb = fraction != 0.0f ? mFramePosition - float(a) : 0.0f;
    const auto value = [&](std::uint32_t k) { return fraction != 0.0f ? fa[k] * wa + fb[k] * wb : fa[k]; };

    const bool folding = mFold > 0.0f || mFoldMod > 0.0f;
    const DeclarativeUI::IParameterController* foldController =
        Bound(kFold) ? GetParamController(std::size_t(mSlots[kFold])) : nullptr;
    const MappingTools::PotardMapping foldMapping =
        foldController != nullptr ? foldController->GetMapping() : MappingTools::PotardMapping();
    const float foldTop = foldMapping.GetMaximum();
    const float* foldCurve = shapes::FoldTable(mFoldShape);

    for (std::uint32_t i = 0; i < n; ++i)
    {
        const float p = mPositions[i];
        const auto k = std::min(static_cast<std::uint32_t>(p), n - 1);
        const float t = p - float(k);
        float y = value(k);
        if (t > 0.0f)
            y += t * (value((k + 1) % n) - y);
        if (folding)
        {
            const float drive = foldMapping.GetValue(mFoldMod * mModBuffer[i] + mFold);
            if (drive >= 1.0f)
                y = ReadCurve(foldCurve, (0.5f * drive * y + 1.0f + foldTop) * 2048.0f);
            else
                y += drive * (ReadCurve(foldCurve, 1024.0f * y + 4096.0f) - y);
        }
        mCurve[i] = y;
    }

    // The published geometry: the stroke strip and the fill polygon.
    Geometry& geometry = mGeometry.Back();
    const float middle = mBottom + mBand / 2.0f;
    mPointScratch.resize(n);
    for (std::uint32_t i = 0; i < n; ++i)
        mPointScratch[i] = {float(i), middle + mCurve[i] * mBand / 2.0f};
    geometry.mStroke.clear();
    OpenGLGraphicalUtility::PathToVertices(mPointScratch, geometry.mStroke, 3.0f * GetRenderScale());
    geometry.mFill.clear();
    for (const juce::Point<float>& point : mPointScratch)
        OpenGLGraphicalUtility::AddVertex(geometry.mFill, point);
    OpenGLGraphicalUtility::AddVertex(geometry.mFill, {float(getWidth()), middle});
    OpenGLGraphicalUtility::AddVertex(geometry.mFill, {0.0f, middle});
    OpenGLGraphicalUtility::AddVertex(geometry.mFill, {0.0f, n > 0 ? mPointScratch[0].y : middle});
    geometry.mWidth = float(getWidth());
    geometry.mHeight = float(getHeight());
    geometry.mBottom = mBottom;
    geometry.mBand = mBand;
    geometry.mColour = GetDrawable().GetForeground().GetColour();
    geometry.mValid = n > 0;
    mGeometry.Publish();
    mWaveDirty = false;
}

void WaveTableViewer::RepaintBand()
{
    RequestOpenGLRepaint();
}

// ---------------------------------------------------------------------------
// Drawing

void WaveTableViewer::PaintBackground(juce::Graphics&)
{
}

void WaveTableViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Geometry& geometry = mGeometry.Latest();
    if (!geometry.mValid || geometry.mStroke.empty())
        return;
    const juce::Colour colour = geometry.mColour;
    OpenGLGraphicalUtility::SetPixelProjection(geometry.mWidth, geometry.mHeight);
    const float w = geometry.mWidth;
    const float b = geometry.mBottom;
    const float s = geometry.mBand;
    const float glow = 76.0f / 255.0f;
    const float red = colour.getFloatRed(), green = colour.getFloatGreen(), blue = colour.getFloatBlue();
    OpenGLGraphicalUtility::FillStencil(
        geometry.mFill.data(), static_cast<int>(geometry.mFill.size() / 2), 0, 0,
        [&] {
            glBegin(GL_QUAD_STRIP);
            glColor4f(red, green, blue, glow);
            glVertex2f(0.0f, b);
            glVertex2f(w, 0.0f);
            glColor4f(red, green, blue, 0.0f);
            glVertex2f(0.0f, b + s / 2.0f);
            glVertex2f(w, b + s / 2.0f);
            glColor4f(red, green, blue, glow);
            glVertex2f(0.0f, b + s);
            glVertex2f(w, b + s);
            glEnd();
        },
        GL_TRIANGLE_FAN);
    if (DeclarativeUI::QuilvaneContext* context = GetRenderingContext())
        context->UseShaderProgram("common/Default");
    OpenGLGraphicalUtility::SetColour(colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, geometry.mStroke.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(geometry.mStroke.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void WaveTableViewer::OnDrawableChanged(IDrawable& changed)
{
    SmartComponent::OnDrawableChanged(changed);
    mWaveDirty = true;
    Refresh();
}

// ---------------------------------------------------------------------------
// Mouse

void WaveTableViewer::mouseDown(const juce::MouseEvent& event)
{
    mDrag.Down(event);
}

void WaveTableViewer::mouseDrag(const juce::MouseEvent& event)
{
    if (Bound(kPosition))
        mDrag.DragVertically(event, *this, std::size_t(mSlots[kPosition]));
}

void WaveTableViewer::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Up(event);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
