#include "support/synthetic_log.h"
