#include "widgets/firstgeneration/DeprecatedParamEQ.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/QuilvaneImageManager.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/painting/Glower.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::array<double, 11> kFrequencyTable = {20.0,     130.105,  319.81,   661.677,   1204.197, 2018.0,
                                                    3242.058, 5129.896, 8095.801, 12761.026, 20000.0};
constexpr std::array<double, 19> kGainTable = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,
                                               2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
constexpr std::array<double, 6> kQTable = {1.0, 2.0, 4.0, 8.0, 16.0, 20.0};

/** The entries of the frequency, gain, Q (-1: none) and switch of each band. */
struct BandEntries
{
    std::size_t frequency;
    std::size_t gain;
    int q;
    std::size_t on;
};
constexpr std::array<BandEntries, 4> kBands = {BandEntries{0, 1, -1, 2}, BandEntries{3, 4, 5, 6},
                                               BandEntries{7, 8, 9, 10}, BandEntries{11, 12, -1, 13}};

/** Linear interpolation in a table over 0..1, clamped to its ends. */
template <std::size_t N>
double Interpolate(const std::array<double, N>& table, double value)
{
    if (value >= 1.0)
        return table[N - 1];
    if (value < 0.0)
        return table[0];
    const double p = value * static_cast<double>(N - 1);
    const auto k = static_cast<std::size_t>(p);
    return table[k] + (table[k + 1] - table[k]) * (p - static_cast<double>(k));
}

int LargestEntryAtMost(double frequency)
{
    int found = -1;
    for (std::size_t i = 0; i < kFrequencyTable.size(); ++i)
        if (kFrequencyTable[i] <= frequency)
            found = static_cast<int>(i);
    return found;
}

/** Decimal text with 0 for what does not parse. */
int IntegerOf(const rapidxml::xml_attribute<>* attribute, int fallback)
{
    return attribute != nullptr ? static_cast<int>(std::strtol(attribute->value(), nullptr, 10)) : fallback;
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
DeprecatedParamEQ::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    if (declared.mParamIds.size() != kParamCount)
        QUILVANE_THROW("param-eq " + name + " : needs 14 parameters (frequency, gain and switch of bands 1 and 4, " +
                       "frequency, gain, Q and switch of bands 2 and 3), has " +
                       std::to_string(declared.mParamIds.size()));
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));

    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto find = [&](const char* attribute) {
        return XMLUtils::FindAttributeWithFallback(attribute, element, style);
    };
    Options options;
    if (const auto* colour = find("color"))
        options.colour = AColour::GetColourFromAttribute(colour, shared);
    options.pointSize = IntegerOf(find("point-size"), 10);
    const auto* minFreq = find("min-freq");
    const auto* maxFreq = find("max-freq");
    if ((minFreq == nullptr) != (maxFreq == nullptr))
        QUILVANE_THROW("One of the attributes (freq-min or freq-max) is not defined");
    options.minFreq = IntegerOf(minFreq, 12);
    options.maxFreq = IntegerOf(maxFreq, 20000);
    options.dBLines = IntegerOf(find("dB-lines"), 2);
    options.freqLines = IntegerOf(find("freq-lines"), 11);
    options.drawGrid = IntegerOf(find("draw-grid"), 1) == 1;
    options.drawGlow = IntegerOf(find("draw-glow"), 0) == 1;
    for (int band = 0; band < 4; ++band)
    {
        options.bandMinFreq[static_cast<std::size_t>(band)] =
            IntegerOf(find(("min" + std::to_string(band + 1)).c_str()), -1);
        options.bandMaxFreq[static_cast<std::size_t>(band)] =
            IntegerOf(find(("max" + std::to_string(band + 1)).c_str()), -1);
    }
    // The range and the grid divide by these.
    if (options.minFreq <= 0)
        QUILVANE_THROW("param-eq " + name + " : \"min-freq\" must be positive, is " + std::to_string(options.minFreq));
    if (options.maxFreq / options.minFreq < 2)
        QUILVANE_THROW("param-eq " + name + " : \"max-freq\" must be at least twice \"min-freq\"");
    if (options.drawGrid && options.dBLines < 1)
        QUILVANE_THROW("param-eq " + name + " : \"dB-lines\" must be at least 1 with the grid drawn");

    const std::string pin = XMLUtils::GetExpandedAttribute(element, "pin-image", shared, "", style);
    if (!pin.empty())
    {
        std::string path;
        if (QuilvaneImageManager::GetInstance()->LoadImage(pin, path, false, true))
            options.pinImage = juce::ImageFileFormat::loadFrom(juce::File(path));
        if (!options.pinImage.isValid())
            throw CException("Can't find image " + pin + " for param-eq ", "GetParamEQAttribute", __LINE__);
    }
    return std::make_unique<DeprecatedParamEQ>(name, options, shared.mParamGenerator, ids);
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const Options& options,
                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), paramIds(ids), colour(options.colour),
      gridColour(options.colour.withAlpha(static_cast<juce::uint8>(0x80))), pointSize(options.pointSize),
      dBLines(options.dBLines), freqLines(options.freqLines), leftMargin(options.drawGrid ? 35 : 0),
      bottomMargin(options.drawGrid ? 14 : 0), rightMargin(options.drawGrid ? options.pointSize : 1),
      topMargin(options.drawGrid ? options.pointSize / 2 : 1), maxFreq(options.maxFreq), minFreq(options.minFreq),
      drawGrid(options.drawGrid), drawGlow(options.drawGlow), bandMinFreq(options.bandMinFreq),
      bandMaxFreq(options.bandMaxFreq), pinImage(options.pinImage)
{
    tableLow = minFreq < 20 ? -1 : LargestEntryAtMost(minFreq);
    tableHigh = LargestEntryAtMost(maxFreq);
    ratio = maxFreq / minFreq;
    UpdateViewFromModel(0);
}

