#include "widgets/common/DrawnControl.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/XMLUtils.h"

#include "CLog.h"

namespace Quilvane::JuceQuilvaneLib
{
DrawnControl::DrawnControl(const std::string& name) : SmartComponent(name)
{
}

DrawnControl::~DrawnControl() = default;

void DrawnControl::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                          DeclarativeUI::SShared& shared)
{
    LoadControlAttributes(element, style, shared);
}

void DrawnControl::paint(juce::Graphics& g)
{
    DeclarativeUI::RunGuarded("paint", [&] {
        PaintFXLayer(g, 0);
        PaintBackground(g);
        PaintFXLayer(g, 1);
    });
}

void DrawnControl::PaintBackground(juce::Graphics& g)
{
    ADrawable::Paint(g);
}

void DrawnControl::OnDrawableChanged(IDrawable& /*drawable*/)
{
    repaint();
}

bool DrawnControl::ReadBoundValue(const DeclarativeUI::IViewControlled& binding, float& value)
{
    const DeclarativeUI::IParameterController* controller = binding.GetParamController(0);
    if (controller == nullptr)
    {
        if (!mMissingLogged)
            CLog::LogParts("gui", CLog::kError, "[", GetName(), "] parameter ", binding.GetParamIdFromIdx(0),
                           " has no controller; nothing shown");
        mMissingLogged = true;
        return false;
    }
    value = controller->GetNormalizedValue();
    return true;
}

DeclarativeUI::SmartComponent::Outline OutlineOf(const DrawableShape& shape)
{
    return DeclarativeUI::SmartComponent::Outline::Of(shape);
}

void CopyAttributeEntries(const DeclarativeUI::AttributesMap& from, DeclarativeUI::AttributesMap& to)
{
    from.ForEachEntry([&to](const std::string& name, const DeclarativeUI::AttributesMap::Entry& entry) {
        to.GetOrAddEntry(name) = entry;
    });
}

void AddPrefixedEntries(DeclarativeUI::AttributesMap& to, const std::string& prefix,
                        const DeclarativeUI::AttributesMap& partMap,
                        std::function<DeclarativeUI::AttributesHolder&(DeclarativeUI::AttributesHolder&)> part)
{
    using Holder = DeclarativeUI::AttributesHolder;
    partMap.ForEachEntry([&](const std::string& name, const DeclarativeUI::AttributesMap::Entry& entry) {
        DeclarativeUI::AttributesMap::Entry& added = to.GetOrAddEntry(prefix + name);
        added = entry;
        added.mGetter = [part, get = entry.mGetter](const Holder& holder) {
            return get(part(const_cast<Holder&>(holder)));
        };
        added.mSetter = [part, set = entry.mSetter](Holder& holder, const DeclarativeUI::AttributeValue& value) {
            set(part(holder), value);
        };
    });
}

std::vector<unsigned> FirstParamId(const rapidxml::xml_node<>* element, const std::string& name,
                                   DeclarativeUI::SShared& shared, const char* widgetClass)
{
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() > 1)
        ids.resize(1);
    if (ids.empty())
        CLog::LogParts("gui", CLog::kError, "[", widgetClass, "] ", name, ": parameter \"",
                       XMLUtils::GetStringAttributeRaw(element, "param", "", nullptr),
                       "\" not found; the widget is bound to no parameter");
    return ids;
}
} // namespace Quilvane::JuceQuilvaneLib
