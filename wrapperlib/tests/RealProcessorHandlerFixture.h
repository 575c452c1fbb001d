#pragma once
// A handler over the real processor library, loaded from its build path
// (ORVELLA_PROCESSOR_LIBRARY); the tests skip when the library is not part of
// the build. The handler is created, not initialised.

#include "Processing/PlugInHandler.h"
#include "Processing/PrePlugInHandler.h"
#include "Processing/ProcessorLibrary.h"

#include <gtest/gtest.h>

#include <memory>

class RealProcessorHandlerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef ORVELLA_PROCESSOR_LIBRARY
        const char* library = ORVELLA_PROCESSOR_LIBRARY;
#else
        const char* library = nullptr;
#endif
        if (library == nullptr)
            GTEST_SKIP() << "the processor library is not part of this build";
        mFactories = Quilvane::WrapperLib::LoadProcessorLibrary(mLibrary, library);
        ASSERT_NE(nullptr, mFactories.second);
        Quilvane::WrapperLib::CreatePlugInHandler(mHandler, Quilvane::WrapperLib::GetFactoryName(*mFactories.second),
                                                  101, mFactories, mSharedPre, nullptr);
        ASSERT_NE(nullptr, mHandler);
        ASSERT_NE(nullptr, mHandler->GetProcessor());
    }

    void TearDown() override
    {
        mHandler.reset();
        delete mFactories.first;
        delete mFactories.second;
    }

    Quilvane::DynamicLibrary mLibrary; // closed after everything made from it
    Quilvane::WrapperLib::ProcessorFactories mFactories{};
    std::unique_ptr<Quilvane::WrapperLib::PrePlugInHandler> mSharedPre;
    std::unique_ptr<Quilvane::WrapperLib::PlugInHandler> mHandler;
};
