#include "actions/Positionner.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
std::string RequiredPositionText(const rapidxml::xml_node<>* node, const char* attribute, const std::string& context,
                                 ui::SShared& shared)
{
    const auto* found = node->first_attribute(attribute);
    XMLUtils::RequireAttribute(found, __FILE__, __LINE__, attribute, context);
    return shared.Substitute(std::string(found->value(), found->value_size()));
}

double EvaluateAttribute(const rapidxml::xml_attribute<>* attribute, ui::SShared& shared)
{
    const std::string text = shared.Substitute(attribute->value());
    ArithmeticExpression::View view{text};
    return ArithmeticExpression::Evaluate(view, shared.mNumericConstants);
}

/** A position over a size, or 0 for a size of 0 (nothing to be relative to). */
float Ratio(float position, int size)
{
    return size > 0 ? position / static_cast<float>(size) : 0.0f;
}
} // namespace

Positionner::Positionner(const std::string& name, std::vector<SPositionnerLayout> layouts,
                         std::vector<std::string> layoutNames, ui::SmartComponent* parent)
    : ISmartComponentListener(name), mLayouts(std::move(layouts)), mLayoutNames(std::move(layoutNames)), mParent(parent)
{
    for (const std::string& item : mLayoutNames)
        if (std::none_of(mLayouts.begin(), mLayouts.end(),
                         [&item](const SPositionnerLayout& layout) { return layout.mName == item; }))
            QUILVANE_THROW("[Positionner] " + name + " - layout " + item + " not found");
    if (mParent != nullptr)
        mParent->AddListener(this);
}

Positionner::~Positionner()
{
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

ui::ISmartComponentListener* Positionner::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const std::string parentName = RequiredPositionText(element, "parent", name, shared);
    const auto found = shared.mComponents.find(parentName);
    if (found == shared.mComponents.end() || found->second == nullptr)
        QUILVANE_THROW(name + ": Component " + parentName + " not found.");
    ui::SmartComponent* parent = found->second;
    shared.mNumericConstants["PW"] = parent->getWidth();
    shared.mNumericConstants["PH"] = parent->getHeight();

    std::vector<SPositionnerLayout> layouts;
    for (const auto* layoutNode = element->first_node("layout"); layoutNode != nullptr;
         layoutNode = layoutNode->next_sibling("layout"))
    {
        SPositionnerLayout layout;
        layout.mName = RequiredPositionText(layoutNode, "name", name, shared);
        if (std::any_of(layouts.begin(), layouts.end(),
                        [&layout](const SPositionnerLayout& other) { return other.mName == layout.mName; }))
            QUILVANE_THROW("[Positionner] " + name + " - layout " + layout.mName + " already found");
        for (const auto* componentNode = layoutNode->first_node("component"); componentNode != nullptr;
             componentNode = componentNode->next_sibling("component"))
        {
            SPositionnerItem item;
            item.mComponentName = RequiredPositionText(componentNode, "name", name, shared);
            if (std::any_of(layout.mItems.begin(), layout.mItems.end(), [&item](const SPositionnerItem& other) {
                    return other.mComponentName == item.mComponentName;
                }))
                QUILVANE_THROW("[Positionner] " + name + " - layout " + layout.mName + " - component " +
                               item.mComponentName + " already found");
            const auto component = shared.mComponents.find(item.mComponentName);
            if (component == shared.mComponents.end() || component->second == nullptr)
                QUILVANE_THROW("Component " + item.mComponentName + " not found for Positionner " + name);
            item.mComponent = component->second;
            float left = static_cast<float>(item.mComponent->getX());
            if (const auto* x = componentNode->first_attribute("x"))
                left = static_cast<float>(EvaluateAttribute(x, shared));
            else if (const auto* centre = componentNode->first_attribute("center-x"))
                left = static_cast<float>(EvaluateAttribute(centre, shared)) -
                       0.5f * static_cast<float>(item.mComponent->getWidth());
            float top = static_cast<float>(item.mComponent->getY());
            if (const auto* y = componentNode->first_attribute("y"))
                top = static_cast<float>(EvaluateAttribute(y, shared));
            else if (const auto* centre = componentNode->first_attribute("center-y"))
                top = static_cast<float>(EvaluateAttribute(centre, shared)) -
                      0.5f * static_cast<float>(item.mComponent->getHeight());
            item.mXRatio = Ratio(left, parent->getWidth());
            item.mYRatio = Ratio(top, parent->getHeight());
            if (const auto* hide = componentNode->first_attribute("hide"))
                item.mVisible =
                    !xml_tools::ParseBoolWithConstants(hide->value(), "component", "hide", shared.mNumericConstants);
            layout.mItems.push_back(std::move(item));
        }
        layouts.push_back(std::move(layout));
    }
    const auto* list = element->first_node("layouts");
    xml_tools::RequireNode(list, __FILE__, __LINE__, "layouts");
    std::vector<std::string> names;
    for (const auto* item = list->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        names.push_back(RequiredPositionText(item, "name", name, shared));

    if (element->first_attribute("param") != nullptr)
    {
        const ui::ParametersAttributes parameters = ui::AddMultipleParameterNodes(element, name, shared, "param");
        const int id = parameters.mMainParamId;
        return new PositionnerControlled(name, shared.mParamGenerator,
                                         id != -1 ? static_cast<unsigned>(id) : ui::IViewControlled::kInvalidParamId,
                                         std::move(layouts), std::move(names), parent);
    }
    return new Positionner(name, std::move(layouts), std::move(names), parent);
}

void Positionner::UseLayout(std::uint64_t index)
{
    if (index >= mLayoutNames.size())
        return;
    const std::string& wanted = mLayoutNames[static_cast<std::size_t>(index)];
    const auto layout = std::find_if(mLayouts.begin(), mLayouts.end(), [&wanted](const SPositionnerLayout& candidate) {
        return candidate.mName == wanted;
    });
    if (layout == mLayouts.end())
        return;
    for (const SPositionnerItem& item : layout->mItems)
    {
        item.mComponent->setVisible(item.mVisible);
        const juce::Component* container = item.mComponent->getParentComponent();
        if (container == nullptr)
            continue;
        const int x = static_cast<int>(static_cast<float>(container->getWidth()) * item.mXRatio);
        const int y = static_cast<int>(static_cast<float>(container->getHeight()) * item.mYRatio);
        item.mComponent->setBounds(x, y, item.mComponent->getWidth(), item.mComponent->getHeight());
    }
}

void Positionner::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mParent)
        mParent = nullptr;
}

