# Tests of the widget area: recycler view.
brimlet_add_test(test_recyclerview SOURCES tst_recyclerview.cpp LIBS brimlet_widget)
brimlet_add_test(test_recyclerdrag SOURCES tst_recyclerdrag.cpp LIBS brimlet_widget)
