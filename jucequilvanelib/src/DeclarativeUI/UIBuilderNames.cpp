#include "DeclarativeUI/UIBuilderNames.h"

#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
const std::string kRootViewName = "View Component";
const std::string kSkinsFolder = "gui_xml/skins/";

const std::string kParentWidthName = "PW";
const std::string kParentHeightName = "PH";
const std::string kPreviousXBeginName = "PXB";
const std::string kPreviousXEndName = "PXE";
const std::string kPreviousXCentreName = "PXC";
const std::string kPreviousYBeginName = "PYB";
const std::string kPreviousYEndName = "PYE";
const std::string kPreviousYCentreName = "PYC";
const std::string kFillName = "FILL";
const std::array<const std::string*, 7> kResetPositionNames = {
    &kParentWidthName,  &kParentHeightName, &kPreviousXBeginName, &kPreviousXEndName, &kPreviousYBeginName,
    &kPreviousYEndName, &kFillName};

const std::string kProgressBarPopupName = "ProgressBarPopup";
const std::string kTextInputPopupName = "TextInputPopup";
const std::string kBrowserComboboxMessagePopupName = "BrowserComboboxMessagePopup";
const std::string kSampleMissingPopupName = "SampleMissingPopup";
const std::string kCopyNoRelocateAttribute = "copy-no-relocate";
const std::string kSampleBackgroundColourAttribute = "sample-bg-color";
const std::string kSampleFontAttribute = "sample-font";
const std::string kSampleTextColourAttribute = "sample-text-color";
const std::string kSampleTextboxFontSizeAttribute = "sample-textbox-fontsize";
const std::string kSampleButtonHoverAttribute = "sample-button-hover";
const std::string kSampleButtonFontSizeAttribute = "sample-button-fontsize";
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
