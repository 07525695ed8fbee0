#pragma once
// How a face's entry point is exported: on Windows by name through the build's link options and
// module-definition file (cmake/windows.cmake); elsewhere by visibility, everything else of the
// module staying hidden.
#if defined(_WIN32)
#define GLYPHREEL_EXPORT
#else
#define GLYPHREEL_EXPORT __attribute__((visibility("default")))
#endif
