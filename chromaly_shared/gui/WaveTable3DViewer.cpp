#include "chromaly_shared/gui/WaveTable3DViewer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
using Vec = juce::Vector3D<float>;

/** The ribbons' half-width, in component pixels. */
constexpr float kRibbonHalfWidth = 2.0f;

Vec Unit(Vec v)
{
    const float length = v.length();
    return length > 0.0f ? v / length : Vec();
}

/** The unit vector of the normal's (x, y); the normal itself when that is zero. */
std::pair<float, float> PlanarUnit(Vec n)
{
    const float length = std::hypot(n.x, n.y);
    return length > 0.0f ? std::pair<float, float>{n.x / length, n.y / length} : std::pair<float, float>{n.x, n.y};
}

void Push(std::vector<float>& list, float x, float y, float z)
{
    list.push_back(x);
    list.push_back(y);
    list.push_back(z);
}

void Push(std::vector<float>& list, Vec v)
{
    Push(list, v.x, v.y, v.z);
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
WaveTable3DViewer::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    return std::make_unique<WaveTable3DViewer>(name, shared.mParamGenerator, ids);
}

WaveTable3DViewer::WaveTable3DViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mGeometry([](Geometry&) {})
{
    mRendersWithOpenGL = true;
}

WaveTable3DViewer::~WaveTable3DViewer() = default;

float WaveTable3DViewer::Normalised(Entry entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

juce::Vector3D<float> WaveTable3DViewer::Vertex(std::uint32_t frame, std::uint32_t point) const
{
    const std::size_t k = (std::size_t(frame) * mPointsPerFrame + point) * 3;
    return {mVertices[k], mVertices[k + 1], mVertices[k + 2]};
}

juce::Vector3D<float> WaveTable3DViewer::Normal(std::uint32_t frame, std::uint32_t point) const
{
    const std::size_t k = (std::size_t(frame) * mPointsPerFrame + point) * 3;
    return {mNormals[k], mNormals[k + 1], mNormals[k + 2]};
}

void WaveTable3DViewer::UpdateAfterChildrenLoading()
{
    UpdateViewFromModel(int(kPath));
    UpdateViewFromModel(int(kMorph));
    // The look is read now that the build has given it its colours: surfaces
    // computed before (at the first layout) were published in none.
    Publish();
}

void WaveTable3DViewer::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void WaveTable3DViewer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    Compute();
}

void WaveTable3DViewer::UpdateViewFromModel(int index)
{
    const std::uint32_t frames = mFrames.GetFrameCount();
    switch (index)
    {
    case kPath:
        if (const DeclarativeUI::IParameterController* controller = GetParamController(kPath))
        {
            const std::string path = WavetableFrames::PathFromData(controller->GetDataAsString());
            if (path != mRequestedPath)
            {
                mRequestedPath = path;
                Compute();
            }
        }
        break;
    case kPlayedPosition:
    {
        const float position = Normalised(kPlayedPosition) * float(frames > 0 ? frames - 1 : 0);
        if (position != mFramePosition)
        {
            mFramePosition = position;
            ComputeHighlight();
            Publish();
        }
        break;
    }
    case kMorph:
        if (mMorph != (Normalised(kMorph) > 0.5f))
        {
            mMorph = !mMorph;
            ComputeHighlight();
            Publish();
        }
        break;
    default:
        break;
    }
}

