// Writing the edited tutorial back: the step records into their screen
// elements of the loaded document, the zones' parents, and the document over
// the tutorial file through a temporary file.

#include "Tutorials/editor/TutoEditorController.h"

#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialWidgets.h"

#include "CLog.h"
#include "LogLocation.h"
#include "xml_tools.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <unistd.h>

namespace Quilvane::JuceQuilvaneLib::TutoEditor
{
namespace
{
namespace ui = DeclarativeUI;
namespace fs = boost::filesystem;
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;
using Document = rapidxml::xml_document<>;

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        if (!text.empty())
            text += ';';
        text += name;
    }
    return text;
}

char* Copy(Document& document, const std::string& text)
{
    return document.allocate_string(text.c_str(), text.size() + 1);
}

Attribute* NewAttribute(Document& document, const char* name, const std::string& value)
{
    return document.allocate_attribute(name, Copy(document, value), 0, value.size());
}

/** Sets an existing attribute's value, or adds one before "text" (or last)
    when the value is not empty. */
void SetNamesAttribute(Document& document, Node& screen, const char* name, const std::string& value)
{
    if (Attribute* existing = screen.first_attribute(name))
    {
        existing->value(Copy(document, value), value.size());
        return;
    }
    if (value.empty())
        return;
    Attribute* added = NewAttribute(document, name, value);
    if (Attribute* text = screen.first_attribute("text"))
        screen.insert_attribute(text, added);
    else
        screen.append_attribute(added);
}

void RemoveChildren(Node& node, const char* name)
{
    for (Node* child = node.first_node(name); child != nullptr;)
    {
        Node* next = child->next_sibling(name);
        node.remove_node(child);
        child = next;
    }
}

Node* AppendElement(Document& document, Node& parent, const char* name)
{
    Node* element = document.allocate_node(rapidxml::node_element, name);
    parent.append_node(element);
    return element;
}

template <class... Parts>
void LogWarning(const char* tag, const Parts&... parts)
{
    QUILVANE_LOG_AT("gui", CLog::kWarning, tag, parts...);
}

juce::Rectangle<int> BoundsIn(const juce::Component& root, const juce::Component& component)
{
    return root.getLocalArea(&component, component.getLocalBounds());
}
} // namespace

void StepController::WriteComponentsAndListeners(Document& document) const
{
    if (screenNode == nullptr)
        return;
    Node& screen = *screenNode;
    if (Attribute* focus = screen.first_attribute("focus"))
        screen.remove_attribute(focus);
    SetNamesAttribute(document, screen, "components", JoinNames(components));
    SetNamesAttribute(document, screen, "listeners", JoinNames(listeners));

    RemoveChildren(screen, "signal");
    for (const auto& [dest, slot] : signals)
    {
        const auto name = SlotNames().find(slot);
        if (name == SlotNames().end())
        {
            LogWarning("StepController::WriteComponentsAndListeners", "Slot not found : ", slot);
            continue;
        }
        Node* element = AppendElement(document, screen, "signal");
        element->append_attribute(NewAttribute(document, "dest", dest));
        element->append_attribute(NewAttribute(document, "slot", name->second));
        element->append_attribute(NewAttribute(document, "value", "1"));
    }

    RemoveChildren(screen, "body");
    for (const Body& body : bodies)
    {
        const std::optional<std::string> style = TutoTextStyles::FindStyle(body.style);
        if (!style)
        {
            LogWarning("StepController::WriteComponentsAndListeners", "Style not found : ", body.style);
            continue;
        }
        Node* element = AppendElement(document, screen, "body");
        element->append_attribute(NewAttribute(document, body.style == kTutoImage ? "path" : "text", body.text));
        element->append_attribute(NewAttribute(document, "style", *style));
    }

    RemoveChildren(screen, "zone");
    const float scale = zoneSelection != nullptr ? zoneSelection->GetRenderScale() : 1.0f;
    const float k = 1.0f / scale;
    const auto unscaled = [k](int value) { return std::to_string(static_cast<int>(static_cast<float>(value) * k)); };
    for (const TutorialAction::Zone& zone : zones)
    {
        Node* element = AppendElement(document, screen, "zone");
        element->append_attribute(NewAttribute(document, "x", unscaled(zone.scaledRect.getX())));
        element->append_attribute(NewAttribute(document, "y", unscaled(zone.scaledRect.getY())));
        element->append_attribute(NewAttribute(document, "w", unscaled(zone.scaledRect.getWidth())));
        element->append_attribute(NewAttribute(document, "h", unscaled(zone.scaledRect.getHeight())));
        element->append_attribute(NewAttribute(document, "id", zone.id));
        const std::string parent = zone.parent != nullptr ? zone.parent->GetName() : zone.parentName;
        if (parent.empty())
            continue;
        element->append_attribute(NewAttribute(document, "parent", parent));
        element->append_attribute(NewAttribute(document, "offset-y", std::to_string(zone.offsetY)));
    }
}

