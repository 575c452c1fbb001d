#pragma once
// The four part panels of the instrument (two sample parts, two synth parts)
// shown in the four places of the two layers (A1, A2, B1, B2). The organiser
// moves the panels into the places in the order its data parameter holds,
// lets the user drag a part onto another place, and writes the new order back
// with one routing parameter per part that tells the engine its place.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class LayerPartsOrganizer;

/** Byte k: the part shown in place k. */
using LayerPartOrder = std::array<std::uint8_t, 4>;

/** True when the bytes are a permutation of 0 to 3. */
bool IsValidPartOrder(const std::vector<std::uint8_t>& bytes);

/** One place of a layer: accepts the organiser's drags. */
class LayerPartPlaceholder : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget
{
public:
    using SmartComponent::SmartComponent;
    ~LayerPartPlaceholder() override;

    void SetOrganizer(LayerPartsOrganizer* organizer) { mOrganizer = organizer; }
    LayerPartsOrganizer* GetOrganizer() const { return mOrganizer; }

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    LayerPartsOrganizer* mOrganizer = nullptr;
};

class LayerPartsOrganizer : public DeclarativeUI::SmartComponent,
                            public DeclarativeUI::IViewControlled,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::DragAndDropContainer
{
public:
    /** The expected parameter names, in list order. */
    static const std::vector<std::string>& ExpectedParams();
    /** The place names, in place order. */
    static const std::array<const char*, 4>& PlaceNames();
    /** The part panel names (after the organiser's name), in part order. */
    static const std::array<const char*, 4>& PartNames();

    /** Reads the "param" declarations and checks the parameters (CException). */
    static std::unique_ptr<LayerPartsOrganizer> CreateFromXml(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);

    LayerPartsOrganizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<unsigned>& paramIds);
    ~LayerPartsOrganizer() override;

    /** Finds the places, the panels and the drag icons; shows the current order. */
    void UpdateAfterChildrenLoading() override;
    /** A new order from the data parameter (invalid ones are ignored). */
    void UpdateViewFromModel(int index) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

    /** Moves the panels into the places in that order (all four panels needed). */
    void ApplyOrder(const LayerPartOrder& order);
    /** The dragged part moved onto the placeholder's place, in the working order. */
    void PreviewMove(LayerPartPlaceholder* placeholder);
    /** Leaving a place: back to the current order. */
    void RestoreCurrentOrder(LayerPartPlaceholder* placeholder);
    /** A drop: the working order becomes the data parameter's value. */
    void CommitWorkingOrder(LayerPartPlaceholder* placeholder);
    /** Starts a drag of a part, as a press on its drag icon does. */
    void BeginDragOfPart(int part, juce::Point<int> pressInPanel);

    const LayerPartOrder& GetCurrentOrder() const { return mCurrentOrder; }
    const std::vector<std::uint8_t>& GetWorkingOrder() const { return mWorkingOrder; }
    /** The place of a placeholder of this organiser; -1 for another component. */
    int PlaceOf(const LayerPartPlaceholder* placeholder) const;
    juce::Component* GetPartPanel(int part) const { return mPanels[static_cast<std::size_t>(part)]; }
    LayerPartPlaceholder* GetPlaceholder(int place) const { return mPlaceholders[static_cast<std::size_t>(place)]; }

private:
    /** The presses and drags on the drag icons. */
    class IconMouse : public juce::MouseListener
    {
    public:
        explicit IconMouse(LayerPartsOrganizer& owner) : mOwner(owner) {}
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;

    private:
        LayerPartsOrganizer& mOwner;
    };

    void OnIconDown(const juce::MouseEvent& event);
    void OnIconDrag(const juce::MouseEvent& event);
    int DragIconIndex(const juce::Component* component) const;
    void ApplyOrder(const std::vector<std::uint8_t>& order);
    void ForgetDragIcons();

    LayerPartOrder mCurrentOrder{0, 1, 2, 3};
    std::vector<std::uint8_t> mWorkingOrder;
    int mDraggedPart = 0;
    std::array<juce::Component*, 4> mDragIcons{};
    std::array<LayerPartPlaceholder*, 4> mPlaceholders{};
    std::array<juce::Component*, 4> mPanels{};
    juce::Point<int> mDragImageOffset;
    IconMouse mIconMouse{*this};
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
