# Sources of the widget area: recycler view.
set(widget_recycler_sources
)
