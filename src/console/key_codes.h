// The system's key codes live with the terminal layer that produces them.
#pragma once

#include "platform/key_codes.h"
