#include "widgets/samples/ShapeScreen.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string> kShapeScreenRoles = {"env-type", "env-param", "env-param-cont"};
} // namespace

ShapeScreen::ShapeScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& declared,
                         std::vector<int> shapeOrder)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, kShapeScreenRoles, this),
      mShapeOrder(std::move(shapeOrder)), mGesture(*this)
{
    mRendersWithOpenGL = true;
}

ShapeScreen::~ShapeScreen() = default;

DeclarativeUI::ParametersAttributes ShapeScreen::ReadParameters(const rapidxml::xml_node<>* element,
                                                                const std::string& name, DeclarativeUI::SShared& shared)
{
    return DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
}

std::vector<int> ShapeScreen::ReadShapeOrder(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared,
                                             int shapeCount, const std::string& tooMany)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    std::vector<int> order;
    if (XMLUtils::FindAttributeWithFallback("shape-order", element, style) == nullptr)
    {
        for (int shape = 0; shape < shapeCount; ++shape)
            order.push_back(shape);
        return order;
    }
    const std::string text = XMLUtils::GetExpandedAttribute(element, "shape-order", shared, {}, style);
    std::vector<std::string> entries;
    stlutils::Split(text, entries, ",", false);
    if (entries.empty() || entries.size() > static_cast<std::size_t>(shapeCount))
        throw CException(tooMany + std::to_string(shapeCount) +
                             " shape indexes separated by ',' in the shape-order attribute",
                         "Create", __LINE__);
    for (const std::string& entry : entries)
        order.push_back(std::atoi(entry.c_str()));
    return order;
}

void ShapeScreen::ResolveColour()
{
    mColour.store(GetDrawable().GetBackground().GetColour().getARGB());
}

void ShapeScreen::UpdateAfterChildrenLoading()
{
    ResolveColour();
    // Each bound role is read once, so that the first frame shows the
    // parameters' values rather than the first shape at amount 0.
    for (std::size_t role = 0; role < GetParamCount(); ++role)
        if (GetRoleParamId(role) != -1)
            UpdateViewFromModel(static_cast<int>(role));
    mDirty.store(true);
    RequestOpenGLRepaint();
}

void ShapeScreen::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ShapeScreen::LayoutChildren()
{
    mWidth.store(std::max(0, getWidth()));
    mHeight.store(std::max(0, getHeight()));
    ResolveColour();
    mDirty.store(true);
    RequestOpenGLRepaint();
}

void ShapeScreen::UpdateViewFromModel(int index)
{
    bool dirty = mDirty.load();
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (index == kEnvParam && controller != nullptr)
    {
        const float amount = controller->GetNormalizedValue();
        if (amount != mShapeAmount.load())
        {
            mShapeAmount.store(amount);
            dirty = true;
        }
    }
    else if (index == kEnvType && controller != nullptr)
    {
        const int step = controller->GetDiscreteIndex();
        int shape = kNoShape;
        if (step >= 0 && static_cast<std::size_t>(step) < mShapeOrder.size())
            shape = mShapeOrder[static_cast<std::size_t>(step)];
        else
            CLog::LogParts("gui", CLog::kWarning, "[ShapeScreen] ", GetName(), ": step ", step,
                           " of env-type has no entry in the shape-order attribute (", mShapeOrder.size(),
                           " entries); the screen shows no shape");
        if (shape != mShapeIndex.load())
        {
            mShapeIndex.store(shape);
            dirty = true;
        }
    }
    if (dirty)
    {
        mDirty.store(true);
        RequestOpenGLRepaint();
    }
}

