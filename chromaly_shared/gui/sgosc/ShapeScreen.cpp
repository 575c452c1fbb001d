#include "chromaly_shared/gui/sgosc/ShapeScreen.h"

#include "chromaly_shared/gui/ParamRoles.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kShapeScreenSource = "chromaly_shared/gui/sgosc/ShapeScreen";
/** Room for a screen this wide without allocating while it is drawn. */
constexpr std::size_t kPreparedPoints = 2048;
} // namespace

const std::array<const char*, ShapeScreen::kSlotCount>& ShapeScreen::SlotNames()
{
    static const std::array<const char*, kSlotCount> names = {"env-type", "env-param", "env-param-cont"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ShapeScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    return std::make_unique<ShapeScreen>(name, shared.mParamGenerator, declared.mIds, declared.mTitles);
}

ShapeScreen::ShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mGeometry([](Geometry& geometry) {
          geometry.mStroke.reserve(kPreparedPoints * 6 + 16);
          geometry.mFill.reserve(kPreparedPoints * 2 + 16);
      })
{
    mRendersWithOpenGL = true;
    mSlots = MatchRoles(names, SlotNames(), "ShapeScreen : param ", kShapeScreenSource, __LINE__);
    mPoints.reserve(kPreparedPoints);
}

ShapeScreen::~ShapeScreen() = default;

const DeclarativeUI::IParameterController* ShapeScreen::Controller(Slot slot) const
{
    return mSlots[slot] >= 0 ? GetParamController(std::size_t(mSlots[slot])) : nullptr;
}

float ShapeScreen::Shape(int type, float t, float a)
{
    const float a1 = 0.999f * a + 0.001f;
    const float q = 10.0f * a1;
    const float g = 1.0f / (std::exp(q) - 1.0f);
    const float twoPi = 6.2831855f;
    const float threeHalfPi = 4.712389f;
    switch (type)
    {
    case 0:
    {
        const float c = 0.998f * a + 0.001f;
        return t <= c ? t / c : (1.0f - t) / (0.999f - 0.998f * a);
    }
    case 1:
    {
        const float m = 0.5f * a;
        if (t < m)
            return t / m;
        return 1.0f - t >= m ? 1.0f : (1.0f - t) / m;
    }
    case 2:
    {
        const float h = 0.5f * a;
        if (t < h)
            return 0.5f + 0.5f * std::sin(t * twoPi / a + threeHalfPi);
        if (1.0f - t >= h)
            return 1.0f;
        return 0.5f + 0.5f * std::sin((1.0f - t) * twoPi / a + threeHalfPi);
    }
    case 3:
    {
        const float d = t - 0.5f;
        const float spread = 0.25f * a1;
        return std::exp(d * d * (-0.5f / (spread * spread)));
    }
    case 4:
    {
        if (t == 0.5f)
            return 1.0f;
        const float z = a * 28.274334f + 3.1415927f;
        const float p = z * (t - 0.5f);
        float taper = 1.0f;
        if (t < 0.1f)
            taper = 0.5f + 0.5f * std::sin(t * 31.415928f + threeHalfPi);
        else if (1.0f - t < 0.1f)
            taper = 0.5f + 0.5f * std::sin((1.0f - t) * 31.415928f + threeHalfPi);
        return std::sin(p + 31.415928f) * taper / p;
    }
    case 5:
        return (std::exp(t * q) - 1.0f) * g;
    case 6:
        return (std::exp((1.0f - t) * q) - 1.0f) * g;
    case 7:
        if (t < 0.25f)
            return 4.0f * t;
        if (t >= 1.0f)
            return 0.0f;
        return (std::exp((1.3333334f - 1.3333334f * t) * q) - 1.0f) * g;
    default:
        return 0.0f;
    }
}

void ShapeScreen::UpdateAfterChildrenLoading()
{
    for (const Slot slot : {kType, kAmount})
        if (mSlots[slot] >= 0)
            UpdateViewFromModel(mSlots[slot]);
    Rebuild();
}

void ShapeScreen::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ShapeScreen::SetBand()
{
    const float h = float(getHeight());
    // The sinc's negative lobes need room under its zero level.
    mBandTop = (mShapeType == 4 ? 0.2f : 0.1f) * h;
    mBandHeight = (mShapeType == 4 ? 0.7f : 0.8f) * h;
}

void ShapeScreen::LayoutChildren()
{
    SetBand();
    mLineWidth = std::max(1.0f, 3.0f * GetRenderScale());
    mDrawWidth = float(getWidth()) - 2.0f * mLineWidth;
    Rebuild();
}

void ShapeScreen::UpdateViewFromModel(int index)
{
    bool dirty = false;
    if (const DeclarativeUI::IParameterController* amount = Controller(kAmount);
        amount != nullptr && index == mSlots[kAmount] && amount->GetNormalizedValue() != mAmount)
    {
        mAmount = amount->GetNormalizedValue();
        dirty = true;
    }
    if (const DeclarativeUI::IParameterController* type = Controller(kType);
        type != nullptr && index == mSlots[kType] && type->GetDiscreteIndex() != mShapeType)
    {
        mShapeType = type->GetDiscreteIndex();
        SetBand();
        dirty = true;
    }
    if (dirty)
        Rebuild();
}

void ShapeScreen::Rebuild()
{
    const int width = getWidth();
    mPoints.clear();
    for (int i = 0; i <= width; ++i)
    {
        const float x = float(i);
        float k = 0.0f;
        if (x >= mLineWidth && x <= mLineWidth + mDrawWidth && mDrawWidth > 0.0f)
            k = Shape(mShapeType, (x - mLineWidth) / mDrawWidth, mAmount);
        mPoints.push_back({x, k * mBandHeight + mBandTop});
    }
    Geometry& geometry = mGeometry.Back();
    geometry.mStroke.clear();
    OpenGLGraphicalUtility::PathToVertices(mPoints, geometry.mStroke, 3.0f * GetRenderScale());
    geometry.mFill.clear();
    for (const juce::Point<float>& point : mPoints)
        OpenGLGraphicalUtility::AddVertex(geometry.mFill, point);
    OpenGLGraphicalUtility::AddVertex(geometry.mFill, {0.0f, mBandTop});
    geometry.mWidth = float(width);
    geometry.mHeight = float(getHeight());
    geometry.mBandTop = mBandTop;
    geometry.mBandHeight = mBandHeight;
    geometry.mColour = GetDrawable().GetBackground().GetColour();
    mGeometry.Publish();
    RequestOpenGLRepaint();
}

void ShapeScreen::PaintBackground(juce::Graphics&)
{
}

void ShapeScreen::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Geometry& geometry = mGeometry.Latest();
    if (geometry.mStroke.empty() || geometry.mWidth <= 0.0f)
        return;
    OpenGLGraphicalUtility::SetPixelProjection(geometry.mWidth, geometry.mHeight);
    const juce::Colour colour = geometry.mColour;
    const float red = colour.getFloatRed(), green = colour.getFloatGreen(), blue = colour.getFloatBlue();
    const float w = geometry.mWidth;
    const float top = geometry.mBandTop + geometry.mBandHeight;
    const float zero = geometry.mBandTop;
    if (!geometry.mFill.empty())
        OpenGLGraphicalUtility::FillStencil(
            geometry.mFill.data(), static_cast<int>(geometry.mFill.size() / 2), 0, 0,
            [&] {
                glBegin(GL_QUAD_STRIP);
                glColor4f(red, green, blue, 76.0f / 255.0f);
                glVertex2f(0.0f, top);
                glVertex2f(w, top);
                glColor4f(red, green, blue, 0.0f);
                glVertex2f(0.0f, zero);
                glVertex2f(w, zero);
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

void ShapeScreen::mouseDown(const juce::MouseEvent& event)
{
    mDrag.Down(event);
}

void ShapeScreen::mouseDrag(const juce::MouseEvent& event)
{
    if (mSlots[kAmountControl] >= 0)
        mDrag.DragVertically(event, *this, std::size_t(mSlots[kAmountControl]));
}

void ShapeScreen::mouseUp(const juce::MouseEvent& event)
{
    mDrag.Up(event);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
