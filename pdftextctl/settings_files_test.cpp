#include "pdftextctl/siftx.h"
#include <gtest/gtest.h>
