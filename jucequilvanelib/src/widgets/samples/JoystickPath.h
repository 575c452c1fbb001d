#pragma once
// "joystick-path": the path a two-dimensional joystick position travels, an
// ordered chain of up to N points in the unit square, each with an X, a Y and
// two rate parameters (synced and free). The engine reports the point it
// heads for and how far along the segment it is: the widget draws the chain
// and a round cursor there. A left click adds a point at the mouse, a popup
// click removes the last one, points are dragged (a point dropped near the
// first one closes the path on it), a click selects a point and a double
// click puts the first one back in the centre. Optional "edited" parameters
// mirror the selected point, so that ordinary knobs can edit it.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/pointers/DraggablePoint.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class JoystickPath : public DraggablePoint::Owner,
                     public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled
{
public:
    /** The parameter roles, in the order of the binding's entries (the
        per-point roles take N entries each). */
    enum Role
    {
        kX = 0,
        kY,
        kRateSynced,
        kRateUnSynced,
        kLastActive,
        kFeedbackNext,
        kFeedbackPosition,
        kEditedPoint,
        kEditedX,
        kEditedY,
        kEditedRateSynced,
        kEditedRateUnSynced,
        kRoleCount
    };

    /** `ids` holds 4N + 8 entries (see Role), the invalid id where a role
        has no parameter. */
    JoystickPath(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 std::uint32_t nbPoints, const std::vector<unsigned>& ids);
    ~JoystickPath() override;

    /** "nb-points", "param" (roles recognised by their titles), "min-points",
        "pt-img-index", "segment-color" and the point style. Throws
        std::logic_error when X or Y of the first point is missing, or a
        feedback parameter. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The binding's entries for the titles (first match of each title
        decides its role; a later parameter of a role replaces an earlier). */
    static std::vector<unsigned> IdsForRoles(std::uint32_t nbPoints, const std::vector<int>& ids,
                                             const std::vector<std::string>& titles);

    void mouseDown(const juce::MouseEvent& event) override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void UpdateViewFromModel(int index) override;
    virtual void ClampPosition(float& x, float& y);
    virtual int GetPointSize();

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& event) override;

    /** "ResetPath": back to "min-points" points, the rates to their defaults. */
    void ResetPath();
    /** "GenerateRandomPath": 2 .. N points at random places and rates
        (nothing with fewer than two points). */
    void GenerateRandomPath();

    /** The normalised position of a pixel of the widget. */
    juce::Point<float> ToNormalised(juce::Point<int> pixel);
    /** The pixel of a normalised position. */
    juce::Point<int> ToPixel(float x, float y);

    std::uint32_t GetNbPoints() const { return mNbPoints; }
    std::uint32_t GetMinPoints() const { return mMinPoints; }
    std::uint32_t GetLastActivePoint() const { return mLastActivePoint; }
    std::uint32_t GetEditedPoint() const { return mEditedPoint; }
    std::int32_t GetFeedbackNextPoint() const { return mFeedbackNextPoint; }
    float GetFeedbackPosition() const { return mFeedbackPosition; }
    DraggablePoint* GetPoint(std::size_t index) const;
    /** The centre of the cursor in pixels; false when none is drawn. */
    bool GetCursorCentre(juce::Point<float>& centre) const;
    /** The entry of a role (of point `point` for a per-point role); -1 past
        the roles. */
    int Entry(Role role, std::uint32_t point = 0) const;

    juce::Colour mSegmentColour{0xFF358ABEu};

private:
    bool IsBound(int entry) const { return entry >= 0 && GetParamController(static_cast<std::size_t>(entry)); }
    float ValueOf(int entry) const;
    /** A point index read from an index parameter, within 0 .. N - 1. */
    std::uint32_t IndexOf(int entry) const;
    float IndexValue(std::uint32_t index) const;
    /** A user edit of the entry's parameter (skipped without one); with
        `notify` the widget also follows it, as every other bound widget does. */
    void Write(int entry, float value, bool notify);
    void PlacePoint(std::uint32_t index);
    void RemoveLastPoint();
    static juce::Point<int> CentreOf(const DraggablePoint& point);
    static float RandomUnit();

    const bool mInvertY = true;
    const bool mShowAxes = true;
    std::uint32_t mNbPoints = 0;
    std::array<std::uint32_t, 13> mRoleOffsets{};
    std::uint32_t mMinPoints = 1;
    std::uint32_t mLastActivePoint = 0;
    std::uint32_t mEditedPoint = 0;
    std::int32_t mFeedbackNextPoint = 0;
    float mFeedbackPosition = 0.0f;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<unsigned> mParamIds;
    float mCursorDiameter = 25.0f;
    float mGuiScale = 1.0f;
};

void RegisterJoystickPath(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
