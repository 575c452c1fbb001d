#include "CException.h"

#include <gtest/gtest.h>

using Quilvane::CException;

TEST(CException, ComposesMessageFileAndLine)
{
    const CException e("Missing node rootnode", "XMLReader.cpp", 42);
    EXPECT_STREQ("Missing node rootnode(XMLReader.cpp:42)", e.what());
}

TEST(CException, EmptyMessageStillNamesTheSource)
{
    const CException e("", "a.cpp", 7);
    EXPECT_STREQ("(a.cpp:7)", e.what());
}

TEST(CException, ThrowMacroCarriesThisFile)
{
    try
    {
        QUILVANE_THROW("boom");
        FAIL() << "nothing thrown";
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(0u, text.rfind("boom(", 0));
        EXPECT_NE(std::string::npos, text.find("CExceptionTest.cpp:"));
        EXPECT_EQ(')', text.back());
    }
}
