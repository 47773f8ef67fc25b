# Tests of the widget area: simple views, scroll and loading views.
brimlet_add_test(test_simpleviews SOURCES tst_simpleviews.cpp LIBS brimlet_widget)

# A page with every view of the toolkit, in either theme, for looking at by
# hand (widget_gallery [--dark] [--out page.png]); built, not run as a test.
add_executable(widget_gallery gallery.cpp)
target_link_libraries(widget_gallery PRIVATE brimlet_widget brimlet_testsupport)
brimlet_warnings(widget_gallery)
