#include "ALookAndFeel.h"

#include "NumberText.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/DrawableTexts.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "LogLocation.h"
#include "Resources.h"
#include "xml_tools.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Where the look-and-feel's XML errors say they come from. */
constexpr const char* kSource = "jucequilvanelib/src/ALookAndFeel";

using Node = rapidxml::xml_node<>;

/** The toolkit colour ids a copy takes over from the look-and-feel it copies. */
constexpr int kCopiedColourIds[] = {
    juce::PopupMenu::backgroundColourId,
    juce::PopupMenu::headerTextColourId,
    juce::PopupMenu::textColourId,
    juce::PopupMenu::highlightedBackgroundColourId,
    juce::PopupMenu::highlightedTextColourId,
    juce::ScrollBar::backgroundColourId,
    juce::ScrollBar::thumbColourId,
    juce::TextButton::buttonColourId,
    juce::TextButton::textColourOffId,
    juce::TextButton::textColourOnId,
    juce::ComboBox::outlineColourId,
    juce::ComboBox::backgroundColourId,
    juce::ComboBox::textColourId,
    juce::ComboBox::buttonColourId,
    juce::ComboBox::arrowColourId,
    juce::Label::textColourId,
    juce::TextEditor::backgroundColourId,
    juce::TextEditor::outlineColourId,
    juce::TextEditor::focusedOutlineColourId,
    juce::TextEditor::shadowColourId,
    juce::TextEditor::highlightColourId,
    juce::TextEditor::highlightedTextColourId,
    juce::TextEditor::textColourId,
    juce::CaretComponent::caretColourId,
    juce::TooltipWindow::backgroundColourId,
    juce::TooltipWindow::textColourId,
    juce::TooltipWindow::outlineColourId,
    juce::Slider::textBoxOutlineColourId,
};

