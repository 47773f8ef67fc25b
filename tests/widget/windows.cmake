# Tests of the widget area: windows: AppWindow, FloatWindow, AppDialog.
