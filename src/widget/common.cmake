# Sources of the widget area: shared by every area.
set(widget_common_sources
  commonstyle.cpp
)
