#include "actions/ComponentFlasher.h"

#include "DeclarativeUI/ActionFactory.h"
#include "Utils/AttributesMap.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

ComponentFlasher::ComponentFlasher(const std::string& name, const Options& options)
    : ISmartComponentListener(name), mOptions(options)
{
    mOptions.mFadeInTicks = std::max(0, mOptions.mFadeInTicks);
    mOptions.mHoldTicks = std::max(0, mOptions.mHoldTicks);
    mOptions.mFadeOutTicks = std::max(0, mOptions.mFadeOutTicks);
    mOptions.mTicksPerSecond = std::clamp(mOptions.mTicksPerSecond, 1, 1000);
    mOptions.mAlpha = std::clamp(mOptions.mAlpha, 0.0f, 1.0f);
    RegisterSlot("Flash", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ComponentFlasher& self) { self.FlashAll(); })));
    RegisterSlot("FlashIndex", ui::e_void_int,
                 ui::SlotFunction<void(int)>(mAlive.Guard([](ComponentFlasher& self, int index) {
                     if (index >= 0 && static_cast<std::size_t>(index) < self.mTargets.size())
                         self.Start(self.mTargets[static_cast<std::size_t>(index)]);
                 })));
    RegisterSlot("Stop", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](ComponentFlasher& self) { self.Stop(); })));
}

ComponentFlasher::~ComponentFlasher()
{
    Stop();
    for (Target& target : mTargets)
        if (target.mComponent != nullptr)
            target.mComponent->RemoveListener(this);
}

ui::ISmartComponentListener* ComponentFlasher::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    Options options;
    if (const auto* colour = element->first_attribute("color"))
        options.mColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    options.mAlpha = static_cast<float>(ActionSupport::Double(element, "alpha", shared, 1.0));
    options.mFadeInTicks = ActionSupport::Int(element, "fade-in", shared, options.mFadeInTicks);
    options.mHoldTicks = ActionSupport::Int(element, "hold", shared, options.mHoldTicks);
    options.mFadeOutTicks = ActionSupport::Int(element, "fade-out", shared, options.mFadeOutTicks);
    options.mTicksPerSecond = ActionSupport::Int(element, "fps", shared, options.mTicksPerSecond);
    options.mBlink = ActionSupport::Bool(element, "blink", shared, false);
    auto flasher = std::make_unique<ComponentFlasher>(name, options);
    for (const Node* child = element->first_node("component"); child != nullptr;
         child = child->next_sibling("component"))
    {
        ui::SmartComponent* component = ActionSupport::OptionalComponent(child, "name", name, shared);
        if (component == nullptr)
            QUILVANE_THROW("component-flasher " + name + ": component without name");
        const auto* colour = child->first_attribute("color");
        const auto* attribute = child->first_attribute("attribute");
        flasher->AddComponent(component, attribute != nullptr ? shared.Substitute(attribute->value()) : "bg-color",
                              colour != nullptr ? AColour::GetColourFromAttribute(colour, shared).getARGB()
                                                : kOwnColour);
    }
    return flasher.release();
}

void ComponentFlasher::AddComponent(ui::SmartComponent* component, const std::string& attribute, std::uint32_t colour)
{
    if (component == nullptr)
        QUILVANE_THROW("[ComponentFlasher] " + mName + ": no component");
    const ui::AttributesMap::Entry* entry = nullptr;
    try
    {
        entry = &component->GetAttributesMap().FindAttribute(attribute);
    }
    catch (const std::out_of_range&)
    {
    }
    if (entry == nullptr || entry->mKind != ui::AttributesMap::Kind::kColour || !entry->mSetter || !entry->mGetter)
        QUILVANE_THROW("[ComponentFlasher] " + mName + ": " + component->GetName() + " has no writable colour " +
                       attribute);
    AddColour(
        component, [entry, component] { return entry->mGetter(*component).ToColour(); },
        [entry, component](std::uint32_t argb) {
            entry->mSetter(*component, ui::AttributeValue(ui::AttributeValue::Colour{argb}));
        },
        colour);
}

