#include "platform/shell/shell.h"
#include <gtest/gtest.h>
