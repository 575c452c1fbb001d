#include "widgets/filterscreens/ParamEQ.h"

#include "ALookAndFeel.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CSingleton.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kEqFreqTable[11] = {20.0f,     130.105f,  319.81f,   661.677f,   1204.197f, 2018.0f,
                                    3242.058f, 5129.896f, 8095.801f, 12761.026f, 20000.0f};
constexpr float kEqAmpTable[19] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                   2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr float kEqQTable[6] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
constexpr double kEqRate = 44100.0;
// The fixed axis: q = 20000 div 12, lo = -1, hi = 10, n = 10 segments.
constexpr int kEqQ = ParamEQ::kMaxFreq / ParamEQ::kMinFreq;
constexpr int kEqLo = -1;
constexpr int kEqHi = 10;
constexpr int kEqN = kEqHi - kEqLo - 1;

float Table(const float* table, int last, float t)
{
    const int k = std::clamp(static_cast<int>(t), 0, last - 1);
    return table[k] + (table[k + 1] - table[k]) * (t - static_cast<float>(k));
}
} // namespace

ParamEQ::ParamEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& ids, const Attributes& attributes)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mAttributes(attributes)
{
    if (ids.size() > kRequiredIds)
        mSelectedBandEntry = static_cast<int>(kRequiredIds);
    for (std::size_t band = 0; band < kBandCount; ++band)
        if (const DeclarativeUI::IParameterController* controller =
                GetParamController(static_cast<std::size_t>(FreqEntry(band))))
        {
            const MappingTools::PotardMapping mapping = controller->GetMapping();
            if (!(mapping.GetMinimum() == 0.0f && mapping.GetMaximum() == 1.0f))
            {
                mBandMinFreq[band] = mapping.GetMinimum();
                mBandMaxFreq[band] = mapping.GetMaximum();
            }
        }
    for (std::size_t i = 0; i < kBandCount; ++i)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, static_cast<int>(i),
                                                      juce::Point<int>(0, 0), 26);
        const int side = static_cast<int>(GetRenderScale() * static_cast<float>(mAttributes.mPointSize));
        point->setSize(side, side);
        PointStyle style = point->mStyle;
        style.mColour = mAttributes.mColour;
        point->ApplyPointStyle(style);
        point->setCentrePosition(100, 100);
        addAndMakeVisible(point.get());
        mPoints.push_back(std::move(point));
    }
    mGridColour = mAttributes.mColour.withAlpha(juce::uint8{0x33});
    UpdateViewFromModel(-1);
}

ParamEQ::~ParamEQ()
{
    for (const auto& point : mPoints)
        removeChildComponent(point.get());
}

