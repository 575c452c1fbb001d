#include "qzcommon/src/gui/effects/MultiDistScreen.h"

#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
float SignOf(float u)
{
    return u < 0.0f ? -1.0f : 1.0f;
}

/** A curve given by pieces over its input: the pieces' upper bounds, in order. */
struct Piece
{
    float mUpTo;
    float mX0, mY0, mX1, mY1, mK;
};

template <std::size_t N>
float ByPieces(const Piece (&pieces)[N], float x, float below, float above)
{
    if (x < pieces[0].mX0)
        return below;
    for (const Piece& p : pieces)
        if (x < p.mUpTo)
            return MultiDistScreen::Segment(x, p.mX0, p.mY0, p.mX1, p.mY1, p.mK);
    return above;
}

float Type4(float u)
{
    static const Piece pieces[] = {{-0.9375f, -1.0f, -0.5821325f, -0.9375f, -0.6023055f, 2.0f},
                                   {-0.25f, -0.9375f, -0.6023055f, -0.25f, -1.0f, 1.2114142f},
                                   {0.0f, -0.25f, -1.0f, 0.0f, 0.0f, 0.7714677f},
                                   {0.058495f, 0.0f, 0.0f, 0.058495f, 0.3170028f, 0.0f},
                                   {0.718663f, 0.058495f, 0.3170028f, 0.718663f, 1.0f, -2.2265773f},
                                   {1.0f, 0.718663f, 1.0f, 1.0f, 0.9052924f, -0.34447402f}};
    if (u >= 0.0f && u < 0.058495f)
        return 5.4193144f * u;
    return ByPieces(pieces, u, -0.5821325f, 0.9052924f);
}

float Type5(float u)
{
    if (u < -0.5f)
        return -1.0f;
    if (u < -0.125f)
        return MultiDistScreen::Segment(u, -0.5f, -1.0f, -0.125f, -0.5f, -2.6771033f);
    if (u < 0.0f)
        return 4.0f * u;
    if (u < 0.375f)
        return 1.3333334f * u;
    if (u < 0.625f)
        return MultiDistScreen::Segment(u, 0.375f, 0.5f, 0.625f, 1.0f, -3.3231502f);
    return 1.0f;
}

/** The odd curves' magnitudes, on m = |u|. */
float OddMagnitude(int type, float m)
{
    switch (type)
    {
    case 3:
        return m < 1.0f ? MultiDistScreen::Segment(m, 0.0f, 0.0f, 1.0f, 1.0f, -4.5781655f) : 1.0f;
    case 6:
    {
        if (m >= 1.0f)
            return 1.0f;
        if (m >= 0.5625f)
            return MultiDistScreen::Segment(m, 0.5625f, 0.9375f, 1.0f, 1.0f, -15.788583f);
        const int j = std::min(static_cast<int>(m / 0.05625f), 9);
        const auto fj = static_cast<float>(j);
        return MultiDistScreen::Segment(m, 0.05625f * fj, 0.09375f * fj, 0.05625f * (fj + 1.0f), 0.09375f * (fj + 1.0f),
                                        j % 2 == 0 ? -3.6384306f : 3.6384306f);
    }
    case 9:
    {
        static const Piece pieces[] = {{0.125f, 0.0f, 0.0f, 0.125f, 0.25f, -4.72403f},
                                       {0.25f, 0.125f, 0.25f, 0.25f, 0.0f, 4.72403f},
                                       {1.0f, 0.25f, 0.0f, 1.0f, 1.0f, -13.693368f}};
        return ByPieces(pieces, m, 0.0f, 1.0f);
    }
    case 10:
    {
        static const Piece pieces[] = {{0.06552262f, 0.0f, 0.0f, 0.06552262f, 0.29668674f, -1.9456403f},
                                       {0.079563186f, 0.06552262f, 0.29668674f, 0.079563186f, 0.49246988f, 4.524576f},
                                       {0.3978159f, 0.079563186f, 0.49246988f, 0.3978159f, 0.935241f, -1.4062476f},
                                       {0.5444617f, 0.3978159f, 0.935241f, 0.5444617f, 1.0f, -0.6786957f}};
        return ByPieces(pieces, m, 0.0f, 1.0f);
    }
    case 11:
        if (m < 0.125f)
            return MultiDistScreen::Segment(m, 0.0f, 0.0f, 0.125f, 0.25f, -2.999285f);
        if (m < 0.1875f)
            return 0.25f;
        return m < 0.5625f ? 2.0f * m - 0.125f : 1.0f;
    case 12:
        if (m < 0.1875f)
            return 2.0f * m;
        if (m < 0.25f)
            return 0.75f - 2.0f * m;
        if (m < 0.375f)
            return 4.0f * m - 0.75f;
        return m < 1.0f ? MultiDistScreen::Segment(m, 0.375f, 0.75f, 1.0f, 1.0f, -10.496884f) : 1.0f;
    default:
        return std::min(m, 1.0f);
    }
}
} // namespace

const std::string MultiDistScreen::kTag = "multidistscreen";

const std::vector<std::string>& MultiDistScreen::Roles()
{
    static const std::vector<std::string> roles = {"View", "Control", "DistoType"};
    return roles;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
MultiDistScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScreen<MultiDistScreen>(element, name, shared);
}

