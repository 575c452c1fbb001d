#include "widgets/cables/EffectPedals.h"

#include "widgets/cables/CableInput.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"

namespace Quilvane::JuceQuilvaneLib
{
EffectPedals::EffectPedals(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds, float slotWidth, PedalCableImages images)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mSlotWidth(slotWidth),
      mPositionCount(static_cast<int>(paramIds.size()) - 1), mImages(std::move(images))
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> EffectPedals::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = DeclarativeUI::UIBuilderUtils::FindStyleNode(
        element->first_attribute("predefined-style"), shared.mPredefinedStyles);
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const auto* slotsAttribute = XMLUtils::FindAttributeWithFallback("nb-slots", element, style);
    XMLUtils::RequireAttribute(slotsAttribute, __FILE__, __LINE__, "nb-slots", name);
    const auto* widthAttribute = XMLUtils::FindAttributeWithFallback("slot-width", element, style);
    XMLUtils::RequireAttribute(widthAttribute, __FILE__, __LINE__, "slot-width", name);
    const int slots = LeadingInt(slotsAttribute->value());
    const int width = static_cast<int>(XMLUtils::GetDoubleConstant(widthAttribute->value(), shared));
    if (ids.size() < 2)
        QUILVANE_THROW("Effect Pedals " + name + ": a route and a pedal parameter are required");
    const int positions = static_cast<int>(ids.size()) - 1;
    if (slots < positions)
        QUILVANE_THROW("Effect Pedals " + name + ": nb-slots " + std::to_string(slots) + " is below the " +
                       std::to_string(positions) + " positions");
    PedalCableImages images;
    const auto path = [&](const char* attribute) {
        return XMLUtils::GetExpandedAttribute(element, attribute, shared, {}, style);
    };
    if (const std::string in = path("cable-in-img-path"); !in.empty())
        images.mIn = in + "1.png";
    const auto numbered = [&](const char* attribute, int count, std::vector<std::string>& list) {
        const std::string base = path(attribute);
        if (base.empty())
            return;
        for (int k = 1; k <= count; ++k)
            list.push_back(base + std::to_string(k) + ".png");
    };
    numbered("cable-out-img-path", slots, images.mOut);
    numbered("cable-direct-out-img-path", slots, images.mDirectOut);
    numbered("cable-link-img-path", slots - 1, images.mLink);
    if (const std::string none = path("cable-nostomp-img-path"); !none.empty())
        images.mNoStomp = none + ".png";
    if (const std::string direct = path("cable-nostomp-direct-img-path"); !direct.empty())
        images.mNoStompDirect = direct + ".png";
    return std::make_unique<EffectPedals>(name, shared.mParamGenerator, ids, static_cast<float>(width),
                                          std::move(images));
}

DeclarativeUI::SmartComponent* EffectPedals::MakeCable(const std::string& name, const std::string& image,
                                                       const char* what)
{
    auto cable = std::make_unique<DeclarativeUI::SmartComponent>(name);
    if (image.empty() || !cable->GetImages().SetImageAttribute("bg-image", image))
    {
        QUILVANE_LOG_AT("init", CLog::kError, "UpdateAfterChildrenLoading", "There is no background image for the ",
                        what, " cable ", image);
        return nullptr;
    }
    DeclarativeUI::SmartComponent* made = cable.get();
    AdoptChild(std::move(cable));
    return made;
}

void EffectPedals::Place(DeclarativeUI::SmartComponent* cable, int x, int y, int extraWidth, int extraHeight, bool back)
{
    int w = 0;
    int h = 0;
    cable->GetImages().GetImageSize("bg-image", w, h);
    cable->setBounds(x, y, w + extraWidth, h + extraHeight);
    cable->setInterceptsMouseClicks(false, false);
    if (back)
    {
        addAndMakeVisible(cable, 0);
        cable->toBack();
    }
    else
        addAndMakeVisible(cable);
    AddChildEntry(cable);
}