void ShapeScreen::RebuildGeometry(int width, int height, float scale)
{
    const bool resized = width != mBuiltWidth || height != mBuiltHeight || scale != mBuiltScale;
    if (!mDirty.exchange(false) && !resized && !mPoints.empty())
        return;
    mBuiltWidth = width;
    mBuiltHeight = height;
    mBuiltScale = scale;
    const int shape = mShapeIndex.load();
    const float amount = mShapeAmount.load();
    const bool known = shape >= 0 && shape < GetShapeCount();
    const Placement placement = PlacementFor(known ? shape : 0, static_cast<float>(height));
    mBuiltPlacement = placement;
    const float pad = std::max(1.0f, 3.0f * scale);
    const float shapeWidth = static_cast<float>(width) - 2.0f * pad;
    mPoints.clear();
    for (int j = 0; j <= width && width > 0; ++j)
    {
        const auto t = static_cast<float>(j);
        float level = 0.0f;
        if (known && shapeWidth > 0.0f && t >= pad && t <= pad + shapeWidth)
            level = Level(shape, amount, (t - pad) / shapeWidth, j, shapeWidth);
        mPoints.push_back({t, level * placement.mAmplitude + placement.mMarginBottom});
    }
    mStrokeVertices.clear();
    mFillVertices.clear();
    if (mPoints.empty())
        return;
    OpenGLGraphicalUtility::PathToVertices(mPoints, mStrokeVertices, 3.0f * scale);
    for (const juce::Point<float>& point : mPoints)
        OpenGLGraphicalUtility::AddVertex(mFillVertices, point);
    OpenGLGraphicalUtility::AddVertex(mFillVertices, {0.0f, placement.mMarginBottom});
}

void ShapeScreen::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    const float scale = GetRenderScale();
    const int width = mWidth.load();
    const int height = mHeight.load();
    RebuildGeometry(width, height, scale);
    Draw(static_cast<float>(width), static_cast<float>(height), scale);
}

void ShapeScreen::Draw(float width, float height, float /*scale*/)
{
    using namespace juce::gl;
    if (width <= 0.0f || height <= 0.0f)
        return;
    const juce::Colour colour(mColour.load());
    OpenGLGraphicalUtility::SetPixelProjection(width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!mFillVertices.empty())
    {
        // The cover quad's values travel as one reference, which the
        // function object keeps without allocating.
        const struct
        {
            juce::Colour mColour;
            float mWidth, mBottom, mTop, mAlpha;
        } cover{colour, width, mBuiltPlacement.mMarginBottom,
                mBuiltPlacement.mMarginBottom + mBuiltPlacement.mAmplitude, GetFillTopAlpha()};
        OpenGLGraphicalUtility::FillStencil(
            mFillVertices.data(), static_cast<int>(mFillVertices.size() / 2), 0, 0,
            [&cover] {
                glBegin(GL_QUADS);
                OpenGLGraphicalUtility::SetColour(cover.mColour.withAlpha(0.0f));
                glVertex2f(0.0f, cover.mBottom);
                glVertex2f(cover.mWidth, cover.mBottom);
                OpenGLGraphicalUtility::SetColour(cover.mColour.withAlpha(cover.mAlpha));
                glVertex2f(cover.mWidth, cover.mTop);
                glVertex2f(0.0f, cover.mTop);
                glEnd();
            },
            GL_TRIANGLE_FAN);
    }
    if (!mStrokeVertices.empty())
    {
        OpenGLGraphicalUtility::SetColour(colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, mStrokeVertices.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrokeVertices.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
}

void ShapeScreen::mouseDown(const juce::MouseEvent& event)
{
    mDragAnchor = event.position.roundToInt();
    mGesture.Begin();
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(true, false);
}

void ShapeScreen::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.position.roundToInt();
    const auto delta = static_cast<float>(mDragAnchor.y - at.y) / kPixelsForRange;
    mDragAnchor = at;
    if (GetRoleParamId(kEnvParamCont) == -1 || delta == 0.0f)
        return;
    mGesture.Write(kEnvParamCont, std::clamp(GetRoleValue(kEnvParamCont) + delta, 0.0f, 1.0f));
}

void ShapeScreen::mouseUp(const juce::MouseEvent& event)
{
    mGesture.End();
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false, false);
    source.setScreenPosition(localPointToGlobal(event.mouseDownPosition));
}
} // namespace Quilvane::JuceQuilvaneLib
