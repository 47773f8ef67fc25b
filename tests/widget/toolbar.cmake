# Tests of the widget area: toolbar windows, toolbar, pages and popups.
brimlet_add_test(test_toolbar SOURCES tst_toolbarwindow.cpp tst_pages.cpp LIBS brimlet_widget)