void WriteFileReplacing(const std::string& path, const std::string& text)
{
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    const fs::path temporary = target.parent_path() / (target.filename().string() + ".tmp" +
                                                       std::to_string(::getpid()) + "-" + std::to_string(++counter));
    try
    {
        {
            std::ofstream out(temporary.string(), std::ios::binary | std::ios::trunc);
            if (!out)
                throw fs::filesystem_error(
                    "cannot create the temporary file", temporary,
                    boost::system::errc::make_error_code(boost::system::errc::permission_denied));
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (!out)
                throw fs::filesystem_error("cannot write the temporary file", temporary,
                                           boost::system::errc::make_error_code(boost::system::errc::io_error));
        }
        boost::system::error_code ignored;
        const fs::file_status old = fs::status(target, ignored);
        if (fs::exists(old))
            fs::permissions(temporary, old.permissions(), ignored);
        fs::rename(temporary, target);
    }
    catch (...)
    {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

bool TutoEditorController::WriteTutoFile()
{
    boost::system::error_code ignored;
    // A file that did not load (broken, empty, no "rootnode") is never
    // written over with what little the editor holds of it.
    if (!mTutoLoaded || mRootNode == nullptr || mTutoPath.empty() || !fs::exists(mTutoPath, ignored))
        return false;
    AssignZoneParents();
    for (const StepController& step : mSteps)
        step.WriteComponentsAndListeners(*mDocument);
    // Printed first: a text that cannot be written leaves the file as it was.
    const std::string text = xml_tools::PrintDocument(*mDocument);
    // The installed tutorials are never written: an edited one is saved in
    // the user's folder, whose file the tutorial action then reads instead.
    const std::string target = WritablePath();
    if (target != mTutoPath)
        fs::create_directories(fs::path(target).parent_path());
    WriteFileReplacing(target, text);
    mTutoPath = target;
    return true;
}

void TutoEditorController::AssignZoneParents()
{
    if (mZoneSelection == nullptr || mRoot == nullptr)
        return;
    const float s = mRoot->GetRenderScale();
    const float margin = 10.0f * s;
    const double k = 1.0 / static_cast<double>(s);
    const juce::Rectangle<int> rootBounds = mRoot->getBoundsInParent();
    for (TutorialAction::Zone& zone : mZoneSelection->mZones)
    {
        if (zone.parent != nullptr)
            continue;
        const int y = zone.scaledRect.getY();
        const int h = zone.scaledRect.getHeight();
        ui::SmartComponent* parent = nullptr;
        if (!zone.parentName.empty())
        {
            parent = dynamic_cast<ui::SmartComponent*>(mRoot->FindChild(zone.parentName, true));
            if (parent == nullptr)
                continue;
        }
        else if (mToolbarContainer != nullptr &&
                 static_cast<double>(mToolbarContainer->getBoundsInParent().getBottom()) * 0.5 >= y)
            parent = mToolbarContainer;
        else if (mBottomToolbar != nullptr &&
                 static_cast<float>(mBottomToolbar->getBoundsInParent().getHeight()) + margin >=
                     static_cast<float>(h) &&
                 static_cast<float>(rootBounds.getBottom()) -
                         (static_cast<float>(mBottomToolbar->getBoundsInParent().getHeight()) + margin) <=
                     static_cast<float>(y + h))
            parent = mBottomToolbar;
        else if (mMainViewport != nullptr)
            parent = mMainViewport;
        else
            continue;
        zone.parent = parent;
        const int r = parent == mRoot ? 0 : BoundsIn(*mRoot, *parent).getY();
        zone.offsetY = static_cast<int>(static_cast<double>(y - r) * k);
    }
    if (StepController* step = CurrentStep())
        step->zones = mZoneSelection->mZones;
}

void TutoEditorController::RewriteZoneElements(std::string& text, std::size_t start) const
{
    if (text.empty() || mZoneSelection == nullptr)
        return;
    std::size_t pos = start <= text.size() ? text.find("<zone ", start) : std::string::npos;
    for (const TutorialAction::Zone& zone : mZoneSelection->mZones)
    {
        if (pos == std::string::npos)
            return;
        if (zone.parent != nullptr && zone.parentName.empty())
        {
            const std::size_t close = text.find("/>", pos);
            if (close == std::string::npos)
                return;
            // Printed by the XML writer, so that the values carry their entities;
            // the old element's ">" closes the new one.
            Document scratch;
            Node* zoneElement = scratch.allocate_node(rapidxml::node_element, "zone");
            const std::pair<const char*, std::string> attributes[] = {{"x", std::to_string(zone.rect.getX())},
                                                                      {"y", std::to_string(zone.rect.getY())},
                                                                      {"w", std::to_string(zone.rect.getWidth())},
                                                                      {"h", std::to_string(zone.rect.getHeight())},
                                                                      {"id", zone.id},
                                                                      {"parent", zone.parent->GetName()},
                                                                      {"offset-y", std::to_string(zone.offsetY)}};
            for (const auto& [name, value] : attributes)
                zoneElement->append_attribute(NewAttribute(scratch, name, value));
            std::string element;
            xml_tools::PrintNode(element, zoneElement, xml_tools::kPrintNoIndenting, 0);
            element.pop_back();
            text.replace(pos, close + 1 - pos, element);
        }
        pos = text.find("<zone ", pos + 6);
    }
}

std::string TutoEditorController::MakeTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    text << std::put_time(&local, "%d-%B_%H-%M-%S");
    return text.str();
}
} // namespace Quilvane::JuceQuilvaneLib::TutoEditor
