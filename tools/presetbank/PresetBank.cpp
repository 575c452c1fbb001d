// orvella-presetbank: writes the factory bank. Each source file of the bank
// folder describes one preset in readable text (its identity, then the
// parameter values that differ from the defaults); the tool checks its type
// and subtype against the sound taxonomy, signs the preset's archive with the
// project's private key and writes the preset file with the product's own
// writer into <out>/<pack>/<name>.
//   orvella-presetbank <bank folder> <private key> <out folder>

#include "Preset/FactoryBankSource.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: orvella-presetbank <bank folder> <private key> <out folder>\n");
        return 2;
    }
    try
    {
        const std::size_t written = Quilvane::WrapperLib::WriteFactoryBank(argv[1], argv[2], argv[3]);
        std::printf("wrote %zu factory presets into %s\n", written, argv[3]);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "orvella-presetbank: %s\n", error.what());
        return 1;
    }
}
