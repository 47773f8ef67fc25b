# Tests of the widget area: table, image and shortcut views. A real X server:
# the clipboard, and hotkeys another client already holds.
brimlet_add_test(test_tableimage
  SOURCES tst_tableimage.cpp tst_tableview.cpp tst_imageview.cpp tst_shortcutview.cpp
  LIBS brimlet_widget
  X11)
# Without a session bus, showing a window under Xvfb makes libdbus try to
# start one and leak; these tests need no bus.
set_property(TEST test_tableimage APPEND PROPERTY ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=disabled:")
