#pragma once
// The instrument framework's builder: the plug-in's builder with the
// framework's own widgets (the layer parts organiser and its places, the
// background, the multi-sample icons and keyboard range), the unison detune
// action, the product's sample memory, the engine panel's internal component
// and the GUI entry file that names the real GUI file.

#include "VST3/DadarUIBuilder.h"
#include "controller/gui/VornakBg.h"
#include "controller/gui/VornakMultiSampleMemory.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class VornakUIBuilder : public WrapperLib::DadarUIBuilder
{
public:
    using DadarUIBuilder::DadarUIBuilder;
    ~VornakUIBuilder() override;

    /** The framework's widgets by tag (owned by the caller); null for tags it
        does not know. Every element needs a "title". */
    DeclarativeUI::SmartComponent* CreateProductWidget(const Node* element, const std::string& name,
                                                       bool& buildChildren) override;
    /** The framework's background for "vornak-bg"; null for other tags. */
    virtual DeclarativeUI::SmartComponent* CreateFrameworkComponent(const Node* element, const std::string& name);
    /** "unison_detune_enabler"; null for other tags. */
    DeclarativeUI::ISmartComponentListener* CreateCustomAction(const Node* element, const std::string& name) override;
    /** "vornak_multi_sample_memory" (true, also when no memory was made);
        false for other tags. */
    bool BuildCustomSharedComponent(Node* element) override;
    /** "internal_component" builds the engine panel file in its place; other
        elements as the base builds them. */
    void BuildComponentNode(Node* element, DeclarativeUI::SmartComponent* parent, int depth) override;
    /** An entry file (a "rootnode" with an "xmlfile" child naming the real GUI
        file, and optional "constants") builds the file it names; any other
        GUI file is built as it stands. */
    bool BuildUIFromXML(const std::string& file, Node* componentsElement) override;

private:
    std::string SubstitutedTitle(const Node* element, int line);

    std::unique_ptr<rapidxml::xml_document<>> mInternalDocument;
    Node* mInternalNode = nullptr;
    std::vector<std::unique_ptr<VornakMultiSampleMemory>> mMemories;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
