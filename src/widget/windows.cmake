# Sources of the widget area: windows: AppWindow, FloatWindow, AppDialog.
set(widget_window_sources
  appwindow.cpp appwindow.h
  floatwindow.cpp floatwindow.h
  appdialog.cpp appdialog.h
)
