#pragma once
// The image-and-text entry of a browser column: it shows the file-name part
// of its text, can take its state images from a folder of images named after
// the entry, shows an SVG icon named after the entry and a selected-state
// icon, and maps entry names to image and icon names through an optional
// item-conversion file ("key;image;icon" lines).

#include "MultiColumnBrowser/IMCBBrowserItem.h"

#include <string>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib
{
class MCBBrowserItem : public IMCBBrowserItem
{
public:
    MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* shared, std::string label);
    ~MCBBrowserItem() override;

    /** The factory's creator for "MCBBrowsertextitem": a declared item
        (label "Declared_Template") with the element's attributes. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The column item's attributes, then the image, icon and conversion attributes. */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared) override;
    /** Reads the item-conversion file into the image and icon names; the
        first line of a key wins, lines with fewer than three fields or an
        empty key are skipped. */
    void ReadItemConversionFile();

    /** The label in lower case: the key of the entry's images and icon. */
    std::string GetItemKey() const;
    const std::unordered_map<std::string, std::string>& GetImageNames() const { return mImageNames; }
    const std::unordered_map<std::string, std::string>& GetIconNames() const { return mIconNames; }
    DeclarativeUI::SmartComponent* GetItemIcon() const { return mItemIcon; }
    DeclarativeUI::SmartComponent* GetSelectedIcon() const { return mSelectedIcon; }

    /** The map "MCBBrowsertextitem": the column item's and the six image and icon attributes. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;
    void UpdateAfterChildrenLoading() override;
    /** A toggled-on entry that is not selected is pre-selected: "img-pre-selected". */
    juce::Image GetStateImage(bool on) override;
    void SetSelected(bool selected) override;
    std::unique_ptr<IMCBBrowserItem> Clone(const std::string& label) override;
    void ApplyState(IMCBBrowserItem& model, int state) override;
    /** Shows the part of the text after its last "/". */
    void SetItemText(const std::string& text) override;
    void CreateIcons(IMCBBrowserItem& model, bool isLeaf, bool deletable) override;
    /** The item icon shows its hover look while the pointer is over the entry. */
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    /** The shown part of an entry's text (a text ending in "/" gives "."). */
    static std::string FileNamePart(const std::string& text);

private:
    void SetStateImages(const std::string& key);
    void SetIconHover(bool hovered, const juce::MouseEvent& event);

    std::string mImageFolder;
    std::string mImageExtension;
    bool mImageIsBackground = false;
    DeclarativeUI::SmartComponent* mSelectedIcon = nullptr;
    DeclarativeUI::SmartComponent* mSelectedIconTemplate = nullptr;
    std::string mIconFolder;
    DeclarativeUI::SmartComponent* mItemIcon = nullptr;
    DeclarativeUI::SmartComponent* mItemIconTemplate = nullptr;
    std::string mItemConversionFile;
    std::unordered_map<std::string, std::string> mImageNames;
    std::unordered_map<std::string, std::string> mIconNames;
    bool mUseDefaultFactoryIcon = true;
};
} // namespace Quilvane::JuceQuilvaneLib
