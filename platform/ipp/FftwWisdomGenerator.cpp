// Build tool: makes the layer's FFT set-ups of every order up to
// kWisdomMaxOrder, with the layer's own planning code and flags, and writes
// what FFTW's planner learnt as a C++ source that defines kPlannerWisdom.
//   ipp_wisdom_generator OUTPUT.cpp

#include "GeneratedSourceFile.h"
#include "IppPlannerWisdom.h"
#include "ipps.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace Quilvane::ipp
{
// The tool itself starts from nothing.
extern const char kPlannerWisdom[] = "";
} // namespace Quilvane::ipp

namespace
{
bool SetUp(int order)
{
    int setupSize = 0;
    int initSize = 0;
    int workSize = 0;
    if (ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &setupSize, &initSize, &workSize) !=
        ippStsNoErr)
        return false;
    Ipp8u* setup = ippsMalloc_8u(setupSize);
    IppsFFTSpec_R_32f* record = nullptr;
    const bool made = setup != nullptr && ippsFFTInit_R_32f(&record, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, setup,
                                                            nullptr) == ippStsNoErr;
    ippsFree(setup);
    return made;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ipp_wisdom_generator OUTPUT.cpp\n";
        return 2;
    }
    for (int order = 1; order <= Quilvane::ipp::kWisdomMaxOrder; ++order)
        if (!SetUp(order))
        {
            std::cerr << "ipp_wisdom_generator: no FFT set-up for order " << order << "\n";
            return 1;
        }
    char* wisdom = fftwf_export_wisdom_to_string();
    if (wisdom == nullptr)
    {
        std::cerr << "ipp_wisdom_generator: FFTW exported no wisdom\n";
        return 1;
    }
    const std::string text(wisdom);
    std::free(wisdom);
    if (text.find(")wisdom\"") != std::string::npos)
    {
        std::cerr << "ipp_wisdom_generator: the wisdom text cannot be quoted\n";
        return 1;
    }

    std::ostringstream source;
    source << "// Generated at build time by ipp_wisdom_generator: FFTW's planner choices\n"
              "// for the real FFT set-ups of orders 1 to "
           << Quilvane::ipp::kWisdomMaxOrder
           << ".\n"
              "#include \"IppPlannerWisdom.h\"\n\n"
              "namespace Quilvane::ipp\n{\n"
              "extern const char kPlannerWisdom[] = R\"wisdom("
           << text << ")wisdom\";\n} // namespace Quilvane::ipp\n";
    if (!Quilvane::ipp::WriteGeneratedSource(argv[1], source.str(), "ipp_wisdom_generator"))
        return 1;
    return 0;
}
