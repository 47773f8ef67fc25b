# Sources of the widget area: toolbar windows, toolbar, pages and popups.
set(widget_toolbar_sources
  baseaction.cpp baseaction.h
  toolbar.cpp toolbar.h
  toolbarwindow.cpp toolbarwindow.h
  pageview.cpp pageview.h
  popupview.cpp popupview.h
)