MultiDistScreen::MultiDistScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const DeclarativeUI::ParametersAttributes& declared)
    : IFXScreen(name, Roles(), generator, declared)
{
    StoreValue(kZoom, 1.0f);
    StoreValue(kType, 1.0f);
    StoreValue(kPrettyAlpha, 0.3f);
    SetPaddingRatio({0.05f, 0.1f});
}

void MultiDistScreen::SetScreenAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          DeclarativeUI::SShared& shared)
{
    ReadFloatAttribute("pretty-alpha-amount", kPrettyAlpha, element, style, shared, false);
    SetPaddingRatio({0.05f, 0.1f});
    IFXScreen::SetScreenAttributes(element, style, shared);
}

float MultiDistScreen::ZoomOf(float view)
{
    return std::exp2(3.9863138f * view - 2.0014617f);
}

void MultiDistScreen::UpdateViewFromModel(int index)
{
    const auto role = static_cast<std::size_t>(index);
    float v = 0.0f;
    if (!ReadRole(role, v))
        return;
    if (role == kView && v != mViewValue)
    {
        mViewValue = v;
        StoreValue(kZoom, ZoomOf(v));
    }
    else if (role == kDistoType)
    {
        const DeclarativeUI::IParameterController* type = GetParamController(kDistoType);
        StoreValue(kType, static_cast<float>(type->GetDiscreteIndex()));
    }
}

float MultiDistScreen::Segment(float x, float x0, float y0, float x1, float y1, float k)
{
    if (x0 == x1)
        return 0.5f * (y0 + y1);
    float y = 0.0f;
    if (k == 0.0f)
        y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    else if (k >= 1000.0f)
        y = y0;
    else if (k <= -1000.0f)
        y = y1;
    else if (k < 0.0f)
        y = y0 + (y1 - y0) * std::expm1(k * (x - x0) / (x1 - x0)) / std::expm1(k);
    else
        y = y1 + (y0 - y1) * std::expm1(-k * (x1 - x) / (x1 - x0)) / std::expm1(-k);
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

float MultiDistScreen::Transfer(int type, float u)
{
    const float m = std::fabs(u);
    const float sg = SignOf(u);
    switch (type)
    {
    case 0:
        return 2.0501223f * u / (2.055593f * std::fabs(0.83233666f * u) + 0.5536444f);
    case 1:
        if (m < 0.33333334f)
            return 2.0f * u;
        if (m <= 0.6666667f)
            return sg * (3.0f - (2.0f - 3.0f * m) * (2.0f - 3.0f * m)) / 3.0f;
        return sg;
    case 2:
        return m <= 0.5f ? 2.0f * u : sg;
    case 4:
        return Type4(u);
    case 5:
        return Type5(u);
    case 7:
    {
        if (u > 0.0f)
            return 2.0f * std::fabs(2.0f * u - std::floor(2.0f * u + 0.5f));
        const float f = 2.0f * u - std::trunc(2.0f * u);
        const float g = f > -0.5f ? 9.430451f * f : -9.430451f * (1.0f + f);
        return std::clamp(-std::expm1(g) / std::expm1(-4.7152257f), -1.0f, 0.0f);
    }
    case 8:
    {
        const float o = 2.0f * m - 0.9411765f;
        if (o >= 1.0f)
            return sg;
        const float t = std::trunc(135.995f * (o + 1.0f));
        const int level = t > 0.0f ? static_cast<int>(t) / 17 : 0;
        return sg * 0.0625f * static_cast<float>(level);
    }
    case 13:
        if (m > 0.75f)
            return -sg;
        return 4.0f * std::fabs(u + 0.25f - std::floor(u + 0.75f)) - 1.0f;
    case 14:
        return m > 0.75f ? -sg : std::sin(6.2831855f * u);
    case 15:
        return 2.0f * (2.0f * u - 1.0f - std::floor(2.0f * u - 0.5f));
    case 3:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
        return sg * OddMagnitude(type, m);
    default:
        return std::clamp(u, -1.0f, 1.0f);
    }
}

void MultiDistScreen::RebuildGeometry(const ScreenState& state)
{
    mCurve.clear();
    mOutlineStrip.clear();
    mFillPolygon.clear();
    const float w = state.mInnerWidth;
    const float h = state.mInnerHeight;
    if (w < 2.0f || h <= 0.0f)
        return;
    const auto count = static_cast<std::size_t>(w) + 1;
    const float zoom = state.Value(kZoom);
    const int type = static_cast<int>(state.Value(kType));
    mValues.resize(count);
    float largest = 0.001f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const float u = (static_cast<float>(i) * (2.0f / w) - 1.0f) * zoom;
        mValues[i] = Transfer(type, u);
        largest = std::max(largest, std::fabs(mValues[i]));
    }
    mCurve.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i)
    {
        mCurve.push_back(state.mPaddingX + static_cast<float>(i));
        mCurve.push_back((mValues[i] * 0.5f / largest + 0.5f) * h + state.mPaddingY);
    }
    StripAlong(mCurve, 3.0f * state.mScale, mOutlineStrip);
    CloseAlongCentre(mCurve, mCurve[mCurve.size() - 2], state.mPaddingX, state, mFillPolygon);
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
