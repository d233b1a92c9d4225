# qen_unit(<name> DEPS <targets...>): one static library per unit folder, its sources found in the folder.
# Globbing keeps each topic's source file self-contained: adding a topic never touches a shared list.
function(qen_unit name)
  cmake_parse_arguments(U "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)   # a unit with headers only so far
    add_library(qen_${name} INTERFACE)
    target_include_directories(qen_${name} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qen>)
    target_link_libraries(qen_${name} INTERFACE ${U_DEPS})
    set_target_properties(qen_${name} PROPERTIES EXPORT_NAME ${name})
    add_library(qen::${name} ALIAS qen_${name})
    return()
  endif()
  add_library(qen_${name} STATIC ${sources})
  target_include_directories(qen_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qen>)
  target_link_libraries(qen_${name} PUBLIC ${U_DEPS} PRIVATE ${U_PRIVATE_DEPS} $<BUILD_INTERFACE:qen_build_flags>)
  set_target_properties(qen_${name} PROPERTIES EXPORT_NAME ${name} POSITION_INDEPENDENT_CODE ON)
  add_library(qen::${name} ALIAS qen_${name})
endfunction()
