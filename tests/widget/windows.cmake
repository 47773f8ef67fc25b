# Tests of the widget area: windows: AppWindow, FloatWindow, AppDialog.
brimlet_add_test(test_windows SOURCES tst_windows.cpp LIBS brimlet_widget)