void WaveTable3DViewer::Compute()
{
    mFrames.Load(mRequestedPath);
    const std::uint32_t frames = mFrames.GetFrameCount();
    mFramePosition = Normalised(kPlayedPosition) * float(frames > 0 ? frames - 1 : 0);
    const float w = float(getWidth());
    const float h = float(getHeight());
    mMargin = std::trunc(0.05f * w);
    mUsable = std::max(0.0f, std::trunc(w - 2.0f * mMargin));
    mPointsPerFrame = static_cast<std::uint32_t>(0.7f * mUsable);
    const std::uint32_t v = mPointsPerFrame;
    mStepX = mStepY = 0.0f;
    if (frames >= 2)
    {
        mStepX = (mUsable - float(v)) / float(frames - 1);
        mStepY = (0.77f * h - 2.0f * 0.1f * h) / float(frames - 1);
    }
    mVertices.assign(std::size_t(frames) * v * 3, 0.0f);
    mNormals.assign(mVertices.size(), 0.0f);
    std::vector<float> line(v);
    for (std::uint32_t i = 0; i < frames && v > 0; ++i)
    {
        WavetableFrames::Resample(mFrames.Frame(i), v, line.data());
        for (std::uint32_t j = 0; j < v; ++j)
        {
            float* p = mVertices.data() + (std::size_t(i) * v + j) * 3;
            p[0] = float(i) * mStepX + mMargin + float(j);
            p[1] = 0.1f * h * line[j] + 0.1f * h + 0.03f * h + float(i) * mStepY;
            p[2] = float(i) * 255.0f / float(frames) + 1.0f;
        }
    }
    for (std::uint32_t i = 0; i < frames && v > 0; ++i)
        for (std::uint32_t j = 0; j < v; ++j)
        {
            const Vec p = Vertex(i, j);
            const Vec previousFrame = (i > 0 ? Vertex(i - 1, j) : p - Vec(0.0f, 0.0f, mStepY)) - p;
            const Vec nextPoint = (j + 1 < v ? Vertex(i, j + 1) : p + Vec(1.0f, 0.0f, 0.0f)) - p;
            const Vec nextFrame = (i + 1 < frames ? Vertex(i + 1, j) : p + Vec(0.0f, 0.0f, 1.0f)) - p;
            const Vec previousPoint = (j > 0 ? Vertex(i, j - 1) : p - Vec(1.0f, 0.0f, 0.0f)) - p;
            const auto face = [](Vec a, Vec b) {
                const Vec n = Unit(a ^ b);
                return n.y >= 0.0f ? -n : n;
            };
            Vec sum = face(previousFrame, nextPoint) + face(nextFrame, nextPoint) + face(previousPoint, nextFrame) +
                      face(previousPoint, previousFrame);
            sum = sum.length() > 0.0f ? Unit(sum) : Vec(0.0f, 1.0f, 0.0f);
            float* n = mNormals.data() + (std::size_t(i) * v + j) * 3;
            n[0] = sum.x;
            n[1] = sum.y;
            n[2] = sum.z;
        }
    std::uint32_t step = 1;
    if (mStepY <= 3.0f && frames >= 2)
        step = static_cast<std::uint32_t>(4.0f / mStepY + 1.5f);
    mRibbonFrames.clear();
    for (std::uint32_t i = 0; i < frames; i += std::max(1u, step))
        mRibbonFrames.push_back(i);
    if (frames > 0 && mRibbonFrames.back() != frames - 1)
        mRibbonFrames.push_back(frames - 1);

    Geometry& geometry = mSurfaces;
    geometry.mRibbonPositions.clear();
    geometry.mRibbonNormals.clear();
    geometry.mJoinPositions.clear();
    geometry.mJoinNormals.clear();
    const float t = kRibbonHalfWidth;
    // Farthest first, so that nearer ribbons cover farther ones also where
    // the context has no depth buffer.
    for (auto frame = mRibbonFrames.rbegin(); frame != mRibbonFrames.rend(); ++frame)
        for (std::uint32_t j = 0, i = *frame; j < v; ++j)
        {
            const Vec p = Vertex(i, j);
            const Vec n = Normal(i, j);
            const auto [ux, uy] = PlanarUnit(n);
            Push(geometry.mRibbonNormals, ux, uy, n.z);
            Push(geometry.mRibbonPositions, p.x + t * ux, p.y + t * uy, p.z);
            Push(geometry.mRibbonNormals, n);
            Push(geometry.mRibbonPositions, p.x - t * ux, p.y - t * uy, p.z);
        }
    for (std::uint32_t i = 0; i + 1 < frames; ++i)
        for (std::uint32_t j = 0; j < v; ++j)
            for (const std::uint32_t f : {i, i + 1})
            {
                const Vec p = Vertex(f, j);
                Push(geometry.mJoinNormals, Normal(f, j));
                Push(geometry.mJoinPositions, p.x, p.y - t / 4.0f, p.z);
            }
    geometry.mStripVertices = 2 * v;
    geometry.mWidth = w;
    geometry.mHeight = h;
    ++geometry.mVersion;
    ComputeHighlight();
    Publish();
}

void WaveTable3DViewer::ComputeHighlight()
{
    const std::uint32_t frames = mFrames.GetFrameCount();
    const std::uint32_t v = mPointsPerFrame;
    mHighlight.clear();
    mHighlightNormals.clear();
    if (frames == 0 || v == 0 || mVertices.empty())
        return;
    const WavetableFrames::Choice choice = WavetableFrames::Choose(mFramePosition, frames, mMorph);
    const std::uint32_t a = choice.mFrame;
    const float r = choice.mFraction;
    for (std::uint32_t j = 0; j < v; ++j)
    {
        Vec p = Vertex(a, j);
        Vec n = Normal(a, j);
        if (r != 0.0f)
        {
            p = p * (1.0f - r) + Vertex(a + 1, j) * r;
            n = n * (1.0f - r) + Normal(a + 1, j) * r;
        }
        const auto [ux, uy] = PlanarUnit(n);
        mHighlight.push_back(p.x);
        mHighlight.push_back(p.y);
        mHighlightNormals.push_back(ux);
        mHighlightNormals.push_back(uy);
    }
}

