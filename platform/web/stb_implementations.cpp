// The browser build compiles the stb libraries' implementations itself; the desktop links
// Debian's libstb instead.
#define STB_IMAGE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_truetype.h>