DeprecatedParamEQ::~DeprecatedParamEQ()
{
    if (selectedBand >= 0)
        for (const std::size_t entry : EditedEntries(selectedBand))
            if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
                controller->EndEdit();
}

float DeprecatedParamEQ::Value(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

double DeprecatedParamEQ::FrequencyOfValue(double value) const
{
    const int segments = tableHigh - tableLow - 1;
    if (value >= 1.0)
        return maxFreq;
    const auto at = [](int index) { return kFrequencyTable[static_cast<std::size_t>(std::clamp(index, 0, 10))]; };
    if (value < 0.0 || segments <= 0)
        return at(tableLow + 1);
    const double p = value * segments;
    const int k = static_cast<int>(p);
    return at(tableLow + 1 + k) + (at(tableLow + 2 + k) - at(tableLow + 1 + k)) * (p - k);
}

double DeprecatedParamEQ::BandFrequency(int band) const
{
    const auto b = static_cast<std::size_t>(band);
    const double f = FrequencyOfValue(bandFrequency[b]);
    if (bandMinFreq[b] >= 0 && bandMaxFreq[b] > bandMinFreq[b])
        return bandMinFreq[b] + std::clamp((f - 20.0) / 19980.0, 0.0, 1.0) * (bandMaxFreq[b] - bandMinFreq[b]);
    return f;
}

double DeprecatedParamEQ::ValueOfFrequency(int band, double frequency) const
{
    const auto b = static_cast<std::size_t>(band);
    double h = frequency;
    if (bandMinFreq[b] >= 0 && bandMaxFreq[b] > bandMinFreq[b])
        h = 20.0 + 19980.0 * std::clamp((h - bandMinFreq[b]) / (bandMaxFreq[b] - bandMinFreq[b]), 0.0, 1.0);
    const int segments = tableHigh - tableLow - 1;
    if (tableHigh <= tableLow || segments <= 0)
        return 0.0;
    for (int k = tableHigh; k >= tableLow + 1 && k >= 0; --k)
    {
        const auto at = static_cast<std::size_t>(k);
        if (kFrequencyTable[at] <= h)
        {
            if (k == tableHigh)
                return 1.0;
            return (k - tableLow - 1 + (h - kFrequencyTable[at]) / (kFrequencyTable[at + 1] - kFrequencyTable[at])) /
                   segments;
        }
    }
    return 0.0;
}

double DeprecatedParamEQ::BandGainDb(int band) const
{
    return 20.0 * std::log10(Interpolate(kGainTable, bandGain[static_cast<std::size_t>(band)]));
}

double DeprecatedParamEQ::BandQ(int band) const
{
    const float q = band == 1 || band == 2 ? bandQ[static_cast<std::size_t>(band - 1)] : 0.0f;
    return Interpolate(kQTable, q) * std::pow(2.0, 1.0 - std::log10(static_cast<double>(ratio)) / 3.0);
}

int DeprecatedParamEQ::XOfFrequency(double frequency) const
{
    return static_cast<int>(
        std::floor(leftMargin + GetPlotWidth() * std::log(frequency / minFreq) / std::log(static_cast<double>(ratio))));
}

double DeprecatedParamEQ::FrequencyOfX(int x) const
{
    const int width = std::max(GetPlotWidth(), 1);
    return minFreq * std::pow(static_cast<double>(ratio), static_cast<double>(x - leftMargin) / width);
}

double DeprecatedParamEQ::YOfLevel(double level) const
{
    const double plotH = GetPlotHeight();
    return std::clamp(topMargin + (dBRange - level) / (2.0 * dBRange) * plotH, static_cast<double>(topMargin),
                      topMargin + plotH);
}

double DeprecatedParamEQ::LevelAt(double frequency) const
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / kSampleRate;
    const std::complex<double> z1 = std::polar(1.0, w);
    const std::complex<double> z2 = std::polar(1.0, 2.0 * w);
    double level = 0.0;
    for (std::size_t b = 0; b < 4; ++b)
    {
        if (bandOn[b] == 0)
            continue;
        const std::array<double, 5>& c = coefficients[b];
        level += 20.0 * std::log10(std::abs(c[0] * z2 + c[1] * z1 + c[2]) / std::abs(z2 + c[3] * z1 + c[4]));
    }
    return level;
}

