#pragma once
// A scope timer: measures from its creation to its destruction and logs its
// name with the elapsed milliseconds in its category, when the category is
// enabled at its level.

#include <chrono>
#include <string>

class CTiming
{
public:
    CTiming(std::string name, std::string category, int level);
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;
    virtual ~CTiming();

    /** Milliseconds since creation. */
    double ElapsedMilliseconds() const;
    const std::string& GetName() const { return mName; }

private:
    std::string mName;
    std::string mCategory;
    int mLevel;
    std::chrono::steady_clock::time_point mStart;
};
