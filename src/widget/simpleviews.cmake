# Sources of the widget area: simple views, scroll and loading views.
set(widget_simple_sources
  basewidget.cpp basewidget.h
  bytesize.cpp bytesize.h
  slideview.cpp slideview.h
  stackedview.cpp stackedview.h
  tabview.cpp tabview.h
  dateedit.cpp dateedit.h
  divider.cpp divider.h
  progressbar.cpp progressbar.h
  downloadprogressbar.cpp downloadprogressbar.h
  scrollview.cpp scrollview.h
  loadingview.cpp loadingview.h
  loadingtext.cpp loadingtext.h
)