void DeprecatedParamEQ::UpdateViewFromModel(int /*paramId*/)
{
    for (std::size_t b = 0; b < 4; ++b)
    {
        bandFrequency[b] = Value(kBands[b].frequency);
        bandGain[b] = Value(kBands[b].gain);
        bandOn[b] = static_cast<int>(std::ceil(Value(kBands[b].on)));
        if (kBands[b].q >= 0)
            bandQ[b - 1] = Value(static_cast<std::size_t>(kBands[b].q));
    }
    // Second-order designs for display: boost, or the boost's numerator and
    // denominator exchanged for a cut; flat at 0 dB.
    for (int band = 0; band < 4; ++band)
    {
        const double gain = BandGainDb(band);
        const double k = std::tan(juce::MathConstants<double>::pi * BandFrequency(band) / kSampleRate);
        const double v = std::pow(10.0, std::abs(gain) / 20.0);
        const double k2 = k * k;
        const double s2v = std::sqrt(2.0 * v) * k;
        const double s2 = std::sqrt(2.0) * k;
        std::array<double, 3> num{};
        std::array<double, 3> den{};
        if (band == 0)
        {
            num = {1.0 + s2v + v * k2, 2.0 * (v * k2 - 1.0), 1.0 - s2v + v * k2};
            den = {1.0 + s2 + k2, 2.0 * (k2 - 1.0), 1.0 - s2 + k2};
        }
        else if (band == 3)
        {
            num = {v + s2v + k2, 2.0 * (k2 - v), v - s2v + k2};
            den = {1.0 + s2 + k2, 2.0 * (k2 - 1.0), 1.0 - s2 + k2};
        }
        else
        {
            const double q = BandQ(band);
            num = {1.0 + v / q * k + k2, 2.0 * (k2 - 1.0), 1.0 - v / q * k + k2};
            den = {1.0 + k / q + k2, 2.0 * (k2 - 1.0), 1.0 - k / q + k2};
        }
        if (gain < 0.0)
            std::swap(num, den);
        std::array<double, 5>& c = coefficients[static_cast<std::size_t>(band)];
        if (gain == 0.0)
            c = {1.0, 0.0, 0.0, 0.0, 0.0};
        else
            c = {num[0] / den[0], num[1] / den[0], num[2] / den[0], den[1] / den[0], den[2] / den[0]};
    }

    curvePath.clear();
    fillPath.clear();
    const double plotH = GetPlotHeight();
    curvePath.startNewSubPath(static_cast<float>(leftMargin), static_cast<float>(YOfLevel(LevelAt(minFreq))));
    fillPath.startNewSubPath(0.0f, static_cast<float>(plotH / 2.0));
    const int first = leftMargin + 1;
    const int last = XOfFrequency(maxFreq) - 1;
    if (last >= first)
    {
        bool flat = bandGain[0] == 0.5f;
        for (std::size_t b = 1; b < 4; ++b)
            flat = flat && (bandOn[b] == 0 || bandGain[b] == 0.5f);
        const auto columns = static_cast<std::size_t>(last - first + 1);
        std::vector<double> heights(columns);
        for (std::size_t i = 0; i < columns; ++i)
            heights[i] = flat && i > 0 ? heights[0] : YOfLevel(LevelAt(FrequencyOfX(first + static_cast<int>(i))));
        if (!flat)
        {
            const std::vector<double> raw = heights;
            for (std::size_t i = 0; i < columns; ++i)
            {
                const std::size_t n = std::min<std::size_t>({2, i, columns - 1 - i});
                double sum = 0.0;
                for (std::size_t j = i - n; j <= i + n; ++j)
                    sum += raw[j];
                heights[i] = sum / static_cast<double>(2 * n + 1);
            }
        }
        fillPath.lineTo(0.0f, static_cast<float>(heights.front()));
        for (std::size_t i = 0; i < columns; ++i)
        {
            const auto x = static_cast<float>(first + static_cast<int>(i));
            curvePath.lineTo(x, static_cast<float>(heights[i]));
            fillPath.lineTo(x, static_cast<float>(heights[i]));
        }
        fillPath.lineTo(static_cast<float>(getWidth()), static_cast<float>(heights.back()));
        fillPath.lineTo(static_cast<float>(getWidth()), static_cast<float>(plotH / 2.0));
        fillPath.closeSubPath();
    }
    repaint();
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    if (getHeight() <= 0)
        QUILVANE_THROW("param-eq " + getName().toStdString() + " : the height at load must not be zero");
    referenceHeight = getHeight();
    pinSize = pinImage.isValid() ? pinImage.getHeight() : 0;
}

