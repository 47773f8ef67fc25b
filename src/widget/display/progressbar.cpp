#include "widget/display/progressbar.h"

ProgressBar::ProgressBar(QWidget* parent) : _QProgressBar(parent) {}
