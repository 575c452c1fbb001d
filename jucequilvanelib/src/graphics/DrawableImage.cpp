#include "graphics/DrawableImage.h"

#include "Utils/XMLUtils.h"
#include "graphics/DrawableResources.h"

namespace Quilvane::JuceQuilvaneLib
{
void DrawableImage::InitFromXML(const Node* node, const Node* style, const DeclarativeUI::SShared& shared,
                                const std::string& prefix, bool readBounds)
{
    ADrawable::InitFromXML(node, style, shared, prefix, readBounds);
    if (XMLUtils::FindAttributeWithFallback("bg-image", node, style) == nullptr)
        return;
    const std::string name = XMLUtils::GetExpandedAttribute(node, "bg-image", shared, {}, style);
    if (name.empty())
    {
        mImageKey.clear();
        return;
    }
    std::string key;
    if (DrawableResources::LoadImage(name, key))
        mImageKey = key;
}

std::shared_ptr<ADrawable> DrawableImage::Snapshot() const
{
    auto copy = std::make_shared<DrawableImage>(*this);
    FlattenInto(*copy);
    return copy;
}

void DrawableImage::Paint(juce::Graphics& g)
{
    GetBackground().FillShape(g, GetDrawBounds({}));
    if (!mImageKey.empty())
    {
        juce::Image image = DrawableResources::FindCachedImage(mImageKey);
        if (!image.isValid())
        {
            DrawableResources::ReloadImage(mImageKey);
            image = DrawableResources::FindCachedImage(mImageKey);
        }
        if (image.isValid())
        {
            const auto rect = GetOwnRect();
            const juce::Graphics::ScopedSaveState state(g);
            if (GetRoundedCorners() != 0 && GetCornerRadius() > 0)
            {
                const DrawableShape shape = GetShape();
                if (shape.kind == DrawableShape::Kind::Rectangle)
                    g.reduceClipRegion(shape.bounds.getSmallestIntegerContainer());
                else
                    g.reduceClipRegion(DrawableShape::BuildPath(shape));
            }
            g.drawImage(image, rect, juce::RectanglePlacement::stretchToFit, false);
        }
    }
    PaintStroke(g);
    PaintText(g);
    GetForeground().FillShape(g, GetDrawBounds({}));
}
} // namespace Quilvane::JuceQuilvaneLib