std::unique_ptr<DeclarativeUI::SmartComponent> ParamEQ::Create(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    // Each of the five bands reads its frequency, gain and enable (and the bells their Q) by position.
    if (declared.mParamIds.size() < kRequiredIds)
        QUILVANE_THROW("[ParamEQ] " + name + ": needs at least 18 parameters, " +
                       std::to_string(declared.mParamIds.size()) + " given.");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto integer = [&](const char* attribute, int fallback) {
        const std::string text = XMLUtils::GetExpandedAttribute(element, attribute, shared, std::string(), style);
        return text.empty() ? fallback : std::atoi(text.c_str());
    };
    Attributes attributes;
    attributes.mColour =
        AColour::FindColourAttribute("color", element, style, shared).value_or(juce::Colour(0x00000000u));
    attributes.mPointSize = integer("point-size", 10);
    attributes.mDbLines = integer("dB-lines", 2);
    attributes.mFreqLines = integer("freq-lines", 1);
    attributes.mDrawGrid = integer("draw-grid", 1) == 1;
    attributes.mDrawGlow = integer("draw-glow", 0) == 1;
    attributes.mInvertedQ = integer("inverted-q", 0) == 1;
    if (attributes.mFreqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. ParamEQ.cpp");
    // The dB grid's step is the range divided by the line count.
    if (attributes.mDrawGrid && attributes.mDbLines == 0)
        QUILVANE_THROW("[ParamEQ] " + name + ": dB-lines must not be 0 while the grid is drawn.");
    std::vector<unsigned> ids(declared.mParamIds.begin(), declared.mParamIds.end());
    auto eq = std::make_unique<ParamEQ>(name, shared.mParamGenerator, ids, attributes);
    // The pin's image is kept for the look under the key; the editor itself does not draw it.
    const std::string pin = XMLUtils::GetExpandedAttribute(element, "pin-image", shared, std::string(), style);
    if (!pin.empty() && !eq->GetImages().SetImageAttribute("pin-image", pin))
        QUILVANE_THROW("Can't find image " + pin + " for param-eq ");
    return eq;
}

float ParamEQ::Value(int entry, float fallback) const
{
    const DeclarativeUI::IParameterController* controller =
        entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    return controller != nullptr ? controller->GetNormalizedValue() : fallback;
}

float ParamEQ::BandFrequency(std::size_t band, float v) const
{
    float f;
    if (v >= 1.0f)
        f = static_cast<float>(kMaxFreq);
    else if (v < 0.0f)
        f = kEqFreqTable[kEqLo + 1];
    else
    {
        const float t = v * static_cast<float>(kEqN);
        const int k = static_cast<int>(t);
        f = kEqFreqTable[kEqLo + 1 + k] +
            (kEqFreqTable[kEqLo + 2 + k] - kEqFreqTable[kEqLo + 1 + k]) * (t - static_cast<float>(k));
    }
    if (mBandMinFreq[band] >= 0.0f && mBandMinFreq[band] < mBandMaxFreq[band])
        f = mBandMinFreq[band] +
            (mBandMaxFreq[band] - mBandMinFreq[band]) * std::clamp((f - 20.0f) / 19980.0f, 0.0f, 1.0f);
    return f;
}

float ParamEQ::NormalisedFrequency(std::size_t band, float hz) const
{
    float u = hz;
    if (mBandMinFreq[band] >= 0.0f && mBandMinFreq[band] < mBandMaxFreq[band])
        u = 20.0f +
            19980.0f * std::clamp((hz - mBandMinFreq[band]) / (mBandMaxFreq[band] - mBandMinFreq[band]), 0.0f, 1.0f);
    for (int k = kEqHi; k >= kEqLo + 1; --k)
        if (u >= kEqFreqTable[k])
        {
            if (k == kEqHi)
                return 1.0f;
            return (static_cast<float>(k - kEqLo - 1) +
                    (u - kEqFreqTable[k]) / (kEqFreqTable[k + 1] - kEqFreqTable[k])) /
                   static_cast<float>(kEqN);
        }
    return 0.0f;
}

float ParamEQ::GainDb(float g)
{
    const float a = g >= 1.0f ? 10.0f : g < 0.0f ? 0.1f : Table(kEqAmpTable, 18, 18.0f * g);
    return 20.0f * std::log10(a);
}

float ParamEQ::BellQ(float normalised) const
{
    const float l = mAttributes.mInvertedQ ? 1.0f - normalised : normalised;
    return l >= 1.0f ? 20.0f : l < 0.0f ? 1.0f : Table(kEqQTable, 5, 5.0f * l);
}

void ParamEQ::ComputeSections()
{
    const double qScale = std::pow(2.0, 1.0 - std::log10(static_cast<double>(kEqQ)) / 3.0);
    for (std::size_t band = 0; band < kBandCount; ++band)
    {
        const double f = BandFrequency(band, mFreq[band]);
        const double g = GainDb(mGain[band]);
        const double k = std::tan(juce::MathConstants<double>::pi * f / kEqRate);
        const double v = std::pow(10.0, std::abs(g) / 20.0);
        const double r2 = std::sqrt(2.0), r2v = std::sqrt(2.0 * v);
        std::array<double, 3> n{}, d{};
        bool exchange = false;
        if (band == 0)
        {
            n = {1 + r2v * k + v * k * k, 2 * (v * k * k - 1), 1 - r2v * k + v * k * k};
            d = {1 + r2 * k + k * k, 2 * (k * k - 1), 1 - r2 * k + k * k};
            exchange = g <= 0.0;
        }
        else if (band == 4)
        {
            n = {v + r2v * k + k * k, 2 * (k * k - v), v - r2v * k + k * k};
            d = {1 + r2 * k + k * k, 2 * (k * k - 1), 1 - r2 * k + k * k};
            exchange = g < 0.0;
        }
        else
        {
            const double qe = BellQ(mQ[band]) * qScale;
            n = {1 + v * k / qe + k * k, 2 * (k * k - 1), 1 - v * k / qe + k * k};
            d = {1 + k / qe + k * k, 2 * (k * k - 1), 1 - k / qe + k * k};
            exchange = g <= 0.0;
        }
        if (exchange)
            std::swap(n, d);
        mSections[band] = {n[0] / d[0], n[1] / d[0], n[2] / d[0], d[1] / d[0], d[2] / d[0]};
    }
}

double ParamEQ::ResponseDb(double hz) const
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / kEqRate;
    const std::complex<double> z1 = std::polar(1.0, w), z2 = std::polar(1.0, 2.0 * w);
    double product = 1.0;
    for (std::size_t band = 0; band < kBandCount; ++band)
    {
        if (mEnable[band] <= 0)
            continue;
        const auto& c = mSections[band];
        product *= std::abs(c[0] * z2 + c[1] * z1 + c[2]) / std::abs(z2 + c[3] * z1 + c[4]);
    }
    return 20.0 * std::log10(product);
}

