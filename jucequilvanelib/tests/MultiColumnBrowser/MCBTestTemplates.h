#pragma once
// The column and entry templates a test browser makes its columns from: a
// column 200 by 200 and entries 180 by 20, black, green when switched on.

#include "DeclarativeUI/IMessagePopup.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "MultiColumnBrowser/MCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Preset/ISamplesManager.h"
#include "Utils/SShared.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MCBTestTemplates
{
/** A root (depth -1) of types, each of `subtypes` subtypes ("A1", "A2", ...)
    of `presets` presets ("A1-0", "A1-1", ...). */
inline std::unique_ptr<Quilvane::JuceQuilvaneLib::MCBTreeNode> TypeTree(std::initializer_list<const char*> types,
                                                                        int subtypes, int presets)
{
    using Quilvane::JuceQuilvaneLib::MCBTreeNode;
    auto root = std::make_unique<MCBTreeNode>("", false);
    root->SetDepth(-1);
    for (const char* type : types)
    {
        auto folder = std::make_unique<MCBTreeNode>(type, false);
        for (int s = 1; s <= subtypes; ++s)
        {
            auto subtype = std::make_unique<MCBTreeNode>(std::string(type) + std::to_string(s), false);
            for (int p = 0; p < presets; ++p)
                subtype->AddChild(
                    std::make_unique<MCBTreeNode>(subtype->GetDisplayName() + "-" + std::to_string(p), true));
            folder->AddChild(std::move(subtype));
        }
        root->AddChild(std::move(folder));
    }
    return root;
}

/** A samples manager that only knows its folder (and ".sfz" files). */
class Samples : public Quilvane::JuceQuilvaneLib::ISamplesManager
{
public:
    explicit Samples(std::string folder) : mFolder(std::move(folder)) {}
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {".sfz"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return kAccepted; }

private:
    std::string mFolder;
};

class Templates
{
public:
    explicit Templates(Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared)
    {
        namespace lib = Quilvane::JuceQuilvaneLib;
        mListDocument.parse<0>(mListXml.data());
        mList = lib::MCBBrowserListContainer::CreateFromXML(mListDocument.first_node(), "ListTemplate", shared);
        mList->setBounds(0, 0, 200, 200);
        mItemDocument.parse<0>(mItemXml.data());
        mItem = lib::MCBBrowserItem::CreateFromXML(mItemDocument.first_node(), "Item", shared);
        mItem->setBounds(0, 0, 180, 20);
        // An entry without a background of its own is transparent to the pointer.
        mItem->SetBackgroundColour(juce::Colour(0xFF000000u));
        mItem->UpdateAfterChildrenLoading();
    }
    void Attach(Quilvane::JuceQuilvaneLib::IMCBBrowser& browser) const
    {
        namespace lib = Quilvane::JuceQuilvaneLib;
        browser.SetTemplates(std::dynamic_pointer_cast<lib::MCBBrowserListContainer>(mList),
                             std::dynamic_pointer_cast<lib::IMCBBrowserItem>(mItem));
    }

private:
    std::string mListXml = "<MCBBrowserlistcontainer/>";
    std::string mItemXml = R"(<MCBBrowsertextitem list-names="L" bg-color="0xFF000000" bg-active-color="0xFF00C000"/>)";
    rapidxml::xml_document<> mListDocument;
    rapidxml::xml_document<> mItemDocument;
    std::shared_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mList;
    std::shared_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mItem;
};
// A message popup without a face of its own: its texts and buttons as set.
class Popup : public Quilvane::JuceQuilvaneLib::IMessagePopup
{
public:
    juce::Component& GetComponent() override { return mComponent; }
    const juce::Component& GetComponent() const override { return mComponent; }
    std::string GetTypeName() const override { return "MessagePopup"; }
    void Show() override { mShowing = true; }
    void Hide() override { mShowing = false; }
    bool IsShowing() const override { return mShowing; }

    juce::Component mComponent;
    bool mShowing = false;
};

} // namespace MCBTestTemplates