/** The value of a required attribute of a look-and-feel child. */
std::string RequiredText(const Node* child, const char* name)
{
    const auto* attribute = child->first_attribute(name);
    XMLUtils::RequireAttribute(attribute, kSource, __LINE__, name);
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

// ---------------------------------------------------------------- construction

BaseLookAndFeel::BaseLookAndFeel(const std::string& name) : mName(name)
{
    setUsingNativeAlertWindows(true);
    BaseLookAndFeel::ApplyDefaultColours();
    mConstants = {
        {"combo-roundedcorner", 5.0f},           {"combo-two-triangles", 0.0f},   {"combo-txt-padding", 2.0f},
        {"scrollbar-roundedcorner", 0.0f},       {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 32.0f},
        {"popupmenu-rounded-corner-size", 0.0f},
    };
    mStrings = {{"popupmenu-submenu-icon", ""}, {"popupmenu-tick-icon", ""}};
}

const std::array<std::unique_ptr<juce::DrawableText>, 3>& BaseLookAndFeel::CloseButtonImages()
{
    // Made when the first window asks: loading the icon font starts the toolkit's font list,
    // which reads every system font, work a plug-in without an open window never needs.
    if (mCloseButtonImages[0] != nullptr)
        return mCloseButtonImages;
    const juce::Font iconFont = BaseLookAndFeel::GetIconFont();
    const juce::Colour white(0xFFFFFFFF);
    const juce::Colour imageColours[3] = {white, white.darker(0.3f), white.darker(0.6f)};
    std::array<std::unique_ptr<juce::DrawableText>, 3> images;
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        images[i] = MakeDrawableText();
        juce::DrawableText& image = *images[i];
        image.setFont(iconFont, false);
        image.setBoundingBox(juce::Parallelogram<float>({0.0f, 0.0f}, {60.0f, 0.0f}, {0.0f, 60.0f}));
        image.setFontHeight(60.0f);
        image.setText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)));
        image.setColour(imageColours[i]);
    }
    mCloseButtonImages = std::move(images);
    return mCloseButtonImages;
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name, juce::LookAndFeel& other) : BaseLookAndFeel(name)
{
    for (const int id : kCopiedColourIds)
        setColour(id, other.findColour(id));
    if (const auto* base = dynamic_cast<const BaseLookAndFeel*>(&other))
    {
        mUseToolkitToggleDrawing = base->mUseToolkitToggleDrawing;
        mConstants = base->mConstants;
        mStrings = base->mStrings;
        mPopupMenuFont = base->mPopupMenuFont;
    }
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

void BaseLookAndFeel::ApplyDefaultColours()
{
    AColour* registry = AColour::GetInstance();
    const std::pair<int, const char*> fromRegistry[] = {
        {juce::PopupMenu::backgroundColourId, "popupmenu-bg"},
        {juce::PopupMenu::headerTextColourId, "popupmenu-header-color"},
        {juce::PopupMenu::textColourId, "popupmenu-text"},
        {juce::PopupMenu::highlightedBackgroundColourId, "popupmenu-active-bg"},
        {juce::PopupMenu::highlightedTextColourId, "popupmenu-active-text"},
        {PopupMenuSeparatorColourId, "popupmenu-separator-color"},
        {juce::ScrollBar::backgroundColourId, "scrollbar-bg"},
        {juce::ScrollBar::thumbColourId, "scrollbar-thumb"},
    };
    for (const auto& [id, name] : fromRegistry)
        setColour(id, registry->GetColour(name));
    const std::pair<int, juce::uint32> fixed[] = {
        {juce::TextButton::buttonColourId, 0xFF111111},
        {juce::TextButton::textColourOffId, 0xFFFFFFFF},
        {juce::TextButton::textColourOnId, 0xFF99B9E7},
        {juce::ComboBox::outlineColourId, 0x00000000},
        {juce::Label::textColourId, 0xFFD3D3D3},
        {juce::TextEditor::backgroundColourId, 0xFF000000},
        {juce::TextEditor::outlineColourId, 0xFF808080},
        {juce::TextEditor::focusedOutlineColourId, 0xFFD3D3D3},
        {juce::TextEditor::shadowColourId, 0xFF555555},
        {juce::TextEditor::highlightColourId, 0xFFFFFFFF},
        {juce::TextEditor::highlightedTextColourId, 0xFF000000},
        {juce::TextEditor::textColourId, 0xFFFFFFFF},
        {juce::CaretComponent::caretColourId, 0xFFFFFFFF},
        {juce::TooltipWindow::backgroundColourId, 0xFF103D6A},
        {juce::TooltipWindow::textColourId, 0xFFD3D3D3},
        {juce::TooltipWindow::outlineColourId, 0xFF9AE6FF},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},
    };
    for (const auto& [id, argb] : fixed)
        setColour(id, juce::Colour(argb));
}

// ---------------------------------------------------------------- settings

float BaseLookAndFeel::GetConstant(const std::string& name) const
{
    const auto found = mConstants.find(name);
    return found != mConstants.end() ? found->second : 0.0f;
}

std::string BaseLookAndFeel::GetString(const std::string& name) const
{
    const auto found = mStrings.find(name);
    return found != mStrings.end() ? found->second : std::string();
}

const std::map<std::string, std::vector<int>>& BaseLookAndFeel::CustomisableColours()
{
    static const std::map<std::string, std::vector<int>> kColours = {
        {"popupmenu-bg", {juce::PopupMenu::backgroundColourId}},
        {"popupmenu-text", {juce::PopupMenu::textColourId}},
        {"popupmenu-active-bg", {juce::PopupMenu::highlightedBackgroundColourId}},
        {"popupmenu-active-text", {juce::PopupMenu::highlightedTextColourId}},
        {"popupmenu-header-color", {juce::PopupMenu::headerTextColourId}},
        {"popupmenu-separator-color", {PopupMenuSeparatorColourId}},
        {"scrollbar-bg", {juce::ScrollBar::backgroundColourId}},
        {"scrollbar-thumb", {juce::ScrollBar::thumbColourId}},
        {"combobox-bg", {juce::ComboBox::backgroundColourId}},
        {"combobox-text",
         {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId}},
    };
    return kColours;
}

bool BaseLookAndFeel::SetCustomisableColour(const std::string& name, const juce::Colour& colour)
{
    const auto& table = CustomisableColours();
    const auto found = table.find(name);
    if (found == table.end())
        return false;
    for (const int id : found->second)
        setColour(id, colour);
    return true;
}