float ParamEQ::XOf(float hz) const
{
    return std::floor(static_cast<float>(PlotW()) * std::log(hz / static_cast<float>(kMinFreq)) /
                      std::log(static_cast<float>(kEqQ)));
}

float ParamEQ::YOf(double db) const
{
    const auto h = static_cast<double>(PlotH());
    const double y = static_cast<double>(getHeight()) - (db + kDbRange) * h / (2.0 * kDbRange);
    return static_cast<float>(std::clamp(y, 1.0, 1.0 + h));
}

void ParamEQ::UpdateBand(std::size_t band)
{
    mFreq[band] = Value(FreqEntry(band), mFreq[band]);
    mGain[band] = Value(GainEntry(band), mGain[band]);
    if (QEntry(band) >= 0)
        mQ[band] = Value(QEntry(band), mQ[band]);
    DraggablePoint& point = *mPoints[band];
    const float x = XOf(BandFrequency(band, mFreq[band]));
    const auto y = static_cast<float>(static_cast<int>((1.0f - mGain[band]) * static_cast<float>(PlotH())) + 1);
    if (getWidth() > 0 && getHeight() > 0)
        point.mRelativePosition = {x / static_cast<float>(getWidth()), y / static_cast<float>(getHeight())};
    point.setBounds(static_cast<int>(x - 0.5f * static_cast<float>(point.getWidth())),
                    static_cast<int>(y - 0.5f * static_cast<float>(point.getWidth())), point.getWidth(),
                    point.getHeight());
    mEnable[band] = static_cast<int>(std::ceil(Value(EnableEntry(band), 0.0f)));
    point.setVisible(mEnable[band] > 0);
}

void ParamEQ::BuildCurve()
{
    mCurvePath.clear();
    mFillPath.clear();
    const float plotH = static_cast<float>(PlotH());
    mCurvePath.startNewSubPath(0.0f, YOf(ResponseDb(kMinFreq)));
    mFillPath.startNewSubPath(0.0f, 0.5f * plotH);
    const float e = XOf(static_cast<float>(kMaxFreq)) - 0.5f;
    bool flat = true;
    for (std::size_t band = 0; band < kBandCount; ++band)
        if (mEnable[band] > 0 && mGain[band] != 0.5f)
            flat = false;
    std::vector<float> xs, ys;
    const double step = std::log10(static_cast<double>(kEqQ)) / static_cast<double>(PlotW());
    const float flatY = YOf(ResponseDb(kMinFreq * std::pow(10.0, step)));
    for (int x = 1; static_cast<float>(x) < e; ++x)
    {
        xs.push_back(static_cast<float>(x));
        ys.push_back(flat ? flatY : YOf(ResponseDb(kMinFreq * std::pow(10.0, x * step))));
    }
    if (!flat)
    {
        std::vector<float> smoothed(ys.size());
        const int count = static_cast<int>(ys.size());
        for (int j = 0; j < count; ++j)
        {
            const int w = std::min({j, count - 1 - j, 2});
            float sum = 0.0f;
            for (int i = j - w; i <= j + w; ++i)
                sum += ys[static_cast<std::size_t>(i)];
            smoothed[static_cast<std::size_t>(j)] = sum / static_cast<float>(2 * w + 1);
        }
        ys.swap(smoothed);
    }
    if (ys.empty())
        return;
    mFillPath.lineTo(0.0f, ys[0]);
    for (std::size_t j = 0; j < ys.size(); ++j)
    {
        mCurvePath.lineTo(xs[j], ys[j]);
        mFillPath.lineTo(xs[j], ys[j]);
    }
    mFillPath.lineTo(static_cast<float>(getWidth()), ys.back());
    mFillPath.lineTo(static_cast<float>(getWidth()), 0.5f * plotH);
    mFillPath.closeSubPath();
}

