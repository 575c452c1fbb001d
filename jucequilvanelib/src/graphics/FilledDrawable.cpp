#include "graphics/FilledDrawable.h"

namespace Quilvane::JuceQuilvaneLib
{
const DeclarativeUI::AttributesMap& FilledDrawable::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap kMap = [] {
        DeclarativeUI::AttributesMap map("filled-drawable");
        AddLookEntries<FilledDrawable>(map);
        return map;
    }();
    return kMap;
}

FilledDrawable FilledDrawable::Flattened() const
{
    FilledDrawable flat(*this);
    FlattenLookInto(flat);
    return flat;
}

void FilledDrawable::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                                 const std::string& prefix, bool readBounds)
{
    LoadLook(node, style, shared, prefix);
    if (readBounds)
        LoadBounds(node, style, shared, prefix);
}

void FilledDrawable::Paint(juce::Graphics& g)
{
    FillShape(g, ShapeToPaint());
}

void FilledDrawable::FillShape(juce::Graphics& g, const DrawableShape& shape) const
{
    if (shape.bounds.getWidth() <= 0 || shape.bounds.getHeight() <= 0)
        return;
    const juce::Graphics::ScopedSaveState state(g);
    if (!ApplyFill(g, shape.bounds))
        return;
    DrawableShape::Fill(g, shape, IsGradientEnabled() ? std::nullopt : std::optional(GetColour()));
}
} // namespace Quilvane::JuceQuilvaneLib
