#pragma once
// Makes a 32-bit Windows module that carries its own copy of the GCC runtime find its own frames
// when it throws. Loading such a module, the runtime's start-up code hands the module's frame
// tables to libgcc_s_dw2-1.dll whenever that DLL is already in the process (any GCC-built host or
// plug-in brings it), while a throw inside the module searches the module's own copy, which then
// knows no frame of it: the first exception ends the host. Called before anything in the module
// may throw; does nothing where the module's own copy already knows its frames, and everywhere
// but there.
namespace glyphreel {

void KeepOwnFrameTables() noexcept;

}  // namespace glyphreel