void ParamEQ::UpdateViewFromModel(int index)
{
    if (mSelectedBandEntry >= 0 && index == mSelectedBandEntry)
    {
        if (const DeclarativeUI::IParameterController* controller =
                GetParamController(static_cast<std::size_t>(mSelectedBandEntry)))
            SelectBand(static_cast<std::size_t>(controller->GetDiscreteIndex()), true);
        return;
    }
    for (std::size_t band = 0; band < kBandCount; ++band)
        UpdateBand(band);
    // The sections of every band at once, from the bands' new values.
    ComputeSections();
    BuildCurve();
    repaint();
}

void ParamEQ::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int side = static_cast<int>(GetRenderScale() * static_cast<float>(mAttributes.mPointSize));
    for (const auto& point : mPoints)
        point->setSize(side, side);
    UpdateViewFromModel(-1);
}

void ParamEQ::SelectBand(std::size_t index, bool /*notify*/)
{
    if (index >= kBandCount || mSelectedBandEntry < 0)
        return;
    if (mSelectedBand < kBandCount && mPoints[mSelectedBand]->mStyle.mCircled)
    {
        mPoints[mSelectedBand]->SetCircled(false);
        mPoints[mSelectedBand]->repaint();
    }
    mSelectedBand = index;
    if (!mPoints[index]->mStyle.mCircled)
    {
        mPoints[index]->SetCircled(true);
        mPoints[index]->repaint();
    }
    SetParamValue(static_cast<std::size_t>(mSelectedBandEntry), static_cast<float>(index) * 0.25f);
}

void ParamEQ::OnPointPressed(DraggablePoint* /*point*/, int index, juce::Point<int> /*position*/,
                             const juce::MouseEvent& /*event*/)
{
    SelectBand(static_cast<std::size_t>(index), true);
    if (index >= 1 && index <= 3)
        mQAtPress = mQ[static_cast<std::size_t>(index)];
}

void ParamEQ::OnPointDragged(DraggablePoint* /*point*/, int index, juce::Point<int> position,
                             const juce::MouseEvent& event)
{
    if (index < 0 || index >= static_cast<int>(kBandCount))
        return;
    const auto band = static_cast<std::size_t>(index);
    const auto plotH = static_cast<float>(PlotH());
    if (!event.mods.isCtrlDown() && !event.mods.isRightButtonDown())
    {
        const float hz = static_cast<float>(kMinFreq) *
                         std::pow(10.0f, static_cast<float>(position.x) * std::log10(static_cast<float>(kEqQ)) /
                                             static_cast<float>(PlotW()));
        const float g = std::clamp(1.0f + (1.0f - static_cast<float>(position.y)) / plotH, 0.0f, 1.0f);
        SetParamValue(static_cast<std::size_t>(FreqEntry(band)), NormalisedFrequency(band, hz));
        SetParamValue(static_cast<std::size_t>(GainEntry(band)), g);
    }
    else if (QEntry(band) >= 0)
    {
        const float d = std::round(event.position.y - event.mouseDownPosition.y);
        SetParamValue(static_cast<std::size_t>(QEntry(band)),
                      std::clamp(mQAtPress - std::clamp(d / plotH, -1.0f, 1.0f), 0.0f, 1.0f));
    }
    UpdateViewFromModel(-1);
}

