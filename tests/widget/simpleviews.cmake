# Tests of the widget area: simple views, scroll and loading views.