void EffectPedals::UpdateAfterChildrenLoading()
{
    for (const ChildEntry& entry : GetChildEntries())
    {
        if (entry.mName.find("Pedal") != std::string::npos)
            mPedals.push_back(entry.mComponent);
        else if (entry.mName.find("Effect") != std::string::npos)
            mEffects.push_back(entry.mComponent);
        entry.mComponent->setVisible(false);
        entry.mComponent->setAlwaysOnTop(true);
    }
    const float widgetWidth = static_cast<float>(getWidth());
    const float r = widgetWidth > 0.0f ? mSlotWidth / widgetWidth : 0.0f;
    const int p = mPositionCount;
    mInCables.assign(static_cast<std::size_t>(p), nullptr);
    mOutCables.assign(static_cast<std::size_t>(p), nullptr);
    mDirectOutCables.assign(static_cast<std::size_t>(p), nullptr);
    mLinkCables.assign(static_cast<std::size_t>(std::max(0, p - 1)), {});
    if (mPedals.empty())
    {
        QUILVANE_LOG_AT("init", CLog::kError, "UpdateAfterChildrenLoading", "The list of pedals is empty ");
        return;
    }
    const int s = static_cast<int>(widgetWidth * r);
    const juce::Component& first = *mPedals.front();
    const int x0 = first.getX();
    const int y0 = first.getY();
    const int wp = first.getWidth();
    const auto imageAt = [](const std::vector<std::string>& list, std::size_t k) {
        return k < list.size() ? list[k] : std::string();
    };
    for (int i = 0; i < p; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        DeclarativeUI::SmartComponent* in = MakeCable("In Cable " + std::to_string(i), mImages.mIn, "IN");
        if (in == nullptr)
            continue;
        mInCables[at] = in;
        int iw = 0;
        int ih = 0;
        in->GetImages().GetImageSize("bg-image", iw, ih);
        Place(in, static_cast<int>(r * static_cast<float>(i) * widgetWidth), s / 6 + y0 - ih, 0, 0, false);
        if (at < mLinkCables.size())
            mLinkCables[at].assign(static_cast<std::size_t>(p - 1 - i), nullptr);
        for (int j = i + 1; j < p; ++j)
        {
            DeclarativeUI::SmartComponent* link =
                MakeCable("Link Cable " + std::to_string(i) + " to " + std::to_string(j),
                          imageAt(mImages.mLink, static_cast<std::size_t>(j - i - 1)), "link");
            if (link == nullptr)
                continue;
            mLinkCables[at][static_cast<std::size_t>(j - i - 1)] = link;
            Place(link,
                  static_cast<int>(r * static_cast<float>(i) * widgetWidth + static_cast<float>(x0 + wp) -
                                   static_cast<float>(s / 2)),
                  y0 - s / 4, 0, 0, false);
        }
        DeclarativeUI::SmartComponent* out =
            MakeCable("Out Cable " + std::to_string(i), imageAt(mImages.mOut, at), "out");
        if (out == nullptr)
            continue;
        mOutCables[at] = out;
        Place(out, x0 + wp - s / 2, y0 - s / 3 - 12, 20, 10, false);
        DeclarativeUI::SmartComponent* direct =
            MakeCable("Out Cable " + std::to_string(i), imageAt(mImages.mDirectOut, at), "direct out");
        if (direct == nullptr)
            continue;
        mDirectOutCables[at] = direct;
        Place(direct, x0 + wp - s / 2, y0 - s / 3 - 12, 20, 10, true);
    }
    mNoStompCable = MakeCable("No Stomp Cable", mImages.mNoStomp, "no stomp");
    if (mNoStompCable != nullptr)
    {
        Place(mNoStompCable, static_cast<int>(static_cast<float>(s / 3) + 2.0f * widgetWidth * r) + 128, 2 * s / 5 + 8,
              20, 10, true);
        mNoStompDirectCable = MakeCable("No Stomp Direct Cable", mImages.mNoStompDirect, "no stomp direct");
        if (mNoStompDirectCable != nullptr)
            Place(mNoStompDirectCable, static_cast<int>(2.0f * widgetWidth * r + 30.0f) + 128, 2 * s / 5 + 8, 20, 10,
                  true);
    }
    mSlotWidth = r;
    mLoaded = true;
}

void EffectPedals::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mLoaded && !mEffects.empty() && !mPedals.empty())
        UpdateViewFromModel(-1);
}

