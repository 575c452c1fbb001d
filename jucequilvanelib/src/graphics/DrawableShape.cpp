#include "graphics/DrawableShape.h"

namespace Quilvane::JuceQuilvaneLib
{
bool DrawableShape::operator!=(const DrawableShape& other) const
{
    if (kind != other.kind)
        return true;
    if (kind == Kind::Path)
        return path != other.path;
    return bounds != other.bounds;
}

const DrawableShape& DrawableShape::Default()
{
    static const DrawableShape kDefault;
    return kDefault;
}

juce::Path DrawableShape::BuildPath(const DrawableShape& shape)
{
    if (shape.kind == Kind::Path)
        return shape.path;
    juce::Path result;
    if (shape.kind == Kind::Ellipse)
        result.addEllipse(shape.bounds);
    else
    {
        const auto& b = shape.bounds;
        result.addRectangle(b.getX(), b.getY(), b.getWidth(), b.getHeight());
    }
    return result;
}
} // namespace Quilvane::JuceQuilvaneLib
