#include "common_fixture.h"
