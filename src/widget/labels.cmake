# Sources of the widget area: menus, toasts, labels and text views.
set(widget_label_sources
  appmenu.cpp appmenu.h
  appproxystyle.cpp appproxystyle.h
  toaster.cpp toaster.h
  baselabel.cpp baselabel.h
  droplabel.cpp droplabel.h
  lockedlabel.cpp lockedlabel.h
  textbrowser.cpp textbrowser.h
  richtext.cpp richtext.h
  plaintext.cpp plaintext.h
  textmenu.h
  textview.cpp textview.h
)
