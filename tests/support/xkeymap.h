#pragma once

#include <cstdlib>

#include <xcb/xcb.h>

namespace testsupport {

// The key code of `keysym` on the keyboard of `connection`, or 0.
inline xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* map = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)),
        nullptr);
    xcb_keycode_t found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count && found == 0; ++i) {
            if (syms[i * map->keysyms_per_keycode] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i);
        }
        std::free(map);
    }
    return found;
}

// Whether the X server has `key` down now.
inline bool keyIsDown(xcb_connection_t* connection, xcb_keycode_t key)
{
    auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    const bool down = keymap && (keymap->keys[key / 8] & (1 << (key % 8))) != 0;
    std::free(keymap);
    return down;
}

} // namespace testsupport
