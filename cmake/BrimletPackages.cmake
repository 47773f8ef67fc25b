# Every outside package the build uses, found in one place before any target
# is made. The main project and the fuzz project (fuzz/) include this file.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Svg Qml X11Extras DBus Test)
find_package(X11 REQUIRED)
if(NOT X11_xcb_FOUND OR NOT X11_xcb_xfixes_FOUND OR NOT X11_xcb_xtest_FOUND)
  message(FATAL_ERROR
    "xcb, xcb-xfixes and xcb-xtest are needed (libxcb1-dev, libxcb-xfixes0-dev, libxcb-xtest0-dev)")
endif()
if(NOT X11_Xtst_FOUND)
  message(WARNING "XTest not found: simulated key presses are disabled")
endif()
# The storage container's deflate (core) and zip archives (core).
find_package(ZLIB REQUIRED)
find_package(QuaZip-Qt5 REQUIRED)
# std::thread for the script watchdog (script).
find_package(Threads REQUIRED)
# The clipboard history's table (tools).
find_package(SQLite3 REQUIRED)
# QR codes and EAN-13 barcodes (script): Debian's libqzxing-dev, a header and
# a library, no CMake package.
find_path(QZXING_INCLUDE_DIR QZXing.h PATH_SUFFIXES qzxing REQUIRED)
find_library(QZXING_LIBRARY qzxing REQUIRED)