void ComponentFlasher::AddColour(ui::SmartComponent* component, ColourGetter get, ColourSetter set,
                                 std::uint32_t colour)
{
    if (component == nullptr || !get || !set)
        QUILVANE_THROW("[ComponentFlasher] " + mName + ": no component");
    Target target;
    target.mComponent = component;
    target.mGet = std::move(get);
    target.mSet = std::move(set);
    target.mColour = colour;
    target.mRestColour = target.mGet();
    mTargets.push_back(std::move(target));
    component->AddListener(this);
}

void ComponentFlasher::Flash(ui::SmartComponent* component)
{
    for (Target& target : mTargets)
        if (target.mComponent == component)
            Start(target);
}

void ComponentFlasher::FlashAll()
{
    for (Target& target : mTargets)
        Start(target);
}

void ComponentFlasher::Start(Target& target)
{
    if (target.mComponent == nullptr)
        return;
    if (target.mTick < 0) // a flash that restarts keeps the colour it rests at
        target.mRestColour = target.mGet();
    target.mTick = 0;
    if (!isTimerRunning())
        startTimerHz(mOptions.mTicksPerSecond);
    Tick();
}

int ComponentFlasher::Length() const
{
    return mOptions.mFadeInTicks + mOptions.mHoldTicks + mOptions.mFadeOutTicks;
}

float ComponentFlasher::MixAt(int tick) const
{
    if (mOptions.mBlink)
        return tick < Length() ? 1.0f : 0.0f;
    if (tick < mOptions.mFadeInTicks)
        return static_cast<float>(tick + 1) / static_cast<float>(mOptions.mFadeInTicks + 1);
    tick -= mOptions.mFadeInTicks;
    if (tick < mOptions.mHoldTicks)
        return 1.0f;
    tick -= mOptions.mHoldTicks;
    if (tick < mOptions.mFadeOutTicks)
        return 1.0f - static_cast<float>(tick + 1) / static_cast<float>(mOptions.mFadeOutTicks + 1);
    return 0.0f;
}

void ComponentFlasher::Tick()
{
    bool running = false;
    for (Target& target : mTargets)
    {
        if (target.mTick < 0 || target.mComponent == nullptr)
            continue;
        if (target.mTick >= Length())
        {
            Write(target, target.mRestColour);
            target.mTick = -1;
            continue;
        }
        const bool ownColour = IsOwnColour(target.mColour);
        const juce::Colour own(ownColour ? mOptions.mColour : target.mColour);
        const float factor = (ownColour ? 1.0f : own.getFloatAlpha()) * mOptions.mAlpha;
        const juce::Colour rest(target.mRestColour);
        Write(target, rest.interpolatedWith(own.withAlpha(1.0f), factor * MixAt(target.mTick)).getARGB());
        ++target.mTick;
        running = true;
    }
    if (!running)
        stopTimer();
}

bool ComponentFlasher::IsFlashing() const
{
    return std::any_of(mTargets.begin(), mTargets.end(), [](const Target& target) { return target.mTick >= 0; });
}

void ComponentFlasher::Stop()
{
    stopTimer();
    for (Target& target : mTargets)
        if (target.mTick >= 0)
        {
            Write(target, target.mRestColour);
            target.mTick = -1;
        }
}

void ComponentFlasher::Write(Target& target, std::uint32_t colour)
{
    if (target.mComponent == nullptr)
        return;
    target.mSet(colour);
    target.mComponent->repaint();
}

void ComponentFlasher::OnComponentDeleted(ui::SmartComponent* component)
{
    for (Target& target : mTargets)
        if (target.mComponent == component)
            target.mComponent = nullptr;
    ISmartComponentListener::OnComponentDeleted(component);
}

void RegisterComponentFlasherActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("component-flasher", &ComponentFlasher::Create);
    ui::IComponentFlasher::GetMaker() = [](const std::string& name, const ComponentFlasher::Options& options) {
        return std::unique_ptr<ui::IComponentFlasher>(std::make_unique<ComponentFlasher>(name, options));
    };
}
} // namespace Quilvane::JuceQuilvaneLib
