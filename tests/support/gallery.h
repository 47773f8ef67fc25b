#pragma once

#include <functional>

class QWidget;

namespace testsupport {

// The main of a gallery program, for looking at views by hand (not a test):
// HOME in a temporary folder, the English texts, the options --dark and
// --out <file>. `build` makes the window to show for the chosen theme; with
// --out a picture of it is saved after its first paints and the program
// quits, else it stays open. The window is deleted at the end.
int runGallery(int argc, char* argv[], const std::function<QWidget*(bool dark)>& build);

} // namespace testsupport
