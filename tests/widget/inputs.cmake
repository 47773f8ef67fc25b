# Tests of the widget area: inputs, buttons and choice views.
brimlet_add_test(test_inputs SOURCES tst_inputs.cpp LIBS brimlet_widget)
brimlet_add_test(test_buttons SOURCES tst_buttons.cpp LIBS brimlet_widget)