// ---------------------------------------------------------------- XML

bool BaseLookAndFeel::ReadLookAndFeelNode(const Node* node, const DeclarativeUI::SShared& shared,
                                          const ColourCallback& colourCallback)
{
    if (node == nullptr)
        return true;
    for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element == "colour")
        {
            const std::string name = RequiredText(child, "name");
            const auto* value = child->first_attribute("value");
            XMLUtils::RequireAttribute(value, kSource, __LINE__, "value");
            colourCallback(name, AColour::GetColourFromAttribute(value, shared));
        }
        else if (element == "constants")
        {
            const std::string name = RequiredText(child, "name");
            const std::string value = RequiredText(child, "value");
            const auto found = mConstants.find(name);
            if (found == mConstants.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel CTOR", "InitFromXML", __LINE__);
            found->second = static_cast<float>(Quilvane::ParseDouble(value.c_str()));
        }
        else if (element == "string")
        {
            const std::string name = RequiredText(child, "name");
            const std::string value = RequiredText(child, "value");
            const auto found = mStrings.find(name);
            if (found == mStrings.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel <string>", "InitFromXML",
                                 __LINE__);
            found->second = value;
        }
        else if (element == "user_togglebutton")
        {
            mUseToolkitToggleDrawing = false;
        }
        else if (element == "xmlfile")
        {
            ReadIncludedFile(child, shared, colourCallback);
        }
        else
        {
            throw CException("[XML] Invalid Node in LookAndFeel: " + element, kSource, __LINE__);
        }
    }
    return true;
}

void BaseLookAndFeel::ReadIncludedFile(const Node* child, const DeclarativeUI::SShared& shared,
                                       const ColourCallback& colourCallback)
{
    const std::string fileName = RequiredText(child, "filename");
    const std::string expanded = shared.mMacroSyntax
                                     ? XMLUtils::ExpandMacros(fileName, shared.mStringConstants)
                                     : XMLUtils::ReplaceStringConstants(fileName, shared.mStringConstants);
    std::string path;
    const bool found = Resources::GetInstance()->FindFile(expanded, path, true, false);
    CLog::LogParts("gui", CLog::kInfo, "Read xmlfilecomponent ", path);
    if (!found)
        return;
    rapidxml::xml_document<> document;
    std::string buffer;
    const bool read = xml_tools::ReadXmlFile(path, document, buffer, false);
    const Node* root = read ? document.first_node("rootnode") : nullptr;
    xml_tools::RequireNode(root, kSource, __LINE__, "rootnode", "rootnode in file " + path);
    ReadLookAndFeelNode(root->first_node("lookandfeel"), shared, colourCallback);
}

bool BaseLookAndFeel::InitFromXML(const Node* node, const DeclarativeUI::SShared& shared)
{
    return ReadLookAndFeelNode(node, shared, [this](const std::string& name, const juce::Colour& colour) {
        if (!SetCustomisableColour(name, colour))
            throw CException("Colour " + name + " is not a part of the colors available for look'n'feel customization.",
                             "operator()", __LINE__);
    });
}

// ---------------------------------------------------------------- fonts

juce::Typeface::Ptr BaseLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    juce::Typeface::Ptr system = juce::LookAndFeel_V3::getTypefaceForFont(font);
    // The toolkit asks on whichever thread first lays out text; a registry
    // released with the look-and-feel is not made again from here.
    if (system == nullptr || !CSingleton<AFont>::Exists())
        return system;
    try
    {
        if (juce::Typeface::Ptr standIn = AFont::GetInstance()->StandInFor(system->getName(), system->getStyle()))
            return standIn;
    }
    catch (const CException& error)
    {
        CLog::LogParts("description", CLog::kError, error.what());
    }
    return system;
}

juce::Font BaseLookAndFeel::LoadFont(const std::string& fileName, const juce::Font& fallback)
{
    try
    {
        return AFont::GetInstance()->LoadTypeface(fileName);
    }
    catch (const CException& error)
    {
        CLog::LogParts("description", CLog::kError, error.what());
        return fallback;
    }
}