void DeprecatedParamEQ::LayoutChildren()
{
    UpdateViewFromModel(0);
}

std::string DeprecatedParamEQ::LabelText(double value)
{
    const bool thousands = value >= 1000.0;
    const double v = thousands ? value / 1000.0 : value;
    const double a = std::floor(10.0 * v) / 10.0;
    const bool fraction = a != std::floor(a);
    return juce::String(a, fraction ? 1 : 0).toStdString() + (thousands ? "K" : "");
}

void DeprecatedParamEQ::PaintBackground(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int plotW = GetPlotWidth();
    const int plotH = GetPlotHeight();
    const float scale = referenceHeight > 0 ? static_cast<float>(height) / static_cast<float>(referenceHeight) : 1.0f;
    const int right = XOfFrequency(maxFreq);
    if (drawGrid)
    {
        g.setFont(juce::Font(8.0f));
        const int box = leftMargin - 2;
        const auto label = [&](const std::string& text, int x, int y, int w) {
            g.setColour(colour);
            g.drawText(text, x, y, w, 8, juce::Justification::centred, false);
        };
        if (freqLines > 0)
        {
            label(LabelText(minFreq) + "Hz", leftMargin - box / 2, height - 8, box);
            for (int i = 1; i < freqLines; ++i)
            {
                const int x = static_cast<int>(std::floor(leftMargin + static_cast<double>(plotW) * i / freqLines));
                g.setColour(gridColour);
                g.drawLine(static_cast<float>(x), static_cast<float>(topMargin), static_cast<float>(x),
                           static_cast<float>(height - bottomMargin));
                const double f = minFreq * std::pow(static_cast<double>(ratio), static_cast<double>(i) / freqLines);
                label(LabelText(f), x - 3 - box / 2, height - 8, box);
            }
            const int x = static_cast<int>(std::floor(leftMargin + static_cast<double>(plotW)));
            label(LabelText(maxFreq), x - 12 - box / 2, height - 8, rightMargin + box);
        }
        const int step = 40 / dBLines;
        for (int i = -dBLines; i <= dBLines; ++i)
        {
            const int y = static_cast<int>(std::floor(height - bottomMargin - (40.0 + i * step) * plotH / 80.0));
            if (i > -dBLines && i < dBLines)
            {
                g.setColour(i == 0 ? colour : gridColour);
                g.drawLine(static_cast<float>(leftMargin), static_cast<float>(y), static_cast<float>(right - 1),
                           static_cast<float>(y));
            }
            label(LabelText(40.0 * i / dBLines) + " db", 0, y - 4, leftMargin - 4);
        }
        g.setColour(colour);
        g.drawRoundedRectangle(static_cast<float>(leftMargin), static_cast<float>(topMargin),
                               static_cast<float>(right - leftMargin) - 1.5f, static_cast<float>(plotH - 1), 4.0f,
                               2.0f);
    }
    if (drawGlow)
        Glower::DrawPathGlow(g, curvePath, colour, 3.0f * scale, 30.0f * scale);
    else
    {
        g.setColour(colour);
        g.strokePath(curvePath, juce::PathStrokeType(3.0f * scale));
    }
    if (!fillPath.isEmpty())
    {
        const juce::Colour fill = GetCurrentDrawable().GetForeground().GetColour();
        const juce::Colour half = fill.withAlpha(static_cast<juce::uint8>(std::min(255, (fill.getAlpha() + 1) / 2)));
        const auto h = static_cast<float>(height);
        juce::ColourGradient gradient(half, 0.0f, 0.75f * h, half, 0.0f, 0.25f * h, false);
        gradient.addColour(0.5, fill.withAlpha(static_cast<juce::uint8>(0)));
        g.setGradientFill(gradient);
        g.fillPath(fillPath);
    }
    g.setColour(colour);
    for (int band = 0; band < 4; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        if (bandOn[b] == 0)
            continue;
        const int x = static_cast<int>(XOfFrequency(BandFrequency(band)));
        const int y = static_cast<int>((1.0f - bandGain[b]) * static_cast<float>(plotH)) + topMargin;
        if (pinImage.isValid() && referenceHeight > 0)
        {
            const int side = height * pinSize / referenceHeight;
            g.drawImage(pinImage, x - side / 2, y - side / 2, side, side, 0, 0, pinImage.getWidth(),
                        pinImage.getHeight());
        }
        else
        {
            g.fillEllipse(static_cast<float>(x - pointSize / 2), static_cast<float>(y - pointSize / 2),
                          static_cast<float>(pointSize), static_cast<float>(pointSize));
            g.drawText(juce::String(band + 1), x - pointSize / 2, y + pointSize / 2 + 2, pointSize, 10,
                       juce::Justification::centred, true);
        }
    }
    juce::ignoreUnused(width);
}

