#pragma once
// The toolkit's own allocations for painting a widget: JUCE's software
// renderer allocates for every state it saves around a child's paint and
// every clip it narrows, and for each picture it draws. The floor of a tree
// is the paint of the same tree of plain components (bounds as the widget's
// visible children), each filling one rectangle; the
// floor of a kept picture is one image of the widget's size drawn into the
// context. A benchmark reports its widget's allocations beside these.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace toolkitfloor
{
/** A plain component that paints one rectangle. */
class Plain : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colour(0xFF303438u));
        g.fillRect(getLocalBounds());
    }
};

/** The plain tree of `widget`'s shape. */
class Tree
{
public:
    explicit Tree(const juce::Component& widget)
    {
        mRoot.setSize(widget.getWidth(), widget.getHeight());
        Mirror(widget, mRoot);
    }
    juce::Component& Root() { return mRoot; }

private:
    void Mirror(const juce::Component& from, juce::Component& to)
    {
        for (const juce::Component* child : from.getChildren())
        {
            if (!child->isVisible())
                continue;
            mOwned.push_back(std::make_unique<Plain>());
            Plain& copy = *mOwned.back();
            copy.setBounds(child->getBounds());
            to.addAndMakeVisible(copy);
            Mirror(*child, copy);
        }
    }

    Plain mRoot;
    std::vector<std::unique_ptr<Plain>> mOwned;
};

/** The change of the allocation counter `allocations` over a second call of `paint`. */
template <class Paint>
long SecondCallAllocations(const std::atomic<long>& allocations, Paint&& paint)
{
    paint();
    const long before = allocations.load(std::memory_order_relaxed);
    paint();
    return allocations.load(std::memory_order_relaxed) - before;
}

/** The allocations of a paint of the plain tree of `widget`'s shape. */
inline long TreeFloor(const juce::Component& widget, juce::Graphics& g, const std::atomic<long>& allocations)
{
    Tree tree(widget);
    return SecondCallAllocations(allocations, [&] { tree.Root().paintEntireComponent(g, false); });
}

/** The allocations of drawing one picture of `width` x `height` into `g`. */
inline long PictureFloor(int width, int height, juce::Graphics& g, const std::atomic<long>& allocations)
{
    const juce::Image picture(juce::Image::ARGB, width, height, true);
    return SecondCallAllocations(allocations, [&] { g.drawImageTransformed(picture, juce::AffineTransform()); });
}
} // namespace toolkitfloor
