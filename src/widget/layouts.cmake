# Sources of the widget area: layouts.
set(widget_layout_sources
)
