#include "controller/VornakUIBuilder.h"

#include "controller/gui/LayerPartsOrganizer.h"
#include "controller/gui/MultiSampleIconView.h"
#include "controller/gui/MultiSampleKbdRange.h"
#include "controller/gui/MultiSampleZoneView.h"
#include "controller/gui/NamedParams.h"
#include "controller/gui/PresetInfoBackground.h"
#include "controller/gui/ChordNameView.h"
#include "controller/gui/SourceHistoryView.h"
#include "controller/gui/UnisonDetuneEnabler.h"
#include "controller/gui/VornakBg.h"
#include "controller/gui/VornakMultiSampleMemory.h"

#include "chromaly_shared/gui/ADNSequencer.h"
#include "chromaly_shared/gui/HarmonicOscViewer.h"
#include "chromaly_shared/gui/VAOscViewer.h"
#include "chromaly_shared/gui/WaveTable3DViewer.h"
#include "chromaly_shared/gui/WaveTableViewer.h"
#include "chromaly_shared/gui/sgosc/ADNSampleMarker.h"
#include "chromaly_shared/gui/sgosc/ChromalySampleView.h"
#include "chromaly_shared/gui/sgosc/KeyMapView.h"
#include "chromaly_shared/gui/sgosc/SampleMiniView.h"
#include "chromaly_shared/gui/sgosc/SampleRingView.h"
#include "chromaly_shared/gui/sgosc/ShapeScreen.h"
#include "chromaly_shared/gui/wtbrowser/WTBrowserLists.h"
#include "chromaly_shared/gui/wtbrowser/WavetableBrowser.h"
#include "qz11common/src/gui/ChordPresetSelector.h"
#include "qzcommon/src/gui/effects/CommonWidgetFactory.h"

#include "DeclarativeUI/BuilderServices.h"

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include <exception>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
constexpr const char* kSource = "VornakUIBuilder";

void LogGuiError(int line, const char* function, const std::string& text)
{
    CLog::LogParts("gui", CLog::kError, kSource, ":", line, " [", BaseNameOf(function, ":"), "] ", text);
}
} // namespace

VornakUIBuilder::~VornakUIBuilder() = default;

std::string VornakUIBuilder::SubstitutedTitle(const Node* element, int line)
{
    const Attribute* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, kSource, line, "title");
    return mShared.Substitute(std::string(title->value(), title->value_size()));
}

DeclarativeUI::SmartComponent* VornakUIBuilder::CreateFrameworkComponent(const Node* element, const std::string& name)
{
    SubstitutedTitle(element, __LINE__);
    if (std::string_view(element->name(), element->name_size()) == "vornak-bg")
        return VornakBg::CreateFromXml(element, name, mShared).release();
    return nullptr;
}

DeclarativeUI::SmartComponent* VornakUIBuilder::CreateProductWidget(const Node* element, const std::string& name,
                                                                    bool& buildChildren)
{
    buildChildren = true;
    if (DeclarativeUI::SmartComponent* framework = CreateFrameworkComponent(element, name))
        return framework;
    const std::string title = SubstitutedTitle(element, __LINE__);
    const std::string_view tag(element->name(), element->name_size());
    if (tag.empty())
        return nullptr;
    switch (DeclarativeUI::HashTag(tag))
    {
    case DeclarativeUI::HashTag("layer-parts-organizer"):
        return LayerPartsOrganizer::CreateFromXml(element, name, mShared).release();
    case DeclarativeUI::HashTag("layer-part-placeholder"):
        return new LayerPartPlaceholder(name);
    case DeclarativeUI::HashTag("multisample-icon-view"):
        return MultiSampleIconView::CreateFromXml(element, title, mShared).release();
    case DeclarativeUI::HashTag("preset-info-background"):
        return new PresetInfoBackground(title);
    case DeclarativeUI::HashTag("multisample-kbd-range"):
        buildChildren = false;
        return MultiSampleKbdRange::CreateFromXml(element, title, mShared).release();
    case DeclarativeUI::HashTag("chord-name-view"):
        buildChildren = false;
        return ChordNameView::CreateFromXml(element, title, mShared).release();
    case DeclarativeUI::HashTag("source-history-view"):
        buildChildren = false;
        return SourceHistoryView::CreateFromXml(element, title, mShared).release();
    case DeclarativeUI::HashTag("multisample-zone-view"):
        buildChildren = false;
        return MultiSampleZoneView::CreateFromXml(
                   element, title, dynamic_cast<DeclarativeUI::MultiSampleMemory*>(GetMultiSampleMemory(element)),
                   mShared)
            .release();
    case DeclarativeUI::HashTag("adn_seq"):
        return ChromalyShared::ADNSequencer::Create(element, title, mShared,
                                                    GetPresetManager() != nullptr ? GetPresetManager()->GetUndoSystem()
                                                                                  : nullptr)
            .release();
    case DeclarativeUI::HashTag("wtviewer"):
        return ChromalyShared::WaveTableViewer::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("wt3dviewer"):
        return ChromalyShared::WaveTable3DViewer::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("vaoscviewer"):
        return ChromalyShared::VAOscViewer::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("harmviewer"):
        return ChromalyShared::HarmonicOscViewer::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("adn-samplemarker"):
        return ChromalyShared::ADNSampleMarker::Create(element, title, GetMultiSampleMemory(element), mShared)
            .release();
    case DeclarativeUI::HashTag("sgsampleview"):
        return ChromalyShared::ChromalySampleView::Create(element, title, GetMultiSampleMemory(element), mShared)
            .release();
    case DeclarativeUI::HashTag("sampleminiview"):
        return ChromalyShared::SampleMiniView::Create(element, title, GetMultiSampleMemory(element), mShared).release();
    case DeclarativeUI::HashTag("keymapview"):
        return ChromalyShared::KeyMapView::Create(element, title, GetMultiSampleMemory(element), mShared).release();
    case DeclarativeUI::HashTag("keymapkbd"):
        return ChromalyShared::KeyMapKBD::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("sampleringview"):
        return ChromalyShared::SampleRingView::Create(element, title, GetMultiSampleMemory(element), mShared).release();
    case DeclarativeUI::HashTag("shapescreen"):
        return ChromalyShared::ShapeScreen::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("wavetablebrowser"):
        return ChromalyShared::WavetableBrowser::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("wavetablelist"):
        return ChromalyShared::WavetableList::Create(element, title, mShared).release();
    case DeclarativeUI::HashTag("wavetablebanklist"):
        return ChromalyShared::WavetableBankList::Create(element, title, mShared).release();
    default:
        break;
    }
    // Every other element is one of the collection's widgets, or one of the plug-in's.
    if (std::unique_ptr<DeclarativeUI::SmartComponent> common = QzCommon::CreateCommonWidget(element, title, mShared))
        return common.release();
    return DadarUIBuilder::CreateProductWidget(element, name, buildChildren);
}

