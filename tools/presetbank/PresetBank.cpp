// orvella-presetbank: writes the factory bank. Each source file of the bank
// folder describes one preset in readable text (its identity, then the
// parameter values that differ from the defaults); the tool checks its type
// and subtype against the sound taxonomy, completes it with every other
// preset parameter of the contents file (the bank's start values over the
// contents' defaults), signs the preset's archive with the project's private
// key and writes the preset file with the product's own writer into
// <out>/<pack>/<name>.
//   orvella-presetbank <bank folder> <private key> <contents file> <out folder>

#include "Content/ContentsDescriptors.h"
#include "Preset/FactoryBankSource.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: orvella-presetbank <bank folder> <private key> <contents file> <out folder>\n");
        return 2;
    }
    try
    {
        namespace Bank = Quilvane::WrapperLib;
        const std::size_t written = Bank::WriteFactoryBank(
            argv[1], argv[2], Bank::LoadContentsDescriptors(argv[3], Bank::kFactoryBankInstrument), argv[4]);
        std::printf("wrote %zu factory presets into %s\n", written, argv[4]);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "orvella-presetbank: %s\n", error.what());
        return 1;
    }
}
