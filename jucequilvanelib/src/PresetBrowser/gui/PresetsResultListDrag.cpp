// The result list as a drag source: it collects the dragged rows once the
// pointer moved far enough with the button down, starts the toolkit drag and
// hands the dragged presets to drop targets; the release ends the drag.

#include "PresetBrowser/gui/PresetsResultList.h"

#include "CLog.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
void IPresetDragSource::DragEnded()
{
    if (!mDragEndedCallback)
        return;
    auto callback = std::make_shared<std::function<void()>>(std::move(mDragEndedCallback));
    mDragEndedCallback = nullptr;
    juce::MessageManager::callAsync([callback] {
        if (!*callback)
            return;
        auto run = std::move(*callback);
        *callback = nullptr;
        run();
    });
}

void PresetsResultList::mouseDown(const juce::MouseEvent& event)
{
    ResultList::mouseDown(event);
    mDragArmed = !event.mods.isPopupMenu() && RowAt(event.y) >= 0 && RowAt(event.y) < GetNumRows();
}

void PresetsResultList::mouseDrag(const juce::MouseEvent& event)
{
    ResultList::mouseDrag(event);
    if (mDragging || !mDragArmed || event.getDistanceFromDragStart() <= 6)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr)
        return;
    mDragArmed = false;
    const int pressed = RowAt(event.getMouseDownY());
    if (pressed < 0 || pressed >= GetNumRows())
        return;
    // The rows a click on the pressed row would leave selected, without changing the selection.
    std::vector<int> rows = IsRowSelected(pressed) ? mSelection : std::vector<int>{pressed};
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    mDraggedRows = rows;
    mDragging = true;

    const int h = GetRowHeight();
    const juce::Rectangle<int> area(0, pressed * h, getWidth(), h);
    juce::Image image = createComponentSnapshot(area.getIntersection(getLocalBounds()), true);
    const juce::Point<int> offset(area.getX() - event.getMouseDownX(), area.getY() - event.getMouseDownY());
    UpdateAccessibilityTitle(std::string(), false);
    StartDrag(*container, juce::ScaledImage(image), offset);
}

void PresetsResultList::StartDrag(juce::DragAndDropContainer& container, const juce::ScaledImage& image,
                                  juce::Point<int> offset)
{
    if (mDraggedRows.empty())
        return;
    const int first = mDraggedRows.front();
    if (first < 0 || first >= GetNumRows() || mRows[static_cast<std::size_t>(first)].mText1.empty())
        return;
    container.startDragging(juce::var(juce::String(kDragDescription)), this, image, false, &offset);
    mStartDraggingPresetList(GetNumDraggedRows());
    if (mDraggedRows.size() == 1)
        mStartDraggingPreset();
}

std::string PresetsResultList::GetFirstDraggedPresetPath() const
{
    if (mDraggedRows.empty())
        return std::string();
    return GetRowPresetPath(mDraggedRows.front());
}

std::vector<DraggedPreset> PresetsResultList::GetDraggedPresets() const
{
    std::vector<DraggedPreset> presets;
    for (const auto& [row, path] : PresetRowPaths(mDraggedRows))
    {
        DraggedPreset preset;
        if (path.empty() || !ReadPresetFile(preset.mData, path, 0))
        {
            CLog::LogParts("internal", CLog::kError, "Preset ", path, " could not be read");
            continue;
        }
        preset.mPath = path;
        presets.push_back(std::move(preset));
    }
    return presets;
}
} // namespace Quilvane::JuceQuilvaneLib
