#pragma once

// The whole graphics layer: device, resources, effects, loaders and maths.

#include "blobs/gfx/device.h"
#include "blobs/gfx/direct3d.h"
#include "blobs/gfx/effect.h"
#include "blobs/gfx/loaders.h"
#include "blobs/gfx/maths.h"
#include "blobs/gfx/platform.h"
#include "blobs/gfx/texture.h"
#include "blobs/gfx/types.h"
#include "blobs/gfx/unknown.h"
#include "blobs/gfx/vertex_buffer.h"
