// A clipboard owner for the tests, well or badly behaved:
//
//   clipowner [--offer TYPE=FILE]... [--list TYPE]... [--silent] [--no-data]
//             [--retake MS] [--storm COUNT:MS] [--many COUNT] [--list-many COUNT]
//             [--chunk BYTES]
//
// --offer    serves FILE's bytes for TYPE (in pieces when larger than --chunk)
// --list     names TYPE among the targets without serving it
// --silent   answers nothing, not even the list of targets
// --no-data  answers the list of targets, nothing else
// --retake   takes the clipboard again every MS
// --many     serves COUNT formats "text/html-<i>", each "<p>i</p>"
// --list-many  names COUNT targets "x-listed-<i>" without serving them
// --storm    takes the clipboard COUNT times, MS apart, each time with the
//            text "storm <i>"; then keeps the last
// --report   prints "served" each time it has sent an offered format
// Prints "ready" once it owns the clipboard, then runs until killed.

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;
xcb_window_t window = 0;

xcb_atom_t atom(const std::string& name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

struct Transfer
{
    const std::string* data = nullptr;
    size_t sent = 0;
    xcb_atom_t type = 0;
    bool done = false;
};

std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> offers; // type, bytes
    std::vector<std::string> listed;
    int listedMany = 0;
    bool silent = false;
    bool noData = false;
    bool report = false;
    long long retakeMs = 0;
    int stormCount = 0;
    long long stormMs = 0;
    size_t chunk = 256 * 1024;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--offer") {
            const size_t eq = next.rfind('=');
            std::ifstream in(next.substr(eq + 1), std::ios::binary | std::ios::ate);
            std::string bytes(size_t(in.tellg()), '\0');
            in.seekg(0);
            in.read(&bytes[0], std::streamsize(bytes.size()));
            offers.emplace_back(next.substr(0, eq), std::move(bytes));
            ++i;
        } else if (a == "--list") {
            listed.push_back(next);
            ++i;
        } else if (a == "--silent") {
            silent = true;
        } else if (a == "--no-data") {
            noData = true;
        } else if (a == "--report") {
            report = true;
        } else if (a == "--retake") {
            retakeMs = std::atoll(next.c_str());
            ++i;
        } else if (a == "--storm") {
            stormCount = std::atoi(next.c_str());
            stormMs = std::atoll(next.substr(next.find(':') + 1).c_str());
            ++i;
        } else if (a == "--many") {
            for (int n = 0; n < std::atoi(next.c_str()); ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "text/html-%04d", n);
                offers.emplace_back(name, "<p>" + std::to_string(n) + "</p>");
            }
            ++i;
        } else if (a == "--list-many") {
            listedMany = std::atoi(next.c_str());
            ++i;
        } else if (a == "--chunk") {
            chunk = size_t(std::atoll(next.c_str()));
            ++i;
        }
    }

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t incr = atom("INCR");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    std::vector<std::pair<xcb_atom_t, std::string>> served;
    // Moved, not copied: touching another 100 MB takes seconds on a loaded
    // machine under the sanitizers.
    for (auto& o : offers)
        served.emplace_back(atom(o.first), std::move(o.second));
    std::vector<xcb_atom_t> targetList{targets};
    for (const auto& s : served)
        targetList.push_back(s.first);
    for (const auto& l : listed)
        targetList.push_back(atom(l));
    // Asked all at once: one round trip each would take minutes.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (int n = 0; n < listedMany; ++n) {
        const std::string name = "x-listed-" + std::to_string(n);
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()));
    }
    for (const auto& cookie : cookies) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        if (r)
            targetList.push_back(r->atom);
        std::free(r);
    }

    int stormDone = 0;
    auto take = [&] {
        if (stormCount > 0) {
            served.assign(1, {utf8, "storm " + std::to_string(stormDone)});
            targetList.assign({targets, utf8});
        }
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(c);
    };
    take();
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    if (!owner || owner->owner != window)
        return 3;
    std::free(owner);
    std::printf("ready\n");
    std::fflush(stdout);

    long long nextTake = retakeMs > 0 ? nowMs() + retakeMs : -1;
    if (stormCount > 0)
        nextTake = nowMs() + stormMs;
    const size_t maxRequest = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    if (chunk > maxRequest)
        chunk = maxRequest;

    for (;;) {
        xcb_flush(c);
        int wait = -1;
        if (nextTake >= 0)
            wait = int(std::max(0LL, nextTake - nowMs()));
        // A request that came while a reply was awaited is queued already:
        // the socket has nothing more to say about it.
        xcb_generic_event_t* queued = xcb_poll_for_queued_event(c);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (!queued)
            poll(&fd, 1, wait);
        if (nextTake >= 0 && nowMs() >= nextTake) {
            if (stormCount > 0) {
                ++stormDone;
                take();
                nextTake = stormDone + 1 < stormCount ? nowMs() + stormMs : -1;
            } else {
                take();
                nextTake = nowMs() + retakeMs;
            }
        }
        for (xcb_generic_event_t* e = queued ? queued : xcb_poll_for_event(c); e;
             e = xcb_poll_for_event(c)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST && !silent) {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_atom_t property = r->property ? r->property : r->target;
                bool answered = true;
                if (r->target == targets) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property,
                                        XCB_ATOM_ATOM, 32, uint32_t(targetList.size()),
                                        targetList.data());
                } else {
                    answered = false;
                    for (const auto& s : served) {
                        if (s.first != r->target || noData)
                            continue;
                        answered = true;
                        if (s.second.size() <= chunk) {
                            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property,
                                                r->target, 8, uint32_t(s.second.size()),
                                                s.second.data());
                        } else {
                            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                            xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
                            const auto size = uint32_t(s.second.size());
                            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property,
                                                incr, 32, 1, &size);
                            transfers[{r->requestor, property}] = {&s.second, 0, r->target, false};
                        }
                        if (report) {
                            std::printf("served\n");
                            std::fflush(stdout);
                        }
                        break;
                    }
                    if (!answered && noData) {
                        std::free(e);
                        continue; // listed, never sent
                    }
                    if (!answered)
                        property = XCB_ATOM_NONE;
                }
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r->time;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = property;
                xcb_send_event(c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                const auto it = transfers.find({p->window, p->atom});
                if (p->state == XCB_PROPERTY_DELETE && it != transfers.end()) {
                    Transfer& t = it->second;
                    const size_t n = std::min(chunk, t.data->size() - t.sent);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, p->window, p->atom, t.type, 8,
                                        uint32_t(n), t.data->data() + t.sent);
                    t.sent += n;
                    if (n == 0)
                        transfers.erase(it);
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return 4;
    }
}
