# Tests of the widget area: layouts.
