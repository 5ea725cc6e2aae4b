#include "mainwindow/frame/OpenGate.h"

#include "core/global/SystemLog.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>

namespace OpenGate {
namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable reopened;
    // The opens under way, innermost last, each with the pipelines it has
    // closed so far (an open closes its own; a nested open, made from a
    // report of the outer one, closes another).
    struct Open {
        std::thread::id thread;
        std::vector<GstBin*> closed;
    };
    std::vector<Open> opens;
    // Each closed pipeline, with the thread that opens it.
    std::map<GstBin*, std::thread::id> closed;
    std::atomic<int> heldBack{0};
};

// Never destroyed: GStreamer may add elements until the program's very end.
Gate& gate() {
    static auto* g = new Gate;
    return *g;
}

// A thread held back longer than this goes on all the same: an open never
// takes seconds, and a streaming thread that waited for ever would hang its
// pipeline as surely as the deadlock this gate keeps away.
constexpr auto kLongestHold = std::chrono::seconds(5);

void beforeBinAdd(GObject*, GstClockTime, GstBin* bin, GstElement*) {
    if (!GST_IS_PIPELINE(bin))
        return;
    Gate& g = gate();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(g.mutex);
    // The opening thread adds the new decoder: the pipeline is closed to
    // every other thread until the open returns.
    for (auto open = g.opens.rbegin(); open != g.opens.rend(); ++open) {
        if (open->thread != self)
            continue;
        if (!g.closed.count(bin)) {
            g.closed[bin] = self;
            open->closed.push_back(bin);
        }
        return;
    }
    const auto closedToThisThread = [&] {
        const auto it = g.closed.find(bin);
        return it != g.closed.end() && it->second != self;
    };
    if (!closedToThisThread())
        return;
    g.heldBack.fetch_add(1);
    if (!g.reopened.wait_for(lock, kLongestHold, [&] { return !closedToThisThread(); })) {
        lock.unlock();
        SystemLog::warning(QStringLiteral("A media pipeline waited more than 5 s for a source to open; "
                                          "it goes on without waiting"));
    }
}

// The tracer that carries the gate's hook. GStreamer calls its hooks from
// whichever thread adds, links or queries.
struct GateTracer {
    GstTracer parent;
};
struct GateTracerClass {
    GstTracerClass parent_class;
};

G_DEFINE_TYPE(GateTracer, vardelos_gate_tracer, GST_TYPE_TRACER)

void vardelos_gate_tracer_class_init(GateTracerClass*) {}

void vardelos_gate_tracer_init(GateTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "bin-add-pre", G_CALLBACK(beforeBinAdd));
}

} // namespace

bool install() {
    static const bool installed = [] {
        // Qt initialises GStreamer too, when its first player is made; a
        // second initialisation does nothing.
        if (!gst_init_check(nullptr, nullptr, nullptr)) {
            SystemLog::warning(QStringLiteral("GStreamer could not be started to guard the players' opens; "
                                              "an open may hang"));
            return false;
        }
        // Kept for the program's life: the hook holds the tracer.
        GstTracer* tracer = GST_TRACER(g_object_new(vardelos_gate_tracer_get_type(), nullptr));
        gst_object_ref_sink(tracer);
        return true;
    }();
    return installed;
}

Opening::Opening() {
    Gate& g = gate();
    const std::lock_guard lock(g.mutex);
    g.opens.push_back({std::this_thread::get_id(), {}});
}

Opening::~Opening() {
    Gate& g = gate();
    {
        const std::lock_guard lock(g.mutex);
        const std::thread::id self = std::this_thread::get_id();
        const auto open = std::find_if(g.opens.rbegin(), g.opens.rend(),
                                       [&](const Gate::Open& o) { return o.thread == self; });
        if (open == g.opens.rend())
            return;
        for (GstBin* bin : open->closed)
            g.closed.erase(bin);
        g.opens.erase(std::next(open).base());
    }
    g.reopened.notify_all();
}

GstElement* Opening::pipeline() const {
    Gate& g = gate();
    const std::lock_guard lock(g.mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto open =
        std::find_if(g.opens.rbegin(), g.opens.rend(), [&](const Gate::Open& o) { return o.thread == self; });
    if (open == g.opens.rend() || open->closed.empty())
        return nullptr;
    return GST_ELEMENT(open->closed.front());
}

int heldBack() {
    return gate().heldBack.load();
}

} // namespace OpenGate
