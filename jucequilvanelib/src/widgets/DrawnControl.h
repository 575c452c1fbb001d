#pragma once
// The base of the small controls that paint their component drawable: the
// drawable is read from the element's attributes (no prefix, so "bg-color",
// "fg-color", "text-color", ...), covers the component and repaints it when
// its look changes. Painting is guarded: nothing it throws leaves paint().

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "graphics/ADrawable.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** A drawable's shape as the outline a component's effects shadow. */
DeclarativeUI::SmartComponent::Outline OutlineOf(const DrawableShape& shape);

class DrawnControl : public DeclarativeUI::SmartComponent, public IDrawable::RepaintHandler
{
public:
    explicit DrawnControl(const std::string& name);
    ~DrawnControl() override;

    ADrawable& GetDrawable() { return mDrawable; }
    /** Reads the drawable, then the control's own attributes. */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** The control's own attributes, after the drawable's. */
    virtual void LoadControlAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                       DeclarativeUI::SShared& /*shared*/)
    {
    }
    /** The effects behind, PaintBackground, the effects over it. */
    void paint(juce::Graphics& g) override;
    /** The component drawable. */
    virtual void PaintBackground(juce::Graphics& g);
    void resized() override;
    void SetText(const std::string& text) override;
    /** The drawable's shape, and that shape inside its border. */
    Outline GetOuterOutline() const override { return OutlineOf(mDrawable.GetShape()); }
    Outline GetInnerOutline() const override { return OutlineOf(mDrawable.GetInnerShape()); }

    /** The normalised value of the binding's first parameter; false (and an
        error logged once per control) when the entry has no controller. */
    bool ReadBoundValue(const DeclarativeUI::IViewControlled& binding, float& value);

protected:
    void OnDrawableChanged(IDrawable& drawable) override;

private:
    ADrawable mDrawable;
    bool mMissingLogged = false;
};

/** Adds every entry of `from` to `to` (a widget's map built on its base's). */
void CopyAttributeEntries(const DeclarativeUI::AttributesMap& from, DeclarativeUI::AttributesMap& to);

/** Adds the entries of a part's map under a prefix ("active-" + "bg-color"):
    each reads and writes the part that `part` finds in the holder. */
void AddPrefixedEntries(DeclarativeUI::AttributesMap& to, const std::string& prefix,
                        const DeclarativeUI::AttributesMap& partMap,
                        std::function<DeclarativeUI::AttributesHolder&(DeclarativeUI::AttributesHolder&)> part);

/** The id of the element's "param" declaration as a one-id list; empty (and
    an error logged with the widget's class and name) when the declaration
    names no known parameter, so that the widget is built unbound. */
std::vector<unsigned> FirstParamId(const rapidxml::xml_node<>* element, const std::string& name,
                                   DeclarativeUI::SShared& shared, const char* widgetClass);
} // namespace Quilvane::JuceQuilvaneLib
