#pragma once
// The separator between two entries of a browser column: between rows, or
// between the entries of one row ("is-vertical") when a column shows several
// entries per row. A declared separator is only a model; columns show copies.

#include "DeclarativeUI/SmartComponent.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MCBSeparator : public DeclarativeUI::SmartComponent
{
public:
    /** An index or an entries-per-row count that is not given. */
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    MCBSeparator(const std::string& name, DeclarativeUI::SShared* shared);
    ~MCBSeparator() override;

    /** The factory's creator for "MCBItemseparator". Throws for an
        "is-vertical" that is no boolean. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** "list-names" and "is-vertical" of the element itself. */
    void ReadAttributes(const rapidxml::xml_node<>* element);

    /** Takes the model's orientation, names the separator after the model
        (with "_" and the index unless it is kNone) and places it. */
    void CopyLookFromModel(const MCBSeparator& model, std::size_t index, std::size_t perRow, float itemHeight,
                           float itemWidth);
    void PlaceFromModel(const MCBSeparator& model, std::size_t perRow, float itemHeight, float itemWidth);

    /** The bounds of the separator after entry `index` from the model's
        bounds scaled by `scale` and the entries' size. */
    static juce::Rectangle<int> ComputeBounds(float scale, juce::Rectangle<int> model, bool vertical, std::size_t index,
                                              std::size_t perRow, float itemHeight, float itemWidth);

    std::vector<std::string> mListNames;
    std::size_t mSeparatorIndex = 0;
    bool mIsVertical = false;

private:
    DeclarativeUI::SShared* mShared = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