int EffectPedals::IndexOf(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

std::vector<DeclarativeUI::SmartComponent*> EffectPedals::AllCables() const
{
    std::vector<DeclarativeUI::SmartComponent*> all(mInCables);
    for (const auto& links : mLinkCables)
        all.insert(all.end(), links.begin(), links.end());
    all.insert(all.end(), mOutCables.begin(), mOutCables.end());
    all.insert(all.end(), mDirectOutCables.begin(), mDirectOutCables.end());
    all.push_back(mNoStompCable);
    all.push_back(mNoStompDirectCable);
    return all;
}

std::vector<std::string> EffectPedals::ShownCables() const
{
    std::vector<std::string> shown;
    for (const auto& list : {mInCables, mOutCables})
        for (const DeclarativeUI::SmartComponent* cable : list)
            if (cable != nullptr && cable->isVisible())
                shown.push_back(cable->GetName());
    for (const auto& links : mLinkCables)
        for (const DeclarativeUI::SmartComponent* cable : links)
            if (cable != nullptr && cable->isVisible())
                shown.push_back(cable->GetName());
    for (const DeclarativeUI::SmartComponent* cable : mDirectOutCables)
        if (cable != nullptr && cable->isVisible())
            shown.push_back("Direct " + cable->GetName());
    for (const DeclarativeUI::SmartComponent* cable : {mNoStompCable, mNoStompDirectCable})
        if (cable != nullptr && cable->isVisible())
            shown.push_back(cable->GetName());
    return shown;
}

void EffectPedals::UpdateViewFromModel(int index)
{
    // Notifications before the lists exist are ignored.
    if (!mLoaded || GetParamCount() < 2)
        return;
    const std::size_t slots = GetParamCount() - 2;
    if (index >= 2)
    {
        const int chosen = IndexOf(static_cast<std::size_t>(index));
        for (std::size_t s = 0; s < slots; ++s)
            if (s + 2 != static_cast<std::size_t>(index) && IndexOf(s + 2) == chosen)
                SetParamValue(s + 2, 0.0f);
    }
    const int pedal = IndexOf(1);
    for (juce::Component* each : mPedals)
        each->setVisible(false);
    if (pedal >= 0 && static_cast<std::size_t>(pedal) < mPedals.size())
        mPedals[static_cast<std::size_t>(pedal)]->setVisible(true);
    for (juce::Component* each : mEffects)
        each->setVisible(false);
    const float widgetWidth = static_cast<float>(getWidth());
    for (std::size_t s = 0; s < slots; ++s)
    {
        const int v = IndexOf(s + 2);
        if (v < 0 || static_cast<std::size_t>(v) >= mEffects.size())
            continue;
        juce::Component* shown = mEffects[static_cast<std::size_t>(v)];
        shown->setTopLeftPosition(static_cast<int>(static_cast<float>(s + 1) * mSlotWidth * widgetWidth) + 10,
                                  shown->getY());
        shown->setVisible(true);
    }
    mActive.clear();
    if (pedal != 0)
        mActive.push_back(0);
    for (std::size_t s = 0; s < slots; ++s)
        if (IndexOf(s + 2) != 0)
            mActive.push_back(static_cast<int>(s + 1));
    for (DeclarativeUI::SmartComponent* cable : AllCables())
        if (cable != nullptr)
            cable->setVisible(false);
    const bool amplifier = IndexOf(0) != 0;
    const auto show = [](DeclarativeUI::SmartComponent* cable) {
        if (cable != nullptr)
            cable->setVisible(true);
    };
    if (mActive.empty())
    {
        DeclarativeUI::SmartComponent* cable = amplifier ? mNoStompCable : mNoStompDirectCable;
        show(cable);
        if (cable != nullptr)
            cable->toBack();
    }
    else
    {
        const auto at = [](const std::vector<DeclarativeUI::SmartComponent*>& list, int k) {
            return k >= 0 && static_cast<std::size_t>(k) < list.size() ? list[static_cast<std::size_t>(k)] : nullptr;
        };
        show(at(mInCables, mActive.front()));
        for (std::size_t k = 1; k < mActive.size(); ++k)
        {
            const int a = mActive[k - 1];
            const int b = mActive[k];
            if (static_cast<std::size_t>(a) < mLinkCables.size())
                show(at(mLinkCables[static_cast<std::size_t>(a)], b - a - 1));
        }
        show(at(amplifier ? mOutCables : mDirectOutCables, mActive.back()));
    }
    repaint();
}

std::unique_ptr<DeclarativeUI::SmartComponent> StompCable::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                         const std::string& name)
{
    const auto* from = element->first_attribute("from-slot");
    XMLUtils::RequireAttribute(from, __FILE__, __LINE__, "from-slot");
    const auto* to = element->first_attribute("to-slot");
    XMLUtils::RequireAttribute(to, __FILE__, __LINE__, "to-slot");
    return std::make_unique<StompCable>(name, LeadingInt(from->value()), LeadingInt(to->value()));
}
} // namespace Quilvane::JuceQuilvaneLib
