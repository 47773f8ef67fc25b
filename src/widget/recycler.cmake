# Sources of the widget area: recycler view.
set(widget_recycler_sources
  recyclerlayout.cpp recyclerlayout.h
  recyclerdrag.cpp recyclerdrag.h
  recyclerviewholder.cpp recyclerviewholder.h
  recycleradapter.cpp recycleradapter.h
  recyclerview.cpp recyclerview.h
)