DeclarativeUI::ISmartComponentListener* VornakUIBuilder::CreateCustomAction(const Node* element,
                                                                            const std::string& name)
{
    const std::string title = SubstitutedTitle(element, __LINE__);
    const std::string_view tag(element->name(), element->name_size());
    if (tag == "unison_detune_enabler")
        return UnisonDetuneEnabler::CreateFromXml(element, title, mShared).release();
    if (tag == "chordpresetselector")
        return ChordPresetSelector::CreateFromXml(element, title, mShared).release();
    (void)name;
    return nullptr;
}

bool VornakUIBuilder::BuildCustomSharedComponent(Node* element)
{
    SubstitutedTitle(element, __LINE__);
    if (std::string_view(element->name(), element->name_size()) != "vornak_multi_sample_memory")
        return false;
    if (auto memory = VornakMultiSampleMemory::CreateFromXml(element, mShared))
    {
        mShared.mSampleMemories.push_back(memory.get());
        mMemories.push_back(std::move(memory));
    }
    return true;
}

void VornakUIBuilder::BuildComponentNode(Node* element, DeclarativeUI::SmartComponent* parent, int depth)
{
    if (std::string_view(element->name(), element->name_size()) != "internal_component")
    {
        DadarUIBuilder::BuildComponentNode(element, parent, depth);
        return;
    }
    if (mInternalNode == nullptr)
    {
        mInternalDocument = std::make_unique<rapidxml::xml_document<>>();
        Node* node = xml_tools::AddElement(*mInternalDocument, "xmlfile_component", mInternalDocument.get());
        xml_tools::AddAttribute(*mInternalDocument, node, "title", "${MODULE_NAME} Engine SD Panel File");
        xml_tools::AddAttribute(*mInternalDocument, node, "filename", "gui_xml/../.bin/engine${_XML_SUFFIX}");
        mInternalNode = node;
    }
    BuildXMLFileComponentNode(parent, depth, mInternalNode);
}

bool VornakUIBuilder::BuildUIFromXML(const std::string& file, Node* componentsElement)
{
    rapidxml::xml_document<> document;
    std::string buffer;
    try
    {
        Node* root = nullptr;
        try
        {
            if (xml_tools::ReadXmlFile(file, document, buffer, true))
                root = document.first_node("rootnode");
            else
                LogGuiError(__LINE__, __func__, " Error on opening XML document " + file);
        }
        catch (const std::exception& error)
        {
            if (std::string(error.what()).find("with message: \"expected element name\"") != std::string::npos)
                LogGuiError(__LINE__, __func__,
                            " Error parsing the XML document, you might have too many closing brackets " + file);
            throw;
        }
        // A GUI file of its own (no entry file around it) is built as it stands.
        if (root != nullptr && root->first_node("xmlfile") == nullptr)
            return DadarUIBuilder::BuildUIFromXML(file, componentsElement);
        xml_tools::RequireNode(root, kSource, __LINE__, "rootnode");
        const bool constants = BuildConstantsAndMacrosNode(root->first_node("constants"), true).first;
        Node* xmlFile = root->first_node("xmlfile");
        xml_tools::RequireNode(xmlFile, kSource, __LINE__, "xmlfile");
        const Attribute* fileName = xmlFile->first_attribute("filename");
        XMLUtils::RequireAttribute(fileName, kSource, __LINE__, "filename");
        const std::string name = mShared.Substitute(std::string(fileName->value(), fileName->value_size()));
        std::string fullPath;
        const bool found = Resources::GetInstance()->FindFile(name, fullPath, true, false);
        const bool built = DadarUIBuilder::BuildUIFromXML(fullPath, componentsElement);
        return constants && found && built;
    }
    catch (const std::exception& error)
    {
        mBuildError = "[XML] Error on parse file " + file + " : " + error.what();
        LogGuiError(__LINE__, __func__, mBuildError);
        return false;
    }
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
