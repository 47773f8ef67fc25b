# Sources of the widget area: table, image and shortcut views.
set(widget_misc_sources
)
