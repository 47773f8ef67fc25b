#include "widget/commonstyle.h"
