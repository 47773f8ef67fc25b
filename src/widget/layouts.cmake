# Sources of the widget area: layouts.
set(widget_layout_sources
  layoutslots.h layoutslotsend.h
  layoutsupport.cpp layoutsupport.h
  hlayout.cpp hlayout.h
  vlayout.cpp vlayout.h
  gridlayout.cpp gridlayout.h
  flowlayout.cpp flowlayout.h
  framelayout.cpp framelayout.h
)
