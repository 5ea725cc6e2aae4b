#pragma once

// Chooses how GStreamer plays, before the first player exists: no JACK
// output by automatic choice, and the memory of its threads kept in few
// heaps. Each setting the user made in the environment stays as it is.
//
// Why no JACK: GStreamer's automatic audio output tries JACK's client library
// whenever no PulseAudio (or PipeWire) server answers, and that library opens
// a database shared by every process of the user. A process that ended or
// was stopped while it held that database's lock leaves every later player
// open waiting on it for good, and the program would stop answering at start.
// OpenAL's output is kept out for the same reason: its library tries JACK as
// one of its own back ends when it opens.
//
// AIFF files are read by ffmpeg's reader, the one the rest of the program
// (the probe, the waveform) reads them with, not by GStreamer's own.
// A user who plays through a JACK server sets GST_PLUGIN_FEATURE_RANK
// (for example to "jackaudiosink:PRIMARY+20"), which then holds.
//
// Why few heaps: glibc's malloc gives each thread that allocates a heap (an
// arena) of its own, up to eight a core, and keeps what is freed in it for
// that heap's next use. Every file a player opens starts a pipeline's
// streaming threads and its decoder's threads, which take whatever arenas
// are free, fill them with the film's frames and end; freed when the
// pipeline goes, those frames stay in their arenas as free memory, pinned
// by whatever small allocation came after them. With fifty arenas a day of
// track changes grew the program by hundreds of megabytes of memory it no
// longer used (the memory in use stayed the same); in two arenas the next
// pipeline's frames take what the last one freed. The threads keep caches
// of their own for small blocks, so they seldom wait for one another.
// A user's MALLOC_ARENA_MAX (or glibc.malloc.arena_max) stays.
void prepareMediaEnvironment();

// How many arenas prepareMediaEnvironment() lets malloc use; 0 when the
// user chose in the environment.
int chosenMallocArenas();
