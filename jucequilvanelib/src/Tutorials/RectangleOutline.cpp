#include "Tutorials/RectangleOutline.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Rect = juce::Rectangle<int>;
using Point = juce::Point<int>;

bool Touch(const Rect& a, const Rect& b)
{
    return a.getX() <= b.getRight() && a.getRight() >= b.getX() && a.getY() <= b.getBottom() &&
           a.getBottom() >= b.getY();
}

/** Distance from the current point to a proposed one along the direction. */
int Along(int direction, const Point& from, const Point& to)
{
    switch (direction)
    {
    case 0:
        return to.x - from.x;
    case 1:
        return to.y - from.y;
    case 2:
        return from.x - to.x;
    default:
        return from.y - to.y;
    }
}

Point CornerAhead(int direction, const Rect& r)
{
    switch (direction)
    {
    case 0:
        return r.getTopRight();
    case 1:
        return r.getBottomRight();
    case 2:
        return r.getBottomLeft();
    default:
        return r.getTopLeft();
    }
}

struct Move
{
    Point point;
    std::size_t rect;
    int direction;
};

/** The proposal of another rectangle of the group to take over the edge. */
bool Propose(int direction, const Rect& cur, const Point& p, const Rect& r, std::size_t index, Move& move)
{
    switch (direction)
    {
    case 0:
        if (r.getX() >= cur.getX() && r.getY() <= p.y && p.y <= r.getBottom() && r.getX() <= cur.getRight() &&
            r.getX() >= p.x)
        {
            move = {{r.getX(), p.y}, index, r.getY() < p.y ? 3 : 0};
            return true;
        }
        return false;
    case 1:
        if (r.getX() <= p.x && p.x <= r.getRight() && cur.getY() <= r.getY() && r.getY() <= cur.getBottom() &&
            r.getY() >= p.y)
        {
            move = {{p.x, r.getY()}, index, p.x >= r.getRight() ? 1 : 0};
            return true;
        }
        return false;
    case 2:
        if (r.getY() <= p.y && p.y <= r.getBottom() && cur.getX() <= r.getRight() &&
            r.getRight() <= std::min(cur.getRight(), p.x))
        {
            move = {{r.getRight(), p.y}, index, p.y >= r.getBottom() ? 2 : 1};
            return true;
        }
        return false;
    default:
        if (r.getX() <= p.x && p.x <= r.getRight() && cur.getY() <= r.getBottom() && r.getBottom() <= cur.getBottom() &&
            r.getBottom() <= p.y)
        {
            move = {{p.x, r.getBottom()}, index, r.getX() >= p.x ? 3 : 2};
            return true;
        }
        return false;
    }
}

void TraceGroup(const std::vector<Rect>& group, juce::Path& path)
{
    std::size_t current = 0;
    for (std::size_t i = 1; i < group.size(); ++i)
        if (group[i].getX() < group[current].getX())
            current = i;
    const Point start = group[current].getBottomLeft();
    path.startNewSubPath(start.toFloat());
    Point point = start;
    int direction = 3;
    // Every step reaches a corner or an edge crossing of the group's
    // rectangles; a walk that has not closed after visiting each of them
    // once per direction cannot close.
    const std::size_t limit = 16 * group.size() * group.size() + 8;
    for (std::size_t steps = 0; steps < limit; ++steps)
    {
        const Rect& rect = group[current];
        Move best{CornerAhead(direction, rect), current, (direction + 1) % 4};
        int bestDistance = Along(direction, point, best.point);
        for (std::size_t i = 0; i < group.size(); ++i)
        {
            if (group[i] == rect)
                continue;
            Move move;
            if (!Propose(direction, rect, point, group[i], i, move))
                continue;
            const int distance = Along(direction, point, move.point);
            if (distance <= bestDistance)
            {
                best = move;
                bestDistance = distance;
            }
        }
        if (best.point == start)
        {
            path.closeSubPath();
            return;
        }
        path.lineTo(best.point.toFloat());
        point = best.point;
        current = best.rect;
        direction = best.direction;
    }
    path.closeSubPath();
}
} // namespace

std::vector<std::vector<juce::Rectangle<int>>> GroupTouchingRectangles(const std::vector<juce::Rectangle<int>>& rects)
{
    std::vector<std::vector<Rect>> groups;
    for (const Rect& rect : rects)
    {
        auto joined = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Rect>& group) {
            return std::any_of(group.begin(), group.end(), [&](const Rect& other) { return Touch(rect, other); });
        });
        if (joined != groups.end())
            joined->push_back(rect);
        else
            groups.push_back({rect});
    }
    return groups;
}

juce::Path toOutlinePath(const std::vector<juce::Rectangle<int>>& rects)
{
    juce::Path path;
    for (const std::vector<Rect>& group : GroupTouchingRectangles(rects))
        TraceGroup(group, path);
    return path;
}
} // namespace Quilvane::JuceQuilvaneLib
