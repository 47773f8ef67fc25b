# Tests of the widget area: layouts.
brimlet_add_test(test_layouts SOURCES tst_layouts.cpp LIBS brimlet_widget)
