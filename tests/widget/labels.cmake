# Tests of the widget area: menus, toasts, labels and text views.
brimlet_add_test(test_menus SOURCES tst_menus.cpp LIBS brimlet_widget X11)
brimlet_add_test(test_labels SOURCES tst_labels.cpp LIBS brimlet_widget X11)
