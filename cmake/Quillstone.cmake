# Shared build settings and the helpers every folder uses.

find_program(QS_CCACHE ccache)
if(QS_CCACHE)
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${QS_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

find_package(wxWidgets 3.2 REQUIRED COMPONENTS xml net adv core base)
include(${wxWidgets_USE_FILE})
find_package(PkgConfig REQUIRED)
find_package(EXPAT REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

add_compile_options(-Wall -Wextra)

# Shared libraries keep each library's code once on disk instead of once in every test,
# benchmark and fuzz program (the sanitized builds would otherwise take tens of gigabytes).
# Every object is position independent then, so that the one precompiled header serves
# libraries and programs alike.
if(QS_SHARED_LIBS)
    add_compile_options(-fPIC)
    set(QS_LIBRARY_KIND SHARED)
else()
    set(QS_LIBRARY_KIND STATIC)
endif()

if(QS_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(QS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QS_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# One library per Source folder (static, or shared with QS_SHARED_LIBS). Its sources are every
# .cpp/.h below the folder, so new files join the library without editing the list.
#   qs_library(qs_name DEPS qs_other ... [EXTERNAL libs...] [EXCLUDE subfolders...])
# EXCLUDE keeps subfolders that build programs of their own out of the library.
set(QS_PCH_OWNER "")
function(qs_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;EXTERNAL;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER _sources EXCLUDE REGEX "/\\.#") # editor lock files
    foreach(_folder ${ARG_EXCLUDE})
        list(FILTER _sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_folder}/")
    endforeach()
    set(_cpp ${_sources})
    list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
    if(NOT _cpp)
        # A library whose first sources are still to come.
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Empty.cpp "")
        list(APPEND _sources ${CMAKE_CURRENT_BINARY_DIR}/Empty.cpp)
    endif()
    add_library(${name} ${QS_LIBRARY_KIND} ${_sources})
    # No <name>_EXPORTS definition: it would differ from the shared precompiled header's.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Source)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_EXTERNAL} ${wxWidgets_LIBRARIES} Threads::Threads)
    qs_use_pch(${name})
    set_property(GLOBAL APPEND PROPERTY QS_LIBRARIES ${name})
endfunction()


# Precompiled wx headers, built once and shared by every target with the same flags.
function(qs_use_pch name)
    get_property(_owner GLOBAL PROPERTY QS_PCH_OWNER)
    if(NOT _owner)
        target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/Source/Foundation/Precompiled.h)
        set_property(GLOBAL PROPERTY QS_PCH_OWNER ${name})
    else()
        target_precompile_headers(${name} REUSE_FROM ${_owner})
    endif()
endfunction()

# Links every library of ours whole (highest first; shared ones are simply all loaded), for the
# program, tests, benchmarks and fuzz targets, so that the static initialisers that register
# types are kept.
#   qs_link_all(target [UPTO qs_lib]): with UPTO, only that library and those below it.
function(qs_link_all target)
    cmake_parse_arguments(ARG "" "UPTO" "" ${ARGN})
    get_property(_libs GLOBAL PROPERTY QS_LIBRARIES)
    if(ARG_UPTO)
        list(FIND _libs ${ARG_UPTO} _at)
        if(_at GREATER_EQUAL 0)
            math(EXPR _count "${_at} + 1")
            list(SUBLIST _libs 0 ${_count} _libs)
        endif()
    endif()
    list(REVERSE _libs)
    if(QS_SHARED_LIBS)
        # A shared library's initialisers run when it loads: keep every one in the program's
        # needed list even where the program names none of its symbols.
        target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
        target_link_libraries(${target} PRIVATE ${_libs})
        return()
    endif()
    set(_files)
    foreach(lib ${_libs})
        list(APPEND _files "$<TARGET_FILE:${lib}>")
    endforeach()
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${_files} "LINKER:--no-whole-archive")
    target_link_libraries(${target} PRIVATE ${_libs})
endfunction()
