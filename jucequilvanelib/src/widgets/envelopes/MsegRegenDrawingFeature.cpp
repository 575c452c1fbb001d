#include "widgets/envelopes/MsegRegenDrawingFeature.h"

#include "ALookAndFeel.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
template <class Editor>
MsegRegenDrawingFeature<Editor>::MsegRegenDrawingFeature(const std::string& name,
                                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                                         const std::vector<unsigned>& paramIds)
    : Editor(name, generator, paramIds), mRandom(5489u)
{
}

template <class Editor>
MsegRegenDrawingFeature<Editor>::~MsegRegenDrawingFeature() = default;

template <class Editor>
std::unique_ptr<DeclarativeUI::SmartComponent>
MsegRegenDrawingFeature<Editor>::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                        DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<MsegRegenDrawingFeature<Editor>>(
        name, shared.mParamGenerator,
        std::vector<unsigned>(declaration.mParamIds.begin(), declaration.mParamIds.end()));
    editor->SetEditorAttributes(declaration, element, shared);
    return editor;
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::SetEditorAttributes(const DeclarativeUI::ParametersAttributes& declaration,
                                                          const rapidxml::xml_node<>* node,
                                                          DeclarativeUI::SShared& shared)
{
    Editor::SetEditorAttributes(declaration, node, shared);
    for (std::size_t k = 0; k < declaration.mParamTitles.size(); ++k)
    {
        const std::string& title = declaration.mParamTitles[k];
        if (title == "Regen On")
            mRegenOnIdx = static_cast<int>(k);
        else if (title.find("Regen Amount") != std::string::npos)
            mRegenAmountIdx = static_cast<int>(k);
        else if (title == "Drawing Tool")
            mDrawingToolIdx = static_cast<int>(k);
    }
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    mCursorColour = AColour::FindColourAttribute("cursor-color", node, style, shared).value_or(mCursorColour);
    this->AddEnvelopeListener(this);
}

template <class Editor>
juce::Point<int> MsegRegenDrawingFeature<Editor>::PositionOf(int index) const
{
    if (index < 0 || index >= this->mNumPoints || index >= static_cast<int>(this->mPoints.size()))
        return {-1, -1};
    return IMultiPointEnvelopeEditor::CentreOf(*this->mPoints[static_cast<std::size_t>(index)]);
}

