# Sources of the widget area: toolbar windows, toolbar, pages and popups.
set(widget_toolbar_sources
)
