#include "platform/windowtree_x11_p.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::x11 {

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// A failed request (a window that vanished meanwhile) answers null; its error
// is freed here, so it never reaches anyone's event queue. The error comes by
// address: it is written by the call that makes the reply argument.
template <typename T> Reply<T> take(T* reply, xcb_generic_error_t** error)
{
    std::free(*error);
    *error = nullptr;
    return Reply<T>(reply);
}

class XcbWindowTree final : public WindowTree
{
public:
    XcbWindowTree(xcb_connection_t* connection, xcb_window_t root)
        : m_connection(connection), m_root(root)
    {
        const xcb_intern_atom_cookie_t stacking = intern("_NET_CLIENT_LIST_STACKING");
        const xcb_intern_atom_cookie_t extents = intern("_NET_FRAME_EXTENTS");
        const xcb_intern_atom_cookie_t check = intern("_NET_SUPPORTING_WM_CHECK");
        m_stacking = atom(stacking);
        m_frameExtents = atom(extents);
        m_wmCheck = atom(check);
    }

    ~XcbWindowTree() override { xcb_disconnect(m_connection); }

    QVector<Handle> topLevelWindows() override
    {
        QVector<Handle> windows;
        if (windowManagerRuns()) {
            // Bottom to top, like the root's children.
            const QVector<quint32> stacking = windowList(m_root, m_stacking);
            for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
                windows << *it;
            return windows;
        }
        const QVector<QVector<Handle>> top = children({m_root});
        return top.value(0);
    }

    QVector<State> describe(const QVector<Handle>& windows) override
    {
        struct Cookies
        {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t origin;
            xcb_get_property_cookie_t extents;
        };
        QVector<Cookies> cookies;
        cookies.reserve(windows.size());
        for (const Handle handle : windows) {
            const auto window = xcb_window_t(handle);
            cookies.append({xcb_get_window_attributes(m_connection, window),
                            xcb_get_geometry(m_connection, window),
                            xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                            xcb_get_property(m_connection, 0, window, m_frameExtents,
                                             XCB_ATOM_CARDINAL, 0, 4)});
        }
        QVector<State> states;
        states.reserve(windows.size());
        for (const Cookies& c : cookies) {
            xcb_generic_error_t* error = nullptr;
            const auto attributes =
                take(xcb_get_window_attributes_reply(m_connection, c.attributes, &error), &error);
            const auto geometry =
                take(xcb_get_geometry_reply(m_connection, c.geometry, &error), &error);
            const auto origin =
                take(xcb_translate_coordinates_reply(m_connection, c.origin, &error), &error);
            const auto extents =
                take(xcb_get_property_reply(m_connection, c.extents, &error), &error);

            State state;
            state.visible = attributes && geometry && origin &&
                            attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                            attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
            if (state.visible) {
                state.rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
                state.frame = state.rect;
                if (extents && extents->format == 32 &&
                    xcb_get_property_value_length(extents.get()) >= 16) {
                    const auto* e =
                        static_cast<const quint32*>(xcb_get_property_value(extents.get()));
                    // left, right, top, bottom
                    state.frame.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
                }
            }
            states << state;
        }
        return states;
    }

    QVector<QVector<Handle>> children(const QVector<Handle>& windows) override
    {
        QVector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(windows.size());
        for (const Handle window : windows)
            cookies << xcb_query_tree(m_connection, xcb_window_t(window));
        QVector<QVector<Handle>> lists;
        lists.reserve(windows.size());
        for (const xcb_query_tree_cookie_t cookie : cookies) {
            xcb_generic_error_t* error = nullptr;
            const auto tree = take(xcb_query_tree_reply(m_connection, cookie, &error), &error);
            QVector<Handle> list;
            if (tree) {
                // The server answers bottom to top.
                const xcb_window_t* ids = xcb_query_tree_children(tree.get());
                for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
                    list << ids[i];
            }
            lists << list;
        }
        return lists;
    }

private:
    xcb_intern_atom_cookie_t intern(const char* name)
    {
        return xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name);
    }

    xcb_atom_t atom(xcb_intern_atom_cookie_t cookie)
    {
        xcb_generic_error_t* error = nullptr;
        const auto reply = take(xcb_intern_atom_reply(m_connection, cookie, &error), &error);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QVector<quint32> windowList(xcb_window_t window, xcb_atom_t property)
    {
        QVector<quint32> list;
        if (property == XCB_ATOM_NONE)
            return list;
        xcb_generic_error_t* error = nullptr;
        const auto reply =
            take(xcb_get_property_reply(m_connection,
                                        xcb_get_property(m_connection, 0, window, property,
                                                         XCB_ATOM_WINDOW, 0, 1u << 20),
                                        &error),
                 &error);
        if (!reply || reply->format != 32)
            return list;
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto* ids = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        list.reserve(count);
        for (int i = 0; i < count; ++i)
            list << ids[i];
        return list;
    }

    // A window manager that runs names a check window that names itself;
    // a stale property left by one that quit does not.
    bool windowManagerRuns()
    {
        const QVector<quint32> check = windowList(m_root, m_wmCheck);
        if (check.isEmpty() || m_stacking == XCB_ATOM_NONE)
            return false;
        const QVector<quint32> self = windowList(check.first(), m_wmCheck);
        return !self.isEmpty() && self.first() == check.first();
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_stacking = XCB_ATOM_NONE;
    xcb_atom_t m_frameExtents = XCB_ATOM_NONE;
    xcb_atom_t m_wmCheck = XCB_ATOM_NONE;
};

} // namespace

std::unique_ptr<WindowTree> openWindowTree()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<XcbWindowTree>(connection, it.data->root);
}

} // namespace platform::x11
