// The library the unload probe opens and closes: anything that can be opened.

extern "C" __attribute__ ((visibility ("default"))) int QlvnUnloadProbePayload ()
{
    return 7;
}
