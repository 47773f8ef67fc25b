// Compiles the shared precompiled header (cmake/brimlet_pch.h); holds no code.