template <class Editor>
juce::MouseCursor MsegRegenDrawingFeature<Editor>::MakeCursor(juce::juce_wchar glyph) const
{
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    juce::Graphics g(image);
    g.setFont(CSingleton<ALookAndFeel>::GetInstance()->GetIconFont().withHeight(30.0f));
    g.setColour(mCursorColour);
    g.drawSingleLineText(juce::String::charToString(glyph), -5, 30);
    return juce::MouseCursor(image, 0, 29);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::UpdateAfterChildrenLoading()
{
    Editor::UpdateAfterChildrenLoading();
    mPositions.clear();
    for (int i = 0; i < this->mNumPoints; ++i)
        mPositions.push_back(PositionOf(i));
    mPencilCursor = std::make_unique<juce::MouseCursor>(MakeCursor(0xE9FE));
    mEraserCursor = std::make_unique<juce::MouseCursor>(MakeCursor(0xE9F1));
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::ShowToolCursor()
{
    if (mTool != 0 && mPencilCursor)
        this->setMouseCursor(*mPencilCursor);
    else
        this->setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::OnPointInserted(int index)
{
    const juce::Point<int> position = PositionOf(index);
    if (index < 0 || index >= static_cast<int>(mPositions.size()))
        mPositions.push_back(position);
    else
        mPositions.insert(mPositions.begin() + index, position);
}

template <class Editor>
bool MsegRegenDrawingFeature<Editor>::OnPointRemoved(int index)
{
    if (index < 0 || index >= static_cast<int>(mPositions.size()))
        return false;
    mPositions.erase(mPositions.begin() + index);
    return true;
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::OnPointPlaced(DraggablePoint&, int index)
{
    if (index >= 0 && index < static_cast<int>(mPositions.size()))
        mPositions[static_cast<std::size_t>(index)] = PositionOf(index);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseDown(const juce::MouseEvent& event)
{
    mEraserBox = {juce::roundToInt(event.mouseDownPosition.x), 0, 0, this->getHeight()};
    if (event.mods.isRightButtonDown())
    {
        if (mEraserCursor)
            this->setMouseCursor(*mEraserCursor);
        return;
    }
    Editor::mouseDown(event);
    if (mTool != 0)
        DrawAt(juce::roundToInt(event.position.x), juce::roundToInt(event.position.y));
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        const int pressX = juce::roundToInt(event.mouseDownPosition.x);
        const int x = juce::roundToInt(event.position.x);
        mEraserBox = {std::min(pressX, x), 0, std::abs(x - pressX), this->getHeight()};
        this->repaint();
        return;
    }
    if (mTool != 0)
        DrawAt(juce::roundToInt(event.position.x), juce::roundToInt(event.position.y));
    else
        Editor::mouseDrag(event);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::mouseUp(const juce::MouseEvent& event)
{
    if (mEraserBox.getWidth() > 0)
    {
        std::vector<int> inside;
        for (int i = 0; i < static_cast<int>(mPositions.size()); ++i)
        {
            const int x = mPositions[static_cast<std::size_t>(i)].x;
            if (x >= mEraserBox.getX() && x <= mEraserBox.getRight())
                inside.push_back(i);
        }
        for (auto it = inside.rbegin(); it != inside.rend(); ++it)
            if (*it > 0)
                this->RemovePoint(*it, true);
        mEraserBox = {};
        this->repaint();
    }
    else
        Editor::mouseUp(event);
    mLastColumn = -1;
    ShowToolCursor();
}

template <class Editor>
float MsegRegenDrawingFeature<Editor>::EnvelopeAt(float X, int i) const
{
    const juce::Point<int> a = mPositions[static_cast<std::size_t>(i)];
    const juce::Point<int> b = mPositions[static_cast<std::size_t>(i + 1)];
    return IMultiPointEnvelopeEditor::CurveValue(X, static_cast<float>(a.x), static_cast<float>(a.y),
                                                 static_cast<float>(b.x), static_cast<float>(b.y),
                                                 this->SegmentBend(i));
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::DrawAt(int x, int y)
{
    const int columns = this->mGridSize;
    const int w = this->getWidth();
    const int h = this->getHeight();
    if (columns <= 0 || w <= 0)
        return; // no grid: nothing to draw into
    const float s = this->GetRenderScaleOrOne();
    const int c = std::clamp(
        static_cast<int>(std::floor(static_cast<float>(x) * static_cast<float>(columns) / static_cast<float>(w))), 0,
        columns - 1);
    const int left = static_cast<int>(static_cast<float>(c) * static_cast<float>(w) / static_cast<float>(columns));
    const int right = static_cast<int>(static_cast<float>(c + 1) * static_cast<float>(w) / static_cast<float>(columns));
    const auto move = [this](std::size_t listed, int px, int py) {
        if (listed < mColumnPoints.size())
            this->MovePoint(px, py, static_cast<int>(mColumnPoints[listed]), true, false);
    };
    if (c != mLastColumn)
    {
        mLastColumn = c;
        mColumnPoints.clear();
        const float lo = static_cast<float>(left) - 4.0f * s;
        const float hi = static_cast<float>(right) + 4.0f * s;
        float levelLeft = 0.0f;
        float levelRight = 0.0f;
        int leftSegment = 0;
        const auto count = static_cast<int>(mPositions.size());
        for (int i = 0; i < count; ++i)
        {
            const auto xi = static_cast<float>(mPositions[static_cast<std::size_t>(i)].x);
            if (xi >= lo && xi <= hi)
                mColumnPoints.push_back(static_cast<unsigned>(i));
            if (i + 1 < count)
            {
                const auto xn = static_cast<float>(mPositions[static_cast<std::size_t>(i + 1)].x);
                if (xi < lo && lo <= xn)
                {
                    levelLeft = EnvelopeAt(static_cast<float>(left), i);
                    leftSegment = i;
                }
                if (xi <= hi && hi < xn)
                    levelRight = EnvelopeAt(static_cast<float>(right), i);
            }
        }
        const auto k = static_cast<int>(mColumnPoints.size());
        if (k > 4)
            for (int r = 0; r < k - 4; ++r)
            {
                this->RemovePoint(static_cast<int>(mColumnPoints.back()) - 1, true);
                mColumnPoints.pop_back();
            }
        else if (k < 4)
        {
            const int add = std::min(4 - k, this->mMaxPoints - this->mNumPoints);
            for (int a = 0; a < add; ++a)
            {
                const unsigned next =
                    mColumnPoints.empty() ? static_cast<unsigned>(leftSegment + 1) : mColumnPoints.back() + 1;
                if (this->InsertPoint(left, 0, true, 0.5f, 0.5f) < 0)
                    break;
                mColumnPoints.push_back(next);
            }
        }
        move(0, left, c == 0 ? h : static_cast<int>(levelLeft));
        if (c != columns - 1 && !mColumnPoints.empty())
            move(mColumnPoints.size() - 1, right, static_cast<int>(levelRight));
    }
    int u = h;
    int v = h;
    switch (mTool)
    {
    case 1:
        u = y;
        v = y;
        break;
    case 2:
        u = h;
        v = y;
        break;
    case 3:
        u = y;
        v = h;
        break;
    default:
        break;
    }
    move(1, left, u);
    move(2, right, v);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::UpdateViewFromModel(int index)
{
    if (index >= 0 && index == mRegenOnIdx && this->isVisible())
    {
        const bool on = this->ReadEntry(index) > 0.5f;
        if (on && !mRegenOn)
        {
            const auto n = static_cast<std::size_t>(this->mNumPoints);
            mSnapshot.assign(n, 0.0f);
            mTargets.assign(n, 0.0f);
            for (std::size_t j = 0; j < n; ++j)
            {
                mSnapshot[j] = this->mPointLevels[j];
                if (this->mLinkFirstAndLast && j + 1 == n)
                {
                    mTargets[j] = mSnapshot[0];
                    continue;
                }
                const auto r = static_cast<double>(mRandom());
                mTargets[j] =
                    static_cast<float>(static_cast<double>(this->mPointLevels[j]) - 1.0 + r * std::ldexp(1.0, -31));
            }
        }
        mRegenOn = on;
        return;
    }
    if (index >= 0 && index == mRegenAmountIdx && mRegenOn && this->isVisible())
    {
        const float m = this->ReadEntry(index);
        if (m != mRegenAmount)
        {
            // Points added since the snapshot keep their levels.
            const int n = std::min(this->mNumPoints, static_cast<int>(mSnapshot.size()));
            for (int j = 0; j < n; ++j)
            {
                const auto at = static_cast<std::size_t>(j);
                float level = std::clamp(mSnapshot[at] + (mTargets[at] - mSnapshot[at]) * m, 0.0f, 1.0f);
                if (this->mLinkFirstAndLast && j == this->mNumPoints - 1)
                    level = this->mPointLevels[0];
                this->mPointLevels[at] = level;
                this->WritePoint(j);
            }
            for (int j = 0; j < this->mNumPoints; ++j)
                this->PlacePoint(j);
            for (int j = 0; j + 1 < this->mNumPoints; ++j)
                this->PlaceSegment(j);
            mRegenAmount = m;
        }
        return;
    }
    if (index >= 0 && index == mDrawingToolIdx)
    {
        mTool = this->ReadStep(index);
        ShowToolCursor();
        return;
    }
    Editor::UpdateViewFromModel(index);
}

template <class Editor>
void MsegRegenDrawingFeature<Editor>::PaintHighlight(juce::Graphics& g)
{
    Editor::PaintHighlight(g);
    if (mEraserBox.getWidth() > 0)
    {
        g.setColour(mCursorColour.withAlpha(juce::uint8(0x26)));
        g.fillRect(mEraserBox.getX(), 0, mEraserBox.getWidth(), mEraserBox.getHeight());
    }
}

template class MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>;
template class MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>;
} // namespace Quilvane::JuceQuilvaneLib
