// A stand-in for the tuning master library, built only for the tests. It
// exports the functions a master library offers its clients, and a few
// "FakeMaster_" controls through which a test plays the tuning master.

#include <cmath>

namespace
{
bool gHasMaster = false;
int gClients = 0;
double gTuning[128];
double gChannelTuning[16][128];
bool gChannelInUse[16] = {};
bool gFiltered[128] = {};
bool gChannelFiltered[16][128] = {};

void EqualTemperament(double* table)
{
    for (int note = 0; note < 128; ++note)
        table[note] = 440.0 * std::exp2((note - 69) / 12.0);
}

struct Initialiser
{
    Initialiser()
    {
        EqualTemperament(gTuning);
        for (auto& table : gChannelTuning)
            EqualTemperament(table);
    }
} gInitialiser;

bool ValidChannel(char channel)
{
    return channel >= 0 && channel <= 15;
}
} // namespace

extern "C" {
// The master library's client side.
__attribute__((visibility("default"))) void MTS_RegisterClient()
{
    ++gClients;
}
__attribute__((visibility("default"))) void MTS_DeregisterClient()
{
    --gClients;
}
__attribute__((visibility("default"))) bool MTS_HasMaster()
{
    return gHasMaster;
}
__attribute__((visibility("default"))) bool MTS_ShouldFilterNote(char note, char)
{
    return note >= 0 && gFiltered[static_cast<int>(note)];
}
__attribute__((visibility("default"))) bool MTS_ShouldFilterNoteMultiChannel(char note, char channel)
{
    return note >= 0 && ValidChannel(channel) && gChannelFiltered[static_cast<int>(channel)][static_cast<int>(note)];
}
__attribute__((visibility("default"))) const double* MTS_GetTuningTable()
{
    return gTuning;
}
__attribute__((visibility("default"))) const double* MTS_GetMultiChannelTuningTable(char channel)
{
    return ValidChannel(channel) ? gChannelTuning[static_cast<int>(channel)] : nullptr;
}
__attribute__((visibility("default"))) bool MTS_UseMultiChannelTuning(char channel)
{
    return ValidChannel(channel) && gChannelInUse[static_cast<int>(channel)];
}

// Controls for the tests.
__attribute__((visibility("default"))) void FakeMaster_SetPresent(bool present)
{
    gHasMaster = present;
}
__attribute__((visibility("default"))) int FakeMaster_ClientCount()
{
    return gClients;
}
__attribute__((visibility("default"))) void FakeMaster_SetFrequency(int note, double hz)
{
    gTuning[note] = hz;
}
__attribute__((visibility("default"))) void FakeMaster_SetChannelFrequency(int channel, int note, double hz)
{
    gChannelTuning[channel][note] = hz;
}
__attribute__((visibility("default"))) void FakeMaster_UseChannel(int channel, bool use)
{
    gChannelInUse[channel] = use;
}
__attribute__((visibility("default"))) void FakeMaster_SetFiltered(int note, bool filtered)
{
    gFiltered[note] = filtered;
}
__attribute__((visibility("default"))) void FakeMaster_SetChannelFiltered(int channel, int note, bool filtered)
{
    gChannelFiltered[channel][note] = filtered;
}
__attribute__((visibility("default"))) void FakeMaster_Reset()
{
    gHasMaster = false;
    EqualTemperament(gTuning);
    for (int channel = 0; channel < 16; ++channel)
    {
        EqualTemperament(gChannelTuning[channel]);
        gChannelInUse[channel] = false;
        for (int note = 0; note < 128; ++note)
            gChannelFiltered[channel][note] = false;
    }
    for (bool& filtered : gFiltered)
        filtered = false;
}
}
