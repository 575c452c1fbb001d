#pragma once
// The folder of the checked-in fixtures of the running test's folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace guitest
{
/** The folder, ending with "/". Its test names it (environment
    ORVELLA_TEST_DATA_DIR): a program of several folders' tests holds this
    function once for all of them. A program of one folder also knows it
    from its build. */
inline std::string DataFolder()
{
    if (const char* folder = std::getenv("ORVELLA_TEST_DATA_DIR"); folder != nullptr && *folder != '\0')
        return std::string(folder) + "/";
#ifdef ORVELLA_TEST_DATA_DIR
    return std::string(ORVELLA_TEST_DATA_DIR) + "/";
#else
    ADD_FAILURE() << "ORVELLA_TEST_DATA_DIR names no folder of fixtures in this test's environment";
    return "/nonexistent/";
#endif
}
} // namespace guitest
