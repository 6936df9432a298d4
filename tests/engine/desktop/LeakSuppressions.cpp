// The GL driver and the X libraries keep a few allocations for the life of the process; they are
// not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri\nleak:libgallium\nleak:libLLVM\nleak:libGLX_mesa\nleak:libglapi\nleak:libXdmcp\nleak:libX11\n";
}
