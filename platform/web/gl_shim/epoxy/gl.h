#pragma once
// The browser build's GL: WebGL2 through the OpenGL ES 3.0 headers of its toolchain. They
// declare the same functions the desktop reaches through libepoxy, so the renderer's GLES3
// path compiles unchanged.
#include <GLES3/gl3.h>
