// The test hosts' probe of the open editor's layout: every shown component with
// its bounds in the window's pixels and, for a text on one line, what the text
// part lays out of it where, so that a test finds what is cut, clipped or
// overlaps at each of the editor's sizes.

#include "VST3/EditorLayoutProbe.h"

#include "VST3/EditorProbe.h"
#include "VST3/EditorProbeHost.h"

#include "DeclarativeUI/SmartComponent.h"
#include "graphics/TextDrawable.h"
#include "widgets/text/ParamTextDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace Quilvane::WrapperLib
{
namespace
{
using Steinberg::char8;
using Steinberg::int32;
using Steinberg::tresult;

/** The component's class name without its namespaces. */
std::string KindOf(const juce::Component& component)
{
    const char* mangled = typeid(component).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string kind = status == 0 && demangled != nullptr ? demangled.get() : mangled;
    const std::size_t template_start = kind.find('<');
    const std::size_t last = kind.rfind("::", template_start);
    return last == std::string::npos ? kind : kind.substr(last + 2);
}

/** The text with tabs and line ends as spaces (one field of a line). */
std::string OnOneField(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

void AppendArea(std::string& line, const juce::Rectangle<float>& area)
{
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\t%.2f\t%.2f\t%.2f\t%.2f", static_cast<double>(area.getX()),
                  static_cast<double>(area.getY()), static_cast<double>(area.getWidth()),
                  static_cast<double>(area.getHeight()));
    line += numbers;
}

/** The text fields of a component that draws a text on one line (nothing for another): its
    text, its area, its whole width, its glyphs laid out and in all, its ink. A value text draws
    in its own font centred in its bounds; another component through its text part. */
void AppendText(std::string& line, const juce::Component& component, const juce::Component& window)
{
    namespace ui = JuceQuilvaneLib::DeclarativeUI;
    std::string text;
    juce::Rectangle<float> area;
    juce::GlyphArrangement laid;
    juce::Font font;
    juce::String displayed;
    if (const auto* value = dynamic_cast<const JuceQuilvaneLib::ParamTextDisplay*>(&component))
    {
        text = value->GetText();
        if (text.empty())
            return;
        displayed = juce::String::fromUTF8(text.c_str());
        font = value->GetDrawnFont();
        area = value->getLocalBounds().toFloat();
        laid.addCurtailedLineOfText(font, displayed, 0.0f, 0.0f, area.getWidth(), false);
        laid.justifyGlyphs(0, laid.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           juce::Justification::centred);
    }
    else if (const auto* smart = dynamic_cast<const ui::SmartComponent*>(&component))
    {
        if (!smart->IsTextDisplayed())
            return;
        const JuceQuilvaneLib::TextDrawable& part = smart->GetTextPart();
        if (part.IsNothingToDraw() || part.GetRotation() != 0.0f || part.GetAutoReduceFontSize() ||
            part.GetLayoutMode() != JuceQuilvaneLib::TextDrawable::LayoutMode::SingleLine)
            return;
        text = part.GetText();
        displayed = juce::String::fromUTF8(JuceQuilvaneLib::TextDrawable::ApplyCase(text, part.GetTextCase()).c_str());
        font = part.GetFont();
        // The text part paints at the drawable's own place in the component.
        const juce::Point<float> at = smart->GetOwnRect().getTopLeft();
        area = part.GetPartRect() + at;
        part.LayoutText(laid, text, false);
        laid.moveRangeOfGlyphs(0, -1, at.x, at.y);
    }
    else
        return;
    juce::GlyphArrangement whole;
    whole.addLineOfText(font, displayed, 0.0f, 0.0f);
    // The ink: the outlines of the glyphs as they are drawn.
    juce::Path outlines;
    laid.createPath(outlines);
    const juce::Rectangle<float> ink = outlines.getBounds();
    const juce::Rectangle<float> shownArea = window.getLocalArea(&component, area);
    const float scale = area.getWidth() > 0.0f ? shownArea.getWidth() / area.getWidth() : 1.0f;
    line += "\t" + OnOneField(text);
    AppendArea(line, shownArea);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\t%.2f\t%d\t%d",
                  static_cast<double>(font.getStringWidthFloat(displayed) * scale), laid.getNumGlyphs(),
                  whole.getNumGlyphs());
    line += numbers;
    AppendArea(line, ink.isEmpty() ? juce::Rectangle<float>() : window.getLocalArea(&component, ink));
}

void List(const juce::Component& component, const juce::Component& window, int depth, std::string& listing)
{
    std::string line =
        std::to_string(depth) + "\t" + OnOneField(component.getName().toStdString()) + "\t" + KindOf(component);
    AppendArea(line, window.getLocalArea(&component, component.getLocalBounds().toFloat()));
    line += "\t" + std::to_string(component.getNumChildComponents());
    AppendText(line, component, window);
    listing += line + "\n";
    for (int i = 0; i < component.getNumChildComponents(); ++i)
    {
        const juce::Component* child = component.getChildComponent(i);
        if (child->isVisible())
            List(*child, window, depth + 1, listing);
    }
}

/** The probe of the open editor's layout. */
class LayoutProbe final : public OwnedProbe<IEditorLayoutProbe>
{
public:
    LayoutProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host)
        : OwnedProbe<IEditorLayoutProbe>(owner, kEditorLayoutProbeIid), mHost(host)
    {
    }

    tresult PLUGIN_API GetShownComponents(char8* text, int32 size, int32& needed) override
    {
        needed = 0;
        const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
        const juce::Component* root = mHost.GetRootViewComponent();
        if (messages == nullptr || !messages->isThisTheMessageThread() || root == nullptr || !root->isShowing())
            return Steinberg::kResultFalse;
        const std::string listing = ListShownComponents(*root);
        needed = static_cast<int32>(listing.size() + 1);
        if (text == nullptr || size < needed)
            return Steinberg::kInvalidArgument;
        std::memcpy(text, listing.c_str(), listing.size() + 1);
        return Steinberg::kResultOk;
    }

private:
    IEditorProbeHost& mHost;
};
} // namespace

tresult QueryEditorLayoutProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host, void** obj)
{
    *obj = static_cast<IEditorLayoutProbe*>(new LayoutProbe(owner, host));
    return Steinberg::kResultOk;
}

std::string ListShownComponents(const juce::Component& root)
{
    std::string listing;
    List(root, *root.getTopLevelComponent(), 0, listing);
    return listing;
}
} // namespace Quilvane::WrapperLib
