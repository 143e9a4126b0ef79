#pragma once
// The UI button lives with the other selectables; this header stays for its existing users.
#include "engine/ui/Selectable.h"
