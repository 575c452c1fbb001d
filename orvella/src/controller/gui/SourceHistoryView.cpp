#include "controller/gui/SourceHistoryView.h"

#include "controller/gui/NamedParams.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
enum SourceHistoryParam : std::size_t
{
    kSnapshotParam,
};
} // namespace

const std::vector<std::string>& SourceHistoryView::ExpectedParams()
{
    static const std::vector<std::string> names = {"snapshot"};
    return names;
}

std::unique_ptr<SourceHistoryView> SourceHistoryView::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                    const std::string& name,
                                                                    DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ReadNamedParams(element, name, shared, ExpectedParams());
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const double source = XMLUtils::GetDoubleAttributeMax("source-index", element, style, shared, -1.0,
                                                          static_cast<double>(kSnapshotSources - 1));
    if (source < 0.0)
        throw CException("[SourceHistoryView] " + name + ": source-index 0 to 24 is required.", "SourceHistoryView",
                         __LINE__);
    const double history = XMLUtils::GetDoubleAttributeMax("history", element, style, shared, 128.0, 4096.0);
    auto view =
        std::make_unique<SourceHistoryView>(name, shared.mParamGenerator, ids, static_cast<std::size_t>(source),
                                            std::max<std::size_t>(kSnapshotSamples, static_cast<std::size_t>(history)));
    RequireParameter(*view, name, kSnapshotParam, false);
    if (auto colour = AColour::FindColourAttribute("line-color", element, style, shared))
        view->mLineColour = *colour;
    if (auto colour = AColour::FindColourAttribute("wave-color", element, style, shared))
        view->mWaveColour = *colour;
    return view;
}

SourceHistoryView::SourceHistoryView(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<unsigned>& paramIds, std::size_t source, std::size_t history)
    : DrawnSmartComponent(name), IViewControlled(generator, paramIds, this, 0), mSource(source), mCapacity(history)
{
    setInterceptsMouseClicks(false, false);
}

SourceHistoryView::~SourceHistoryView() = default;

void SourceHistoryView::TakeSnapshot(const std::string& bytes)
{
    // A snapshot told twice (its value and its data both notify) is taken once.
    if (bytes.size() < kSnapshotSources * kSnapshotSamples || bytes == mLastSnapshot)
        return;
    mLastSnapshot = bytes;
    for (std::size_t t = 0; t < kSnapshotSamples; ++t)
    {
        // 0 to 255 for -1 to 1.
        const auto byte = static_cast<unsigned char>(bytes[mSource * kSnapshotSamples + t]);
        mHistory.push_back(static_cast<float>(byte) / 127.5f - 1.0f);
    }
    while (mHistory.size() > mCapacity)
        mHistory.pop_front();
}

void SourceHistoryView::UpdateViewFromModel(int index)
{
    if (index != static_cast<int>(kSnapshotParam))
        return;
    if (const DeclarativeUI::IParameterController* snapshot = GetParamController(kSnapshotParam))
        TakeSnapshot(snapshot->GetDataAsString());
    repaint();
}

void SourceHistoryView::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float s = GetRenderScale();
    g.setColour(GetDrawable().GetBackground().GetColour());
    g.fillRect(getLocalBounds().toFloat());
    const float middle = height / 2.0f;
    const float half = height * 0.42f;
    g.setColour(mLineColour);
    g.fillRect(juce::Rectangle<float>(0.0f, middle - s / 2.0f, width, s));
    if (mHistory.size() < 2)
        return;
    // The newest sample at the right edge; the history spread over the width.
    const float step = width / static_cast<float>(mCapacity - 1);
    const float first = width - step * static_cast<float>(mHistory.size() - 1);
    juce::Path path;
    for (std::size_t i = 0; i < mHistory.size(); ++i)
    {
        const float x = first + step * static_cast<float>(i);
        const float y = middle - std::clamp(mHistory[i], -1.0f, 1.0f) * half;
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    g.setColour(mWaveColour);
    g.strokePath(path, juce::PathStrokeType(1.5f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
