#include "platform/lock/lock.h"
#include <gtest/gtest.h>
