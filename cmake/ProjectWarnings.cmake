# SPDX-License-Identifier: MIT
# The warnings every target of the project builds with. Making them errors is the business of the
# CI preset (CMAKE_COMPILE_WARNING_AS_ERROR).
function(project_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wold-style-cast)
endfunction()
