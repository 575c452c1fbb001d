#pragma once
// The builder's fixed names: the names of the position and size constants
// that GUI XML expressions may use, and the type and attribute names of the
// message popups. (The root view's name and the skins folder are declared
// with the builder.)

#include <array>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** Width and height of the parent whose children are being built. */
extern const std::string kParentWidthName;  // "PW"
extern const std::string kParentHeightName; // "PH"
/** Left edge, right edge and centre of the previous sibling. */
extern const std::string kPreviousXBeginName;  // "PXB"
extern const std::string kPreviousXEndName;    // "PXE"
extern const std::string kPreviousXCentreName; // "PXC"
/** Top edge, bottom edge and centre of the previous sibling. */
extern const std::string kPreviousYBeginName;  // "PYB"
extern const std::string kPreviousYEndName;    // "PYE"
extern const std::string kPreviousYCentreName; // "PYC"
/** The room the parent leaves at the component's position. */
extern const std::string kFillName; // "FILL"
/** The position names set to 0 when a builder is made, when the predefined
    constants are defined and before each component's attributes are read
    ("PXC" and "PYC" are never reset). */
extern const std::array<const std::string*, 7> kResetPositionNames;

/** Type names that the message popups report. */
extern const std::string kProgressBarPopupName;            // "ProgressBarPopup"
extern const std::string kTextInputPopupName;              // "TextInputPopup"
extern const std::string kBrowserComboboxMessagePopupName; // "BrowserComboboxMessagePopup"
/** The "title" by which the popup factory recognises the sample-missing popup,
    and that popup's attributes. */
extern const std::string kSampleMissingPopupName; // "SampleMissingPopup"
extern const std::string kCopyNoRelocateAttribute;
extern const std::string kSampleBackgroundColourAttribute;
extern const std::string kSampleFontAttribute;
extern const std::string kSampleTextColourAttribute;
extern const std::string kSampleTextboxFontSizeAttribute;
extern const std::string kSampleButtonHoverAttribute;
extern const std::string kSampleButtonFontSizeAttribute;
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
