// Opens one audio file again and again in the real player while GStreamer is
// made to meet the moment at which Qt's open can hang. The pipeline's
// streaming thread finds the file's streams and adds the player's audio
// output to the pipeline while the opening thread is still starting the
// pipeline, so that the start takes the output along; the streaming thread
// then links the output and is slow to change its state, and the open's
// seek reaches the linked output meanwhile. Exits 0 once every open has
// loaded, 2 when one does not load, and hangs where the open hangs: the test
// that runs it kills it then.
//
//   open_gate_probe <audio file> [opens]

#include "core/global/MediaEnvironment.h"
#include "mainwindow/frame/OpenGate.h"
#include "mainwindow/frame/QtMoviePlayer.h"

#include <QApplication>
#include <QTest>

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What the two threads wait for of each other, under gMutex: the streaming
// thread has added the output; the open has returned.
std::mutex gMutex;
std::condition_variable gChanged;
bool gOpening = false;
bool gOutputAdded = false;
std::thread::id gMainThread;

void setFlag(bool& flag, bool value) {
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        flag = value;
    }
    gChanged.notify_all();
}

bool named(gpointer object, const char* name) {
    return object && std::strcmp(GST_OBJECT_NAME(object), name) == 0;
}

// The streaming thread has added the audio output to the pipeline.
void afterBinAdd(GObject*, GstClockTime, GstBin* bin, GstElement* element, gboolean added) {
    if (added && std::this_thread::get_id() != gMainThread && GST_IS_PIPELINE(bin) &&
        named(element, "audioOutput"))
        setFlag(gOutputAdded, true);
}

// The opening thread has started the source (its streaming thread runs)
// and starts the rest of the pipeline next: it waits a moment for the
// output to be added first.
void afterStateChange(GObject*, GstClockTime, GstElement* element, GstStateChange change,
                      GstStateChangeReturn) {
    if (std::this_thread::get_id() != gMainThread || change != GST_STATE_CHANGE_READY_TO_PAUSED ||
        !named(element, "uridecoder"))
        return;
    std::unique_lock<std::mutex> lock(gMutex);
    if (gOpening)
        gChanged.wait_for(lock, 1s, [] { return gOutputAdded; });
}

// The streaming thread has linked the audio output and changes its state
// next: it is slow to, until the open has returned, so that the open's
// seek reaches the linked output meanwhile. (Where the open hangs on it,
// it goes on after half a second, and the open stays stuck.)
void afterLink(GObject*, GstClockTime, GstPad*, GstPad* sink, GstPadLinkReturn) {
    if (std::this_thread::get_id() == gMainThread || !named(GST_OBJECT_PARENT(sink), "audioOutput"))
        return;
    std::unique_lock<std::mutex> lock(gMutex);
    gChanged.wait_for(lock, 500ms, [] { return !gOpening; });
}

struct ProbeTracer {
    GstTracer parent;
};
struct ProbeTracerClass {
    GstTracerClass parent_class;
};

G_DEFINE_TYPE(ProbeTracer, probe_tracer, GST_TYPE_TRACER)

void probe_tracer_class_init(ProbeTracerClass*) {}

void probe_tracer_init(ProbeTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "bin-add-post", G_CALLBACK(afterBinAdd));
    gst_tracing_register_hook(GST_TRACER(self), "element-change-state-post", G_CALLBACK(afterStateChange));
    gst_tracing_register_hook(GST_TRACER(self), "pad-link-post", G_CALLBACK(afterLink));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_gate_probe <audio file> [opens]\n");
        return 64;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareMediaEnvironment();
    QApplication app(argc, argv);
    gMainThread = std::this_thread::get_id();
    gst_init(nullptr, nullptr);
    gst_object_ref_sink(g_object_new(probe_tracer_get_type(), nullptr));

    const QString file = QString::fromLocal8Bit(argv[1]);
    const int opens = argc > 2 ? std::atoi(argv[2]) : 3;
    QtMoviePlayer player(false);
    for (int open = 1; open <= opens; ++open) {
        setFlag(gOutputAdded, false);
        setFlag(gOpening, true);
        const bool opened = player.open(file, 1.0);
        setFlag(gOpening, false);
        if (!opened) {
            std::fprintf(stderr, "open %d: the file does not open\n", open);
            return 2;
        }
        if (!QTest::qWaitFor([&] { return player.isLoaded() && player.isSettled(); }, 30000)) {
            std::fprintf(stderr, "open %d: the file did not load\n", open);
            return 2;
        }
    }
    std::printf("%d opens loaded; streaming threads held back %d times\n", opens, OpenGate::heldBack());
    return 0;
}
