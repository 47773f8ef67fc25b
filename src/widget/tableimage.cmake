# Sources of the widget area: table, image and shortcut views.
set(widget_misc_sources
  tableviewitem.cpp tableviewitem.h
  tableview.cpp tableview.h
  image.h
  imageview.cpp imageview.h
  shortcutview.cpp shortcutview.h
)
