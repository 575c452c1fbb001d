#include "widgets/lists/DynaList.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"
#include "widgets/controls/Spinner.h"
#include "widgets/meters/StatusBars.h"
#include "widgets/painting/Shadower.h"

#include "CException.h"

#include <algorithm>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using DeclarativeUI::SmartComponent;

std::string Required(const Node* element, const char* name, DeclarativeUI::SShared& shared, const std::string& context)
{
    const auto* attribute = element->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, name, context);
    return shared.Substitute(std::string(attribute->value(), attribute->value_size()));
}
} // namespace

DynaList::DynaList(const std::string& name, DynaListAttributes attributes)
    : Flex(name), DynaListAttributes(std::move(attributes))
{
    if (mDisplay == 0)
    {
        juce::FlexBox& box = GetFlexBox();
        box.flexDirection = juce::FlexBox::Direction::column;
        box.alignContent = juce::FlexBox::AlignContent::stretch;
        box.alignItems = juce::FlexBox::AlignItems::stretch;
        box.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
        SetFullWidthItems(true);
        SelectAdaptAxis();
    }
}

DynaList::~DynaList() = default;

DynaListAttributes DynaList::GetDynaListAttributes(const Node* element, const std::string& name,
                                                   DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    DynaListAttributes attributes;
    attributes.mPadding = XMLUtils::GetIntAttributeMax("padding", element, style, shared, 0, INT_MAX);
    XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("template-comp", element, style), __FILE__, __LINE__,
                               "template-comp", name);
    attributes.mTemplateName = XMLUtils::GetExpandedAttribute(element, "template-comp", shared, {}, style);
    const std::string count = XMLUtils::GetExpandedAttribute(element, "initial-nb-elem", shared, "0", style);
    attributes.mInitialCount = static_cast<std::size_t>(std::strtoull(count.c_str(), nullptr, 10));
    attributes.mDisplay =
        XMLUtils::GetExpandedAttribute(element, "display", shared, "vertical", style) == "grid" ? 1 : 0;
    if (Node* signals = const_cast<Node*>(element)->first_node("signals"))
        DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
            signals, shared, "connect",
            [&attributes, &shared](Node* connect) {
                attributes.mConnections.push_back(
                    {Required(connect, "src", shared, "connect"), Required(connect, "signal", shared, "connect"),
                     Required(connect, "dest", shared, "connect"), Required(connect, "slot", shared, "connect")});
            },
            0);
    return attributes;
}

std::unique_ptr<SmartComponent> DynaList::Create(const Node* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    DynaListAttributes attributes = GetDynaListAttributes(element, name, shared);
    return std::make_unique<DynaList>(name, std::move(attributes));
}

bool DynaList::RegisterSlotImpl(const std::string& name)
{
    if (name == "Resize")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int,
                     DeclarativeUI::SlotFunction<void(int)>([this](int count) { Resize(count); }));
        return true;
    }
    if (name == "EmplaceBack" || name == "DeleteBack")
    {
        const bool add = name == "EmplaceBack";
        RegisterSlot(name, DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this, add] {
                         if (add)
                             EmplaceBack();
                         else
                             DeleteBack();
                     }));
        return true;
    }
    return Flex::RegisterSlotImpl(name);
}

void DynaList::UpdateAfterChildrenLoading()
{
    const std::string name = SmartComponent::GetName();
    for (const ChildEntry& entry : mChildEntries)
        if (entry.mName == mTemplateName)
            mTemplate = dynamic_cast<SmartComponent*>(entry.mComponent);
    if (mTemplate == nullptr)
        QUILVANE_THROW(name + ": can't find template_comp '" + mTemplateName + "'. Must be a direct child of " + name +
                       ".");
    mTemplate->setVisible(false);
    Resize(static_cast<int>(std::min<std::size_t>(mInitialCount, INT_MAX)));
}

void DynaList::DeleteLast()
{
    SmartComponent* last = mElements.back();
    mElements.pop_back();
    last->RemoveListener(this);
    mComponents.erase(last);
    mChildEntries.erase(std::remove_if(mChildEntries.begin(), mChildEntries.end(),
                                       [last](const ChildEntry& entry) { return entry.mComponent == last; }),
                        mChildEntries.end());
    const auto owned =
        std::find_if(mOwnedChildren.begin(), mOwnedChildren.end(),
                     [last](const std::unique_ptr<juce::Component>& child) { return child.get() == last; });
    if (owned != mOwnedChildren.end())
        mOwnedChildren.erase(owned);
}

void DynaList::Resize(int count)
{
    const auto wanted = static_cast<std::size_t>(std::max(0, count));
    if (wanted < mElements.size())
    {
        while (!mElements.empty() && mElements.size() > wanted)
            DeleteLast();
        LayoutElements(mElements.empty() ? 0 : mElements.size() - 1);
        return;
    }
    mElements.reserve(wanted);
    while (mElements.size() < wanted)
        EmplaceBack();
}

void DynaList::DeleteBack()
{
    if (!mElements.empty())
        DeleteLast();
    LayoutElements(mElements.empty() ? 0 : mElements.size() - 1);
}

std::unique_ptr<SmartComponent> DynaList::CreateCustomClone(SmartComponent& /*source*/, const std::string& /*name*/)
{
    return nullptr;
}

