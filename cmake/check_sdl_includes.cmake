# Fails the build when a source file outside platform/ includes an SDL or
# GTK header: only the platform layer may know SDL and GTK. Run by the check_layers
# target with SOURCE_DIR set.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/base/*" "${SOURCE_DIR}/layer/*" "${SOURCE_DIR}/shell/*" "${SOURCE_DIR}/effects/*" "${SOURCE_DIR}/fxlib/*"
     "${SOURCE_DIR}/music/*" "${SOURCE_DIR}/tools/*" "${SOURCE_DIR}/demos/*")
set(offenders "")
foreach(f ${sources})
  if(f MATCHES "\\.(h|cpp|inc)$")
    file(STRINGS "${SOURCE_DIR}/${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]((SDL2/)?SDL|gtk/|gdk/|glib)")
    if(hits)
      list(APPEND offenders "${f}")
    endif()
  endif()
endforeach()
if(offenders)
  message(FATAL_ERROR "only platform/ may include SDL and GTK headers; included by: ${offenders}")
endif()
