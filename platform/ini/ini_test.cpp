#include "platform/ini/ini.h"
#include <gtest/gtest.h>
