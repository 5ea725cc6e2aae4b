#pragma once

// Chooses how GStreamer plays, before the first player exists: no JACK
// output by automatic choice. Each setting the user made in the environment
// stays as it is.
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
void prepareMediaEnvironment();
