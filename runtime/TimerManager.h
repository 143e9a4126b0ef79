#pragma once
// `TimerManager`, the id-keyed twin of `TimerManager2`, shares its header and timer records.
#include "runtime/TimerManager2.h"
