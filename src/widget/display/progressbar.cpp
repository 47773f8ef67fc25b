#include "widget/progressbar.h"

ProgressBar::ProgressBar(QWidget* parent) : _QProgressBar(parent) {}
