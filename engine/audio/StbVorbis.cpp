// The one compiled copy of stb_vorbis (Debian's libstb is not linked, so the web build has it too).
// Everything else includes its declarations only (STB_VORBIS_HEADER_ONLY).
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_STDIO
#include <stb_vorbis.h>
