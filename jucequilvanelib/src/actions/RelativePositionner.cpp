#include "actions/RelativePositionner.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "NumberText.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
ui::SmartComponent* Lookup(const std::string& component, const std::string& name, ui::SShared& shared)
{
    const auto found = shared.mComponents.find(component);
    if (found == shared.mComponents.end() || found->second == nullptr)
        QUILVANE_THROW("Component " + component + " not found for Positionner " + name);
    return found->second;
}

int RoundHalfUp(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}
} // namespace

RelativePositionner::RelativePositionner(const std::string& name, ui::SmartComponent* component,
                                         std::vector<SRelativePositionnerInfo> rules)
    : ISmartComponentListener(name), mComponent(component), mRules(std::move(rules))
{
    RegisterSlot("reposition", ui::e_void_void, ui::SlotFunction<void()>([this] { Reposition(); }));
    for (const SRelativePositionnerInfo& rule : mRules)
    {
        if (rule.mReference != nullptr)
        {
            rule.mReference->AddListener(this);
            mComponents.insert(rule.mReference);
        }
        if (rule.mCondition != nullptr)
        {
            rule.mCondition->AddListener(this);
            mComponents.insert(rule.mCondition);
        }
    }
}

RelativePositionner::~RelativePositionner()
{
    // The listener base leaves the watched components.
    mComponent = nullptr;
}

SRelativePositionnerInfo RelativePositionner::GetInfo(const Node* element, const std::string& name, ui::SShared& shared)
{
    SRelativePositionnerInfo info;
    const auto text = [&](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr ? shared.Substitute(std::string(found->value(), found->value_size())) : std::string();
    };
    const bool hasReference = element->first_attribute("reference_comp") != nullptr;
    if (hasReference)
        info.mReference = Lookup(text("reference_comp"), name, shared);
    if (element->first_attribute("if_comp") != nullptr)
        info.mCondition = Lookup(text("if_comp"), name, shared);
    if (element->first_attribute("direction") != nullptr)
    {
        const std::string direction = text("direction");
        if (direction == "top")
            info.mDirection = SRelativePositionnerInfo::kTop;
        else if (direction == "bottom")
            info.mDirection = SRelativePositionnerInfo::kBottom;
        else if (direction == "left")
            info.mDirection = SRelativePositionnerInfo::kLeft;
        else if (direction == "right")
            info.mDirection = SRelativePositionnerInfo::kRight;
        else
            QUILVANE_THROW("Direction " + direction + " unknown for Positionner " + name);
    }
    if (const auto* offset = element->first_attribute("offset"))
        info.mOffset = static_cast<float>(Quilvane::ParseDouble(offset->value(), nullptr));
    if (const auto* adapt = element->first_attribute("adapt_size"))
        info.mAdaptSize = xml_tools::ParseBool(adapt->value(), "relative-positionner", "adapt_size");
    if (const auto* adapt = element->first_attribute("adapt_visibility"))
        info.mAdaptVisibility = xml_tools::ParseBool(adapt->value(), "relative-positionner", "adapt_visibility");
    const bool ruleAttributes =
        element->first_attribute("direction") != nullptr || element->first_attribute("offset") != nullptr ||
        element->first_attribute("adapt_size") != nullptr || element->first_attribute("adapt_visibility") != nullptr;
    if (!hasReference && ruleAttributes)
        QUILVANE_THROW("reference_comp is mandatory for repositionner " + name);
    return info;
}

ui::ISmartComponentListener* RelativePositionner::Create(const Node* element, const std::string& name,
                                                         ui::SShared& shared)
{
    const auto* comp = element->first_attribute("comp");
    XMLUtils::RequireAttribute(comp, __FILE__, __LINE__, "comp", name);
    ui::SmartComponent* component = Lookup(shared.Substitute(comp->value()), name, shared);
    std::vector<SRelativePositionnerInfo> rules;
    for (const auto* condition = element->first_node("condition"); condition != nullptr;
         condition = condition->next_sibling("condition"))
        rules.push_back(GetInfo(condition, name, shared));
    if (element->first_node("condition") == nullptr)
        rules.push_back(GetInfo(element, name, shared));
    return new RelativePositionner(name, component, std::move(rules));
}

void RelativePositionner::Reposition()
{
    // Moving the component may report back through a reference it contains.
    if (mRepositioning)
        return;
    mRepositioning = true;
    for (const SRelativePositionnerInfo& rule : mRules)
        if (ApplyInfo(rule))
            break;
    mRepositioning = false;
}

bool RelativePositionner::ApplyInfo(const SRelativePositionnerInfo& rule)
{
    if (mStopped || mComponent == nullptr)
        return false;
    if (rule.mCondition != nullptr && !rule.mCondition->isVisible())
        return false;
    // A rule without a reference has nothing to follow.
    if (rule.mReference == nullptr)
        return false;
    const ui::SmartComponent& reference = *rule.mReference;
    if (rule.mAdaptVisibility)
        mComponent->setVisible(reference.isVisible());
    if (!mComponent->isVisible())
        return true;
    const int w = mComponent->getWidth();
    const int h = mComponent->getHeight();
    juce::Rectangle<int> bounds;
    switch (rule.mDirection)
    {
    case SRelativePositionnerInfo::kTop:
    case SRelativePositionnerInfo::kBottom:
    {
        const int x = rule.mAdaptSize ? reference.getX() : mComponent->getX();
        const int width = rule.mAdaptSize ? reference.getWidth() : w;
        const int shift = RoundHalfUp(static_cast<float>(h) * rule.mOffset);
        const int y = rule.mDirection == SRelativePositionnerInfo::kTop ? reference.getY() - h + shift
                                                                        : reference.getBottom() + shift;
        bounds = {x, y, width, h};
        break;
    }
    default:
    {
        const int y = rule.mAdaptSize ? reference.getY() : mComponent->getY();
        const int height = rule.mAdaptSize ? reference.getHeight() : h;
        const int shift = RoundHalfUp(static_cast<float>(w) * rule.mOffset);
        const int x = rule.mDirection == SRelativePositionnerInfo::kLeft ? reference.getX() - w + shift
                                                                         : reference.getRight() + shift;
        bounds = {x, y, w, height};
        break;
    }
    }
    mComponent->setBounds(bounds);
    return true;
}

void RelativePositionner::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    mStopped = true;
    mRules.clear();
}

void RegisterRelativePositionnerActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("relative-positionner", &RelativePositionner::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
