# Tests of the widget area: menus, toasts, labels and text views.
