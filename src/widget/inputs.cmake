# Sources of the widget area: inputs, buttons and choice views.
set(widget_input_sources
  textformat.cpp textformat.h
  baselineinput.cpp baselineinput.h
  baseinput.cpp baseinput.h
  basebutton.cpp basebutton.h
  checkbox.cpp checkbox.h
  basecomboview.cpp basecomboview.h
)