void ParamEQ::OnPointDoubleClicked(DraggablePoint* /*point*/, int index, const juce::MouseEvent& event)
{
    if (index < 0 || index >= static_cast<int>(kBandCount) || event.mods.isCtrlDown() || event.mods.isRightButtonDown())
        return;
    SetParamValue(static_cast<std::size_t>(GainEntry(static_cast<std::size_t>(index))), 0.5f);
}

std::string ParamEQ::FrequencyLabel(float hz)
{
    const float v = hz >= 1000.0f ? 0.001f * hz : hz;
    const float a = std::floor(v * 10.0f) * 0.1f;
    const bool whole = std::abs(a - std::round(a)) < 1e-4f;
    std::string text = whole ? std::to_string(static_cast<int>(std::round(a))) : juce::String(a, 1).toStdString();
    return hz >= 1000.0f ? text + "K" : text;
}

float ParamEQ::Scale() const
{
    return mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
}

void ParamEQ::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const float s = Scale();
    const auto height = static_cast<float>(getHeight());
    const auto plotH = static_cast<float>(PlotH());
    if (mAttributes.mDrawGrid)
    {
        const juce::Font font = g.getCurrentFont();
        const float fh = font.getHeight();
        const float dashes[] = {5.0f * s, 2.0f * s};
        g.setColour(mGridColour);
        for (int u = 0; u <= mAttributes.mFreqLines; ++u)
        {
            const float fu =
                static_cast<float>(kMinFreq) *
                std::pow(static_cast<float>(kEqQ), static_cast<float>(u) / static_cast<float>(mAttributes.mFreqLines));
            const float xu = XOf(fu);
            std::string label = u == mAttributes.mFreqLines ? FrequencyLabel(kMaxFreq) : FrequencyLabel(fu);
            if (u == 0)
                label += "Hz";
            const float tw = static_cast<float>(font.getStringWidth(label));
            float left = xu - tw / 2.0f;
            if (u > 0 && u < mAttributes.mFreqLines)
            {
                g.drawDashedLine({xu, 1.0f, xu, height}, dashes, 2, s);
                left -= 3.0f;
            }
            else if (u == mAttributes.mFreqLines)
                left -= 12.0f;
            g.drawText(label, static_cast<int>(left), static_cast<int>(height - fh),
                       static_cast<int>(tw) + (u == mAttributes.mFreqLines ? 1 : 0), static_cast<int>(fh),
                       juce::Justification::centred, false);
        }
        if (mAttributes.mDbLines > 0)
        {
            const float xe = XOf(static_cast<float>(kMaxFreq)) - 0.5f;
            for (int k = -mAttributes.mDbLines + 1; k < mAttributes.mDbLines; ++k)
            {
                const int db = kDbRange / mAttributes.mDbLines * k;
                const float yk = std::floor(height - static_cast<float>(kDbRange + db) * plotH / (2.0f * kDbRange));
                if (k == 0)
                    g.drawLine(0.0f, yk, xe, yk, 1.0f);
                else
                    g.drawDashedLine({0.0f, yk, xe, yk}, dashes, 2, s);
            }
        }
    }
    const juce::PathStrokeType stroke(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (mAttributes.mDrawGlow)
    {
        CSingleton<ALookAndFeel>::GetInstance()->StrokePathWithGlowAndType(g, mCurvePath, mAttributes.mColour, stroke,
                                                                           30.0f * s);
    }
    else
    {
        g.setColour(mAttributes.mColour);
        g.strokePath(mCurvePath, stroke);
    }
    g.setColour(mAttributes.mColour.withAlpha(static_cast<juce::uint8>(
        std::min(255.0f, std::round(static_cast<float>(mAttributes.mColour.getAlpha()) * 0.2f)))));
    if (!mFillPath.isEmpty())
        g.fillPath(mFillPath);
}
} // namespace Quilvane::JuceQuilvaneLib