bool Positionner::RegisterSlotImpl(const std::string& name)
{
    if (name != "UseLayout")
        return false;
    RegisterSlot("UseLayout", ui::e_void_int, ui::SlotFunction<void(int)>([this](int index) {
                     UseLayout(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
                 }));
    return true;
}

PositionnerControlled::PositionnerControlled(const std::string& name, ui::IParameterControllerGenerator* generator,
                                             unsigned paramId, std::vector<SPositionnerLayout> layouts,
                                             std::vector<std::string> layoutNames, ui::SmartComponent* parent)
    : Positionner(name, std::move(layouts), std::move(layoutNames), parent),
      IViewControlled(generator, std::vector<unsigned>{paramId}, nullptr, 0)
{
    const ui::IParameterController* controller = GetParamController(0);
    const int count = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    if (count <= 0)
        QUILVANE_THROW("[Positionner] " + name + " : associated parameter should be discrete");
    if (count != static_cast<int>(mLayoutNames.size()))
        QUILVANE_THROW("[Positionner] " + name + " : expected " + std::to_string(count) + " layouts children");
}

void PositionnerControlled::ApplyParameterLayout()
{
    if (const ui::IParameterController* controller = GetParamController(0))
        UseLayout(static_cast<std::uint64_t>(controller->GetDiscreteIndex()));
}

void PositionnerControlled::OnResized(ui::SmartComponent* /*component*/)
{
    ApplyParameterLayout();
}

void PositionnerControlled::OnGUIBuilt()
{
    ApplyParameterLayout();
}

void PositionnerControlled::UpdateViewFromModel(int /*index*/)
{
    ApplyParameterLayout();
}

bool PositionnerControlled::RegisterSlotImpl(const std::string& /*name*/)
{
    return false;
}

void RegisterPositionnerActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("positionner", &Positionner::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
