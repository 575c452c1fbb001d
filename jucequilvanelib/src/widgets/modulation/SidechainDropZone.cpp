#include "widgets/modulation/SidechainDropZone.h"

#include "widgets/modulation/ModulationEditor.h"
#include "widgets/modulation/SourceEditor.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
SidechainDropZone::SidechainDropZone(const std::string& name, SourceEditorBase& owner, int knobSize,
                                     juce::Colour zoneColour, const std::vector<juce::Colour>& sourceColours)
    : SmartComponent(name), mOwnerEditor(&owner), mKnobSize(knobSize), mZoneColour(zoneColour),
      mSourceColours(sourceColours)
{
    auto zone = std::make_unique<DeclarativeUI::SmartComponent>(name + " Zone");
    mZoneComponent = zone.get();
    mZoneComponent->setVisible(true);
    addChildComponent(*mZoneComponent);
    AddChildEntry(mZoneComponent);
    AdoptChild(std::move(zone));
}

SidechainDropZone::~SidechainDropZone() = default;

void SidechainDropZone::setVisible(bool visible)
{
    SmartComponent::setVisible(visible);
    if (visible)
        Draw();
}

void SidechainDropZone::Draw()
{
    const float d = static_cast<float>(mKnobSize) * GetRenderScale();
    DeclarativeUI::SmartComponent& zone = *mZoneComponent;
    bool changed = false;
    const auto store = [&changed](auto current, auto wanted, auto set) {
        if (current != wanted)
        {
            set(wanted);
            changed = true;
        }
    };
    store(zone.GetBackground().GetColour(), mZoneColour, [&](juce::Colour v) { zone.GetBackground().SetColour(v); });
    store(zone.GetRoundedCorners(), ADrawable::kAllSides, [&](ADrawable::Sides v) { zone.SetRoundedCorners(v); });
    // The drawable keeps unscaled sizes: the setters divide by its own scale.
    store(zone.GetCornerRadius(), d / 2.0f, [&](float v) { zone.SetCornerRadius(v); });
    store(zone.GetBorder().GetThickness(), d * 0.05f, [&](float v) { zone.GetBorder().SetThickness(v); });
    store(zone.GetBorder().GetColour(), mZoneColour, [&](juce::Colour v) { zone.GetBorder().SetColour(v); });
    if (changed)
        zone.repaint();
    zone.setBounds(static_cast<int>((static_cast<float>(getWidth()) - d) * 0.5f),
                   static_cast<int>(static_cast<float>(getHeight()) - d), static_cast<int>(d), static_cast<int>(d));
}

void SidechainDropZone::Fill(juce::Colour colour)
{
    if (mZoneComponent->GetBackground().GetColour() == colour)
        return;
    mZoneComponent->GetBackground().SetColour(colour);
    mZoneComponent->repaint();
}

bool SidechainDropZone::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::Of(details) != nullptr;
}

void SidechainDropZone::itemDragEnter(const SourceDetails& details)
{
    IDragSource* source = IDragSource::Of(details);
    if (mOwnerEditor == nullptr || source == nullptr)
        return;
    SourceEditorBase& editor = *mOwnerEditor;
    const std::uint8_t src = source->GetSourceIndex();
    bool hasSidechain = false;
    for (const SourceEditorBase::ModulationEntry& entry : editor.GetEntries())
        hasSidechain = hasSidechain || (entry.mInfo.sourceIndex == mRouteSource && entry.mInfo.hasSidechain &&
                                        (!mZoneValue.has_value() || entry.mInfo.zoneValue == mZoneValue));
    if (!hasSidechain && editor.GetCurrentIndex() >= 0)
    {
        editor.mDraggedSource = mRouteSource;
        editor.PreviewSidechain(mRouteSource, static_cast<std::uint32_t>(editor.GetCurrentIndex()), src, mZoneValue);
    }
    if (src < mSourceColours.size())
        Fill(juce::Colour((mSourceColours[src].getARGB() & 0x00ffffffu) | 0x80000000u));
}

void SidechainDropZone::itemDragExit(const SourceDetails& /*details*/)
{
    if (mOwnerEditor == nullptr)
        return;
    SourceEditorBase& editor = *mOwnerEditor;
    editor.TakeBackSidechain();
    Fill(mZoneColour);
}

void SidechainDropZone::itemDropped(const SourceDetails& /*details*/)
{
    if (mOwnerEditor == nullptr)
        return;
    SourceEditorBase& editor = *mOwnerEditor;
    editor.KeepSidechain();
    editor.RefreshContent();
    editor.mDragHover = false;
    editor.SetSidechainDropMode(false);
}
} // namespace Quilvane::JuceQuilvaneLib
