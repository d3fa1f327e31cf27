#pragma once
// Below the presentation: including it is fine.
#include "model/stage_run.h"