std::unique_ptr<SmartComponent> DynaList::CloneComponent(SmartComponent& source, const std::string& prefix)
{
    const std::string name = prefix + source.GetName();
    std::unique_ptr<SmartComponent> clone;
    if (auto* button = dynamic_cast<Button*>(&source))
        clone = std::make_unique<Button>(name, button->IsToggle());
    else if (dynamic_cast<DeclarativeUI::SmartComponentMouseGroup*>(&source) != nullptr)
        clone = std::make_unique<DeclarativeUI::SmartComponentMouseGroup>(name);
    else if (dynamic_cast<Flex*>(&source) != nullptr)
        clone = std::make_unique<Flex>(name);
    else if (auto* shadower = dynamic_cast<Shadower*>(&source))
    {
        // The sizes go back to pixels, so that the clone's own loading makes
        // them relative again as the source's did.
        auto copy = std::make_unique<Shadower>(name);
        const auto height = static_cast<float>(source.getHeight());
        copy->mRadius = shadower->mRadius * height;
        copy->mOffset = shadower->mOffset * height;
        copy->mOpacity = shadower->mOpacity;
        clone = std::move(copy);
    }
    else if (dynamic_cast<ProgressBar*>(&source) != nullptr)
        clone = std::make_unique<ProgressBar>(name);
    else if (auto* spinner = dynamic_cast<Spinner*>(&source))
        clone = std::make_unique<Spinner>(
            name, static_cast<float>(125.66370614359172 / (static_cast<double>(spinner->GetAngleStep()) * 1000.0)));
    else
        clone = CreateCustomClone(source, name);
    if (clone == nullptr)
        clone = std::make_unique<SmartComponent>(name);
    clone->setBounds(source.getBounds());
    for (const ChildEntry& entry : source.GetChildEntries())
        if (auto* child = dynamic_cast<SmartComponent*>(entry.mComponent))
        {
            std::unique_ptr<SmartComponent> copy = CloneComponent(*child, prefix);
            SmartComponent* made = copy.get();
            clone->addAndMakeVisible(made);
            made->setVisible(child->isVisible());
            clone->AddChildEntry(made);
            clone->AdoptChild(std::move(copy));
            made->UpdateAfterChildrenLoading();
        }
    return clone;
}

SmartComponent* DynaList::Resolve(SmartComponent& element, const std::string& name)
{
    if (element.GetName() == name)
        return &element;
    return dynamic_cast<SmartComponent*>(element.FindChild(name, true));
}

void DynaList::EmplaceBack()
{
    const std::size_t k = mElements.size();
    const std::string prefix = std::to_string(k);
    std::unique_ptr<SmartComponent> made = CloneComponent(*mTemplate, prefix);
    SmartComponent* element = made.get();
    element->setVisible(true);
    addAndMakeVisible(element);
    AdoptChild(std::move(made));
    mElements.push_back(element);
    mComponents.insert(element);
    element->AddListener(this);
    AddChildEntry(element);
    element->UpdateAfterChildrenLoading();
    const std::string name = SmartComponent::GetName();
    for (const DynaListConnection& connection : DynaListAttributes::mConnections)
    {
        SmartComponent* src = Resolve(*element, prefix + connection.mSrc);
        if (src == nullptr)
            QUILVANE_THROW(name + ": can't find signal src " + prefix + connection.mSrc);
        SmartComponent* dest = Resolve(*element, prefix + connection.mDest);
        if (dest == nullptr)
            QUILVANE_THROW(name + ": can't find signal dest " + prefix + connection.mDest);
        DeclarativeUI::SignalConnector(*src, *dest).Connect(connection.mSignal, connection.mSlot);
    }
    LayoutElements(k);
}

void DynaList::LayoutElements(std::size_t from)
{
    const int pad = EffectivePadding();
    if (from == 0 && mElements.empty())
    {
        setSize(getWidth(), pad);
        return;
    }
    if (mLayingOut || from >= mElements.size())
        return;
    mLayingOut = true;
    if (mDisplay == 0)
    {
        int height = pad;
        for (const SmartComponent* element : mElements)
            if (element->isVisible())
                height += pad + element->getHeight();
        setBounds(getX(), getY(), getWidth(), std::max(1, height));
        PerformLayout();
    }
    else
    {
        const int w = mTemplate != nullptr ? mTemplate->getWidth() : 0;
        int x = pad;
        int y = pad;
        if (from > 0)
        {
            x = mElements[from - 1]->getX() + w + pad;
            y = mElements[from - 1]->getY();
        }
        for (std::size_t i = from; i < mElements.size(); ++i)
        {
            SmartComponent* element = mElements[i];
            if (x + w > getWidth() && i > 0)
            {
                x = pad;
                y = mElements[i - 1]->getY() + pad + mElements[i - 1]->getHeight();
            }
            if (!element->isVisible())
                continue;
            if (element->getPosition() != juce::Point<int>(x, y))
                element->setTopLeftPosition(x, y);
            x = element->getX() + w + pad;
        }
        const SmartComponent* last = mElements.back();
        setBounds(getX(), getY(), getWidth(), std::max(1, last->getY() + last->getHeight() + pad));
    }
    mLayingOut = false;
}

void DynaList::LayoutChildren()
{
    LayoutElements(0);
}

void DynaList::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void DynaList::OnResized(SmartComponent* component)
{
    if (mLayingOut)
        return;
    const auto found = std::find(mElements.begin(), mElements.end(), component);
    if (found != mElements.end())
        LayoutElements(static_cast<std::size_t>(found - mElements.begin()));
}

void RegisterDynaList(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("dynalist", {DeclarativeUI::WidgetRegistry::Adapt(&DynaList::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