void WaveTable3DViewer::Publish()
{
    Geometry& geometry = mGeometry.Back();
    // The back frame may hold older surfaces: they are brought up to date
    // (into the room they have) when only the highlight changed.
    if (geometry.mVersion != mSurfaces.mVersion)
    {
        geometry.mRibbonPositions = mSurfaces.mRibbonPositions;
        geometry.mRibbonNormals = mSurfaces.mRibbonNormals;
        geometry.mJoinPositions = mSurfaces.mJoinPositions;
        geometry.mJoinNormals = mSurfaces.mJoinNormals;
        geometry.mStripVertices = mSurfaces.mStripVertices;
        geometry.mWidth = mSurfaces.mWidth;
        geometry.mHeight = mSurfaces.mHeight;
        geometry.mVersion = mSurfaces.mVersion;
    }
    const float s = 2.0f * GetRenderScale();
    geometry.mHighlightStrip.clear();
    for (std::size_t j = 0; j + 1 < mHighlight.size(); j += 2)
    {
        const float x = mHighlight[j], y = mHighlight[j + 1];
        const float ux = mHighlightNormals[j], uy = mHighlightNormals[j + 1];
        Push(geometry.mHighlightStrip, x + s * ux, y + s * uy, 0.0f);
        Push(geometry.mHighlightStrip, x - s * ux, y - s * uy, 0.0f);
    }
    geometry.mColour = GetDrawable().GetForeground().GetColour();
    geometry.mBorder = GetDrawable().GetBorder().GetColour();
    geometry.mMorph = mMorph;
    geometry.mValid = !mHighlight.empty();
    mGeometry.Publish();
    RequestOpenGLRepaint();
}

void WaveTable3DViewer::PaintBackground(juce::Graphics&)
{
}

void WaveTable3DViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Geometry& geometry = mGeometry.Latest();
    if (!geometry.mValid || geometry.mStripVertices == 0)
        return;
    const float w = geometry.mWidth;
    const float h = geometry.mHeight;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // z = 0 nearest, z = 256 farthest.
    glOrtho(0, w, 0, h, 0, -256);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat ambientLight[] = {1.0f, 1.0f, 1.0f, 0.3f};
    const GLfloat lightPosition[] = {w, 0.0f, 256.0f, 0.0f};
    const GLfloat spotDirection[] = {-1.0f, 0.0f, 0.0f};
    const GLfloat diffuseLight[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambientLight);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, spotDirection);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuseLight);

    const juce::Colour colour = geometry.mColour;
    const float r = colour.getFloatRed(), g = colour.getFloatGreen(), b = colour.getFloatBlue();
    const auto material = [&](float alpha) {
        const GLfloat ambient[] = {0.8f * r, 0.8f * g, 0.8f * b, alpha};
        const GLfloat diffuse[] = {0.6038f * r, 0.6038f * g, 0.6038f * b, alpha};
        const GLfloat specular[] = {std::max(0.5f * r, 0.25f), std::max(0.5f * g, 0.25f), std::max(0.5f * b, 0.25f),
                                    1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 12.8f);
    };
    const auto strips = [&](const std::vector<float>& positions, const std::vector<float>& normals) {
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        const auto count = static_cast<GLint>(geometry.mStripVertices);
        const auto total = static_cast<GLint>(positions.size() / 3);
        for (GLint first = 0; first + count <= total; first += count)
            glDrawArrays(GL_QUAD_STRIP, first, count);
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    material(1.0f);
    glColor4f(r, g, b, colour.getFloatAlpha());
    strips(geometry.mRibbonPositions, geometry.mRibbonNormals);
    if (!geometry.mJoinPositions.empty())
    {
        const float alpha = geometry.mMorph ? 0.05f : 0.03f;
        material(alpha);
        glColor4f(r, g, b, std::round(alpha * 255.0f) / 255.0f);
        strips(geometry.mJoinPositions, geometry.mJoinNormals);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_NORMALIZE);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);

    OpenGLGraphicalUtility::SetColour(geometry.mBorder);
    glVertexPointer(3, GL_FLOAT, 0, geometry.mHighlightStrip.data());
    glDrawArrays(GL_QUAD_STRIP, 0, static_cast<GLsizei>(geometry.mHighlightStrip.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
}

void WaveTable3DViewer::OnDrawableChanged(IDrawable& changed)
{
    SmartComponent::OnDrawableChanged(changed);
    Publish();
}

void WaveTable3DViewer::mouseDown(const juce::MouseEvent& event)
{
    mDrag.Down(event);
}

void WaveTable3DViewer::mouseDrag(const juce::MouseEvent& event)
{
    mDrag.DragVertically(event, *this, kPosition);
}

void WaveTable3DViewer::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Up(event);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
