# Sources of the widget area: simple views, scroll and loading views.
set(widget_simple_sources
  basewidget.cpp basewidget.h
)
