# Tests of the widget area: toolbar windows, toolbar, pages and popups.