juce::Font BaseLookAndFeel::GetFontAwesomeFont()
{
    return LoadFont("fontawesome-webfont.ttf", juce::Font(juce::Font::getDefaultSansSerifFontName(), 15.0f, 0));
}

juce::Font BaseLookAndFeel::GetIconFont()
{
    return LoadFont("Quilvane.ttf", juce::Font(juce::Font::getDefaultSansSerifFontName(), 15.0f, 0));
}

juce::Font BaseLookAndFeel::GetMenuFont()
{
    const float height = GetConstant("popupmenu-item-height");
    return LoadFont("Inter-Regular.ttf", juce::Font(height)).withHeight(height);
}

void BaseLookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    mPopupMenuFont = font;
}

void BaseLookAndFeel::ScalePopupMenuFont(float scale)
{
    const juce::Font menu = GetMenuFont();
    mPopupMenuFont = menu.withHeight(std::clamp(menu.getHeight() * scale, 0.1f, 10000.0f));
}

// ---------------------------------------------------------------- glow

void BaseLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    static constexpr std::pair<float, float> kPasses[] = {{1.0f, 0.02f}, {0.8f, 0.04f}, {0.65f, 0.06f}, {0.4f, 0.1f}};
    for (const auto& [width, factor] : kPasses)
    {
        g.setColour(AColour::WithAlphaTimes(colour, factor));
        g.strokePath(
            path, juce::PathStrokeType(width * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::DrawGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient,
                                       float thickness)
{
    static constexpr std::pair<float, float> kPasses[] = {{0.2f, 0.4f}, {0.5f, 0.65f}, {0.6f, 0.8f}, {0.8f, 1.0f}};
    for (const auto& [factor, width] : kPasses)
    {
        for (int i = 0; i < gradient.getNumColours(); ++i)
            gradient.setColour(i, AColour::WithAlphaTimes(gradient.getColour(i), factor));
        g.setGradientFill(gradient);
        g.strokePath(
            path, juce::PathStrokeType(width * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                         float thickness, float glowThickness)
{
    StrokePathWithGlowAndType(g, path, colour, juce::PathStrokeType(thickness), glowThickness);
}

void BaseLookAndFeel::StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path,
                                                 const juce::ColourGradient& gradient, float thickness,
                                                 float glowThickness)
{
    juce::ColourGradient glow(gradient);
    DrawGradientGlow(g, path, glow, glowThickness);
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void BaseLookAndFeel::StrokePathWithGlowAndType(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                                const juce::PathStrokeType& strokeType, float glowThickness)
{
    DrawGlow(g, path, colour, glowThickness);
    g.setColour(colour);
    g.strokePath(path, strokeType);
}

void BaseLookAndFeel::FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                       float glowThickness)
{
    DrawGlow(g, path, colour, glowThickness);
    g.setColour(colour);
    g.fillPath(path);
}

// ---------------------------------------------------------------- the application instance

ALookAndFeel::ALookAndFeel() : ALookAndFeel(std::string())
{
}

ALookAndFeel::ALookAndFeel(const std::string& name) : BaseLookAndFeel(name)
{
    // The font registry, whose stand-ins the typeface lookup gives, lives
    // as long as the look-and-feel.
    AFont::GetInstance();
}

ALookAndFeel::~ALookAndFeel()
{
    if (CSingleton<AColour>::Exists())
        CSingleton<AColour>::DestroyInstance();
    if (CSingleton<AFont>::Exists())
        CSingleton<AFont>::DestroyInstance();
}

bool ALookAndFeel::InitFromXML(const Node* node, const DeclarativeUI::SShared& shared)
{
    ReadLookAndFeelNode(node, shared, [](const std::string& name, const juce::Colour& colour) {
        AColour::GetInstance()->SetColour(name, colour);
    });
    AColour* registry = AColour::GetInstance();
    for (const auto& [name, ids] : CustomisableColours())
    {
        const juce::Colour colour = registry->GetColour(name);
        for (const int id : ids)
            setColour(id, colour);
    }
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
