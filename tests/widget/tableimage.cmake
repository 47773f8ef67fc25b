# Tests of the widget area: table, image and shortcut views.
