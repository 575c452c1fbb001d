#pragma once
// The base of the small controls that paint their normal look (the
// component's own drawable, read from the element's attributes with no prefix:
// "bg-color", "fg-color", "text-color", ...) and repaint whole when it
// changes. Painting is guarded: nothing it throws leaves paint().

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

class DrawnControl : public DeclarativeUI::SmartComponent
{
public:
    explicit DrawnControl(const std::string& name);
    ~DrawnControl() override;

    /** The control's own attributes (the drawable is read by then). */
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    /** The control's own attributes, after the drawable's. */
    virtual void LoadControlAttributes(const rapidxml::xml_node<>* /*element*/, const rapidxml::xml_node<>* /*style*/,
                                       DeclarativeUI::SShared& /*shared*/)
    {
    }
    /** The effects behind, PaintBackground, the effects over it. */
    void paint(juce::Graphics& g) override;
    /** The normal look. */
    void PaintBackground(juce::Graphics& g) override;
    /** The normal look's shape, and that shape inside its border. */
    Outline GetOuterOutline() const override { return OutlineOf(ADrawable::GetShape()); }
    Outline GetInnerOutline() const override { return OutlineOf(ADrawable::GetInnerShape()); }

    /** The normalised value of the binding's first parameter; false (and an
        error logged once per control) when the entry has no controller. */
    bool ReadBoundValue(const DeclarativeUI::IViewControlled& binding, float& value);

protected:
    void OnDrawableChanged(IDrawable& drawable) override;

private:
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
