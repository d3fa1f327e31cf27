#pragma once
// A model that includes the stage flow above it: the layer check must refuse it.
#include "stage/stage_flow.h"
