// The text routines the windows share; they live in the platform layer, so that the CFDI model
// cleans its values without the shell.
#pragma once

#include "platform/ModEstandarTexto.h"
