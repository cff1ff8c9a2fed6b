# Fails when engine code calls a C library function whose results differ by
# a unit in the last place between C libraries (sin, cos, atan2, pow, exp,
# log ... in float or double): frames and sound must have the same bits on
# every platform, so the engine uses base/exact_maths.h instead.
# Exactly rounded functions (sqrt, floor, fmod, nearbyint, fabs ...) are
# fine. Comments are not checked. Run with SOURCE_DIR set.
set(folders base layer shell effects fxlib music platform)
set(names "sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|exp10|log|log2|log10|log1p|logb|pow|hypot|cbrt|erf|erfc|tgamma|lgamma|sincos")
set(call "(^|[^A-Za-z0-9_.>:]|std::|[^A-Za-z0-9_]::)(${names})[fl]?[ \t]*\\(")
set(offenders "")
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.inc")
  foreach(f ${sources})
    file(STRINGS "${SOURCE_DIR}/${f}" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "${call}")
        list(APPEND offenders "${f}: ${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(REMOVE_DUPLICATES offenders)
  string(REPLACE ";" "\n  " listed "${offenders}")
  message(FATAL_ERROR "engine code calls C library maths that rounds differently on other platforms "
                      "(use base/exact_maths.h):\n  ${listed}")
endif()
