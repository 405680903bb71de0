#pragma once

// The whole graphics layer: device, resources, effects, loaders and maths.

#include "gfx/device.h"
#include "gfx/device_options.h"
#include "gfx/direct3d.h"
#include "gfx/effect.h"
#include "gfx/loaders.h"
#include "gfx/maths.h"
#include "gfx/texture.h"
#include "gfx/types.h"
#include "gfx/unknown.h"
#include "gfx/vertex_buffer.h"
