# Fails the build when a file includes a header of a higher floor (see
# docs/architecture.md, "Floors"), or when code above the platform includes a
# header private to a platform subfolder. Run by the check_layers target with
# SOURCE_DIR set; tests/layering_test.cpp checks the same rules and more.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)

# The description floor: the shell's leaf headers that the floors above read.
set(description_files
    shell/demo_layout.h shell/param_fields.h shell/param_fields.inc shell/demo_description.h
    shell/engine_settings.h shell/compressed_block.h shell/layer_names.h shell/show_checks.h
    shell/param_records.h shell/param_rows_undef.inc shell/setting_fields.inc)

# The platform headers that code above the platform may include.
set(public_platform_headers
    platform/platform.h
    platform/backend/backend.h platform/backend/display.h platform/backend/sample_history.h
    platform/backend/sdl_drivers.h platform/backend/backend_browser.h
    platform/codecs/image_codec.h platform/codecs/zstd_codec.h
    platform/desktop/setup_window.h
    platform/device3d/device3d.h platform/device3d/texture.h
    platform/export/video_export.h platform/export/wav_writer.h
    platform/jcalg1/jcalg1.h
    platform/render/quad_corners.h platform/render/raster2d.h platform/render/surface.h
    platform/system/child_process.h platform/system/file_watch.h platform/system/input_limits.h
    platform/system/library.h platform/system/out_of_memory.h platform/system/parse_decimal.h
    platform/system/pictures_folder.h platform/system/system.h platform/system/worker_thread.h)

# Floor of a path, lowest 0; -1 for files on no floor (tests, demos, ...).
function(floor_of path out)
  set(floor -1)
  if(path MATCHES "^platform/")
    set(floor 0)
  elseif(path MATCHES "^base/")
    set(floor 1)
  elseif(path IN_LIST description_files)
    set(floor 2)
  elseif(path MATCHES "^(fxlib|music/sid)/")
    set(floor 3)
  elseif(path MATCHES "^layer/")
    set(floor 4)
  elseif(path MATCHES "^(effects|music)/")
    set(floor 5)
  elseif(path MATCHES "^shell/")
    set(floor 6)
  elseif(path MATCHES "^tools/")
    set(floor 7)
  endif()
  set(${out} ${floor} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/platform/*" "${SOURCE_DIR}/base/*" "${SOURCE_DIR}/layer/*" "${SOURCE_DIR}/shell/*"
     "${SOURCE_DIR}/effects/*" "${SOURCE_DIR}/fxlib/*" "${SOURCE_DIR}/music/*" "${SOURCE_DIR}/tools/*")
set(offences "")
foreach(f ${sources})
  if(NOT f MATCHES "\\.(h|cpp|inc)$")
    continue()
  endif()
  floor_of("${f}" own)
  set(public_header FALSE)
  if(f IN_LIST public_platform_headers)
    set(public_header TRUE)
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    floor_of("${inc}" other)
    if(other GREATER own)
      list(APPEND offences "${f} includes ${inc} (a higher floor)")
    endif()
    if(inc MATCHES "^platform/" AND NOT inc IN_LIST public_platform_headers
       AND (NOT f MATCHES "^platform/" OR public_header))
      list(APPEND offences "${f} includes ${inc} (private to the platform)")
    endif()
  endforeach()
endforeach()
if(offences)
  list(JOIN offences "\n  " report)
  message(FATAL_ERROR "floors not kept:\n  ${report}")
endif()
