#pragma once
// A top-level drawn as a small window inside the editor: a background, a
// title bar with its title and an optional separator line, and a close button
// at the right end of the title bar. The widget of the tag "window" and the
// base of the dialog windows; it opens and closes as every top-level does.

#include "widgets/frame/ATopLevelComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class Button;

class AWindow : public ATopLevelComponent
{
public:
    struct AWindowAttributes
    {
        std::string mTitle;
        int mTitleHeight = 26;
        bool mShowCloseButton = true;
        juce::Colour mTitleBackground;
        juce::Colour mTitleText;
        juce::Colour mCloseButtonHover{0x00FFFFFF};
        juce::Colour mTitleSeparator;
        /** Pixels at scale 1; negative centres the title. */
        float mTitleTextX = -1.0f;
        /** 0: derived from the title height. */
        int mCloseButtonSize = 0;

        /** The defaults, with the look-and-feel's named colours. */
        static AWindowAttributes Defaults();
    };

    AWindow(const std::string& name, const AWindowAttributes& attributes);
    ~AWindow() override;

    /** "window": "window-title" is required. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void paint(juce::Graphics& g) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    Button* GetCloseButton() const { return mCloseButton.get(); }
    const std::string& GetTitle() const { return mTitle; }
    /** The title bar's height at the window's current height. */
    int GetTitleBarHeight() const;

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    std::string mTitle;
    int mTitleHeight;
    float mTitleFraction = 0.0f;
    bool mShowCloseButton;
    std::unique_ptr<Button> mCloseButton;
    float mTitleTextX;
    juce::Colour mTitleBackground;
    juce::Colour mTitleText;
    juce::Colour mTitleSeparator;
    juce::Colour mFill;
};
} // namespace Quilvane::JuceQuilvaneLib