std::vector<std::size_t> DeprecatedParamEQ::EditedEntries(int band) const
{
    const BandEntries& entries = kBands[static_cast<std::size_t>(band)];
    std::vector<std::size_t> edited = {entries.frequency, entries.gain};
    if (entries.q >= 0)
        edited.push_back(static_cast<std::size_t>(entries.q));
    return edited;
}

void DeprecatedParamEQ::Write(std::size_t entry, float value)
{
    if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
        controller->PerformEdit(value);
}

void DeprecatedParamEQ::ApplyDrag(const juce::MouseEvent& e, bool popup)
{
    const auto b = static_cast<std::size_t>(selectedBand);
    const double plotH = std::max(GetPlotHeight(), 1);
    if (popup)
    {
        if (kBands[b].q < 0)
            return;
        const double dy = std::clamp(std::round(e.position.y - e.mouseDownPosition.y) / plotH, -1.0, 1.0);
        Write(static_cast<std::size_t>(kBands[b].q),
              static_cast<float>(std::clamp(static_cast<double>(qAtMouseDown) - dy, 0.0, 1.0)));
        return;
    }
    const double value = std::clamp(ValueOfFrequency(selectedBand, FrequencyOfX(e.x)), 0.0, 1.0);
    const double gain = std::clamp(1.0 - (e.y - topMargin) / plotH, 0.0, 1.0);
    Write(kBands[b].frequency, static_cast<float>(value));
    Write(kBands[b].gain, static_cast<float>(gain));
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    selectedBand = -1;
    const double plotH = GetPlotHeight();
    long best = 100000;
    int candidate = -1;
    for (int band = 0; band < 4; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        if (bandOn[b] == 0)
            continue;
        const double dx = XOfFrequency(BandFrequency(band)) - e.x;
        const double dy = topMargin + (1.0 - bandGain[b]) * plotH - e.y;
        const auto d2 = static_cast<long>(dx * dx + dy * dy);
        if (d2 < best)
        {
            best = d2;
            candidate = band;
        }
    }
    const long limit = pinImage.isValid() && referenceHeight > 0
                           ? static_cast<long>(std::pow(getHeight() * 0.5 * pinSize / referenceHeight, 2.0))
                           : 3L * pointSize;
    if (candidate >= 0 && best <= limit)
    {
        selectedBand = candidate;
        for (const std::size_t entry : EditedEntries(selectedBand))
            if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
                controller->BeginEdit();
        const BandEntries& entries = kBands[static_cast<std::size_t>(selectedBand)];
        if (entries.q >= 0)
            qAtMouseDown = Value(static_cast<std::size_t>(entries.q));
        if (e.mods.isPopupMenu())
        {
            if (entries.q >= 0)
                Write(static_cast<std::size_t>(entries.q), qAtMouseDown);
        }
        else
            ApplyDrag(e, false);
        UpdateViewFromModel(0);
    }
    SmartComponent::mouseDown(e);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (selectedBand >= 0)
    {
        ApplyDrag(e, e.mods.isPopupMenu());
        UpdateViewFromModel(0);
    }
    SmartComponent::mouseDrag(e);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    if (selectedBand >= 0)
    {
        for (const std::size_t entry : EditedEntries(selectedBand))
            if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
                controller->EndEdit();
        selectedBand = -1;
    }
    SmartComponent::mouseUp(e);
}
} // namespace Quilvane::JuceQuilvaneLib
