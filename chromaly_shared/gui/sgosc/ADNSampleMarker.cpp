#include "chromaly_shared/gui/sgosc/ADNSampleMarker.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
std::unique_ptr<DeclarativeUI::SmartComponent> ADNSampleMarker::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::ISampleMemory* memory,
                                                                       DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    const std::int64_t slot = DeclarativeUI::MultiSampleMemory::RegisterListenerFromXml(element, shared);
    auto marker = std::make_unique<ADNSampleMarker>(name, shared.mParamGenerator, ids, declared.mParamTitles,
                                                    dynamic_cast<DeclarativeUI::MultiSampleMemory*>(memory), slot);
    ReadAttributes(*marker, element, name, shared);
    return marker;
}

ADNSampleMarker::ADNSampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<unsigned>& ids, const std::vector<std::string>& names,
                                 DeclarativeUI::MultiSampleMemory* memory, std::int64_t slot)
    : Listener(memory, slot), SampleMarker(name, generator, ids, names)
{
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i)
        if (names[i] == "ZC Snap")
            mSnapIndex = static_cast<int>(i);
}

void ADNSampleMarker::UpdateViewFromModel(int index)
{
    if (index >= 0 && index == mSnapIndex)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(std::size_t(index));
        mSnapOn = controller != nullptr && controller->GetNormalizedValue() > 0.5f;
        return;
    }
    SampleMarker::UpdateViewFromModel(index);
}

float ADNSampleMarker::SnapPosition(float position)
{
    const float u = std::clamp(position, 0.0f, 1.0f);
    if (!mSnapOn || mMemory == nullptr)
        return u;
    const DeclarativeUI::MultiSampleMemory::SampleData* sample = mMemory->GetSample(mSlot);
    if (sample == nullptr || sample->channels == 0)
        return u;
    return NearestCrossing(*sample, u, static_cast<std::int64_t>(std::ceil(sample->sampleRate)));
}

float ADNSampleMarker::NearestCrossing(const DeclarativeUI::MultiSampleMemory::SampleData& sample, float u,
                                       std::int64_t reach)
{
    const std::int64_t frames = std::min<std::int64_t>(sample.frames, std::int64_t(sample.left.size()));
    const bool stereo = sample.channels == 2 && std::int64_t(sample.right.size()) >= frames;
    if (frames < 2)
        return u;
    const float n = float(frames);
    const std::int64_t last = frames - 1;
    const float b = std::max(0.0f, u * n);
    const std::int64_t s = std::min(std::int64_t(b), last);
    const std::vector<float>& r = sample.left;
    const std::vector<float>& l = sample.right;
    const auto at = [last](const std::vector<float>& v, float x) {
        const auto k = std::int64_t(x);
        return k < last ? v[std::size_t(k)] + (v[std::size_t(k + 1)] - v[std::size_t(k)]) * (x - float(k))
                        : v[std::size_t(last)];
    };
    // The crossing in the pair starting at c, when it is one.
    const auto crossing = [&](std::int64_t c) -> std::optional<float> {
        const float a0 = r[std::size_t(c)], a1 = r[std::size_t(c + 1)];
        if (!stereo)
        {
            if (a0 * a1 > 0.0f)
                return std::nullopt;
            return a0 != a1 ? float(c) + a0 / (a0 - a1) : float(c);
        }
        const float b0 = l[std::size_t(c)], b1 = l[std::size_t(c + 1)];
        if (a0 * a1 <= 0.0f)
        {
            const float x = a1 != a0 ? float(c) - a0 / (a1 - a0) : float(c);
            if (b0 * b1 <= 0.0f || std::abs(at(l, x)) < 0.001f)
                return x;
            return std::nullopt;
        }
        if (b0 * b1 <= 0.0f)
        {
            const float x = b1 != b0 ? float(c) - b0 / (b1 - b0) : float(c);
            if (std::abs(at(r, x)) < 0.001f)
                return x;
        }
        return std::nullopt;
    };
    // Outwards from the pointer, forward first, at most `reach` frames each side.
    const std::int64_t lowest = std::max<std::int64_t>(0, s - reach);
    const std::int64_t highest = std::min(last, s + reach);
    std::int64_t f = s, back = s;
    while (f < highest || back > lowest)
    {
        if (f < highest)
        {
            if (const std::optional<float> x = crossing(f))
                return *x / n;
            ++f;
        }
        if (back > lowest)
        {
            if (const std::optional<float> x = crossing(back - 1))
                return *x / n;
            --back;
        }
    }
    return b / n;
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
