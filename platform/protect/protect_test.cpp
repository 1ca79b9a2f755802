#include "platform/protect/protect.h"
#include <gtest/gtest.h>
