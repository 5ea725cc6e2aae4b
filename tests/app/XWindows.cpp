/*
 * Reads the viewable top-level windows, their titles and the focus from the X server over one xcb
 * connection, held from constructor to destructor. Queries block until the server replies, and
 * each reply is released with std::free. While the connection is null, queries return empty values
 * and a close request does nothing; a build without VARDELOS_TEST_XCB behaves that way throughout.
 */
#include "XWindows.h"

#include <QByteArray>
#include <cstdlib>

#ifdef VARDELOS_TEST_XCB
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connectionOf(void* connection) {
    return static_cast<xcb_connection_t*>(connection);
}

// The zero flag makes the server create a name it does not know yet, so XCB_ATOM_NONE comes back
// only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

// Reads at most 1024 units of four bytes, so a value longer than 4096 bytes arrives cut. A missing
// property or one of another type gives an empty array: on a type mismatch the server reports the
// real type but sends no data.
QByteArray property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr);
    QByteArray value;
    if (reply && reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

} // namespace

XWindows::XWindows() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that object must still be disconnected to
    // free it.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    mConnection = c;
}

XWindows::~XWindows() {
    if (mConnection)
        xcb_disconnect(connectionOf(mConnection));
}

bool XWindows::isOpen() const {
    return mConnection != nullptr;
}

QList<quint32> XWindows::stacking() const {
    QList<quint32> windows;
    if (!mConnection)
        return windows;
    xcb_connection_t* c = connectionOf(mConnection);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        // A window can vanish between the two requests; its reply is then null and it is skipped.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            windows << children[i];
        std::free(attributes);
    }
    std::free(tree);
    return windows;
}

QList<quint32> XWindows::windowsOf(qint64 pid) const {
    QList<quint32> windows;
    if (!mConnection)
        return windows;
    xcb_connection_t* c = connectionOf(mConnection);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    for (quint32 window : stacking()) {
        const QByteArray value = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        // The size check also drops windows without the property, whose value is empty.
        if (value.size() == 4 && *reinterpret_cast<const quint32*>(value.constData()) == quint32(pid))
            windows << window;
    }
    return windows;
}

QString XWindows::title(quint32 window) const {
    if (!mConnection)
        return QString();
    xcb_connection_t* c = connectionOf(mConnection);
    const QByteArray name = property(c, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
    return name.isEmpty() ? QString::fromLatin1(property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                          : QString::fromUtf8(name);
}

// The result can also be 1, X's value for focus that follows the pointer, and it need not be a
// top-level window.
quint32 XWindows::focus() const {
    if (!mConnection)
        return 0;
    xcb_connection_t* c = connectionOf(mConnection);
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const quint32 window = reply ? reply->focus : 0;
    std::free(reply);
    return window;
}

void XWindows::requestClose(quint32 window) const {
    if (!mConnection)
        return;
    xcb_connection_t* c = connectionOf(mConnection);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers to the client that created the window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Sending only queues the event, and as no reply is awaited it could stay in the buffer
    // without this flush.
    xcb_flush(c);
}

#else

XWindows::XWindows() = default;
XWindows::~XWindows() = default;
bool XWindows::isOpen() const { return false; }
QList<quint32> XWindows::windowsOf(qint64) const { return {}; }
QList<quint32> XWindows::stacking() const { return {}; }
QString XWindows::title(quint32) const { return QString(); }
quint32 XWindows::focus() const { return 0; }
void XWindows::requestClose(quint32) const {}

#endif
