# Tests of the widget area: inputs, buttons and choice views.
