#pragma once
// The few libsndfile types and constants the binding uses, declared from
// libsndfile's public ABI (libsndfile 1.x). libsndfile is loaded at run time,
// so its development headers are not needed; the layouts below must match the
// library byte for byte.

#include <cstdint>

namespace Quilvane
{
/** libsndfile's frame and byte count type. */
using sf_count_t = int64_t;

/** An open sound file (opaque). */
struct SNDFILE_tag;
using SNDFILE = SNDFILE_tag;

/** An iterator over the chunks of a file (opaque). */
struct SF_CHUNK_ITERATOR;

/** What libsndfile reports about (or is told about) a file. */
struct SF_INFO
{
    sf_count_t frames;
    int samplerate;
    int channels;
    int format;
    int sections;
    int seekable;
};

/** One chunk of a file: identifier and data. */
struct SF_CHUNK_INFO
{
    char id[64];
    unsigned id_size;
    unsigned datalen;
    void* data;
};

/** The callbacks through which libsndfile reads a file that is not on disk. */
using sf_vio_get_filelen = sf_count_t (*)(void* userData);
using sf_vio_seek = sf_count_t (*)(sf_count_t offset, int whence, void* userData);
using sf_vio_read = sf_count_t (*)(void* destination, sf_count_t count, void* userData);
using sf_vio_write = sf_count_t (*)(const void* source, sf_count_t count, void* userData);
using sf_vio_tell = sf_count_t (*)(void* userData);

struct SF_VIRTUAL_IO
{
    sf_vio_get_filelen get_filelen;
    sf_vio_seek seek;
    sf_vio_read read;
    sf_vio_write write;
    sf_vio_tell tell;
};

/** One loop of an instrument record. */
struct SF_INSTRUMENT_LOOP
{
    int mode;
    uint32_t start;
    uint32_t end;
    uint32_t count;
};

/** Instrument data of a file ("smpl"/"inst" chunks): base note, ranges, loops. */
struct SF_INSTRUMENT
{
    int gain;
    char basenote, detune;
    char velocity_lo, velocity_hi;
    char key_lo, key_hi;
    int loop_count;
    SF_INSTRUMENT_LOOP loops[16];
};

/** Open mode: read. */
constexpr int SFM_READ = 0x10;

/** sf_command code that fills an SF_INSTRUMENT. */
constexpr int SFC_GET_INSTRUMENT = 0x10D0;

/** Loop modes of SF_INSTRUMENT_LOOP. */
constexpr int SF_LOOP_NONE = 800;
constexpr int SF_LOOP_FORWARD = 801;
constexpr int SF_LOOP_BACKWARD = 802;
constexpr int SF_LOOP_ALTERNATING = 803;

static_assert(sizeof(SF_INFO) == 32, "SF_INFO must match libsndfile's layout");
static_assert(sizeof(SF_INSTRUMENT) == 272, "SF_INSTRUMENT must match libsndfile's layout");
static_assert(sizeof(SF_CHUNK_INFO) == 64 + 2 * sizeof(unsigned) + sizeof(void*),
              "SF_CHUNK_INFO must match libsndfile's layout");
} // namespace Quilvane
