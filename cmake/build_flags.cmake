# Flags every program gets, after the build type's own.

# Hardened as Debian builds its packages: checked buffer functions, a stack
# guard, a read-only relocation table bound at start. The Debug build (and
# with it the sanitizers) and the fuzz build go without: the checked
# functions would hide faults from the sanitizers.
if(NOT TESSALY_FUZZ)
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
endif()
# Position-independent programs. Qt's headers want every file compiled with
# -fPIC (its targets ask for it), never -fPIE; -pie links such objects.
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")

# The same sources give the same bytes wherever they are built: no folder in
# the debug data or in __FILE__, no file time in the compiled resources.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
set(CMAKE_AUTORCC_OPTIONS --format-version 1)
