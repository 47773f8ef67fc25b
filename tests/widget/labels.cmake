# Tests of the widget area: menus, toasts, labels and text views.
brimlet_add_test(test_menus SOURCES tst_menus.cpp ownmethods.h LIBS brimlet_widget X11)
brimlet_add_test(test_labels SOURCES tst_labels.cpp ownmethods.h LIBS brimlet_widget X11)
# Without a session bus, showing a window under Xvfb makes libdbus try to
# start one and leak; these tests need no bus.
set_property(TEST test_menus test_labels APPEND PROPERTY ENVIRONMENT
  "DBUS_SESSION_BUS_ADDRESS=disabled:")
