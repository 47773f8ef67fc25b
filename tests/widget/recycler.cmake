# Tests of the widget area: recycler view.
