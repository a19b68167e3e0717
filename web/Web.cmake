# The browser build: emcc, the game's sources and the SDL libraries of web/deps.sh, linked by full
# path (emscripten's own SDL ports would be downloaded). No libcurl, GoogleTest or cpp-httplib.
set(SHOPFRONT_WEB_DEPS "" CACHE PATH "Prefix of the SDL libraries built for the web")
if(NOT SHOPFRONT_WEB_DEPS)
  message(FATAL_ERROR "Set SHOPFRONT_WEB_DEPS to the prefix that web/deps.sh filled (./dev web does)")
endif()

# nlohmann/json is header-only: its folder alone goes on the include path, never /usr/include.
find_path(NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/thirdparty)
file(CREATE_LINK ${NLOHMANN_DIR}/nlohmann ${CMAKE_BINARY_DIR}/thirdparty/nlohmann SYMBOLIC)

configure_file(src/platform/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h @ONLY)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
# No libcurl and no dynamic loading in the browser: the fetch client replaces them.
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/platform/Curl[^/]*\\.cpp$|/src/services/AnalyticsCurlPost\\.cpp$|/src/sim/(Balance|Bots|SessionCheck|SimRun|Soak)\\.cpp$")

set(WEB_FLAGS -fexceptions)
add_executable(shopfront-web ${WEB_SOURCES} ${CMAKE_SOURCE_DIR}/apps/shopfront-web/main.cpp)
target_include_directories(shopfront-web PRIVATE ${CMAKE_SOURCE_DIR}/web/compat ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated
  ${CMAKE_BINARY_DIR}/thirdparty ${SHOPFRONT_WEB_DEPS}/include ${SHOPFRONT_WEB_DEPS}/include/SDL2)
target_compile_definitions(shopfront-web PRIVATE SHOPFRONT_SOURCE_ASSETS="/assets")
target_compile_options(shopfront-web PRIVATE ${WEB_FLAGS})
set_target_properties(shopfront-web PROPERTIES OUTPUT_NAME shopfront SUFFIX ".js")
target_link_libraries(shopfront-web PRIVATE
  ${SHOPFRONT_WEB_DEPS}/lib/libSDL2_mixer.a ${SHOPFRONT_WEB_DEPS}/lib/libSDL2_image.a
  ${SHOPFRONT_WEB_DEPS}/lib/libSDL2_ttf.a ${SHOPFRONT_WEB_DEPS}/lib/libfreetype.a
  ${SHOPFRONT_WEB_DEPS}/lib/libSDL2.a)
target_link_options(shopfront-web PRIVATE ${WEB_FLAGS}
  # One main loop driven by the browser's frames: no ASYNCIFY and no threads.
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMODULARIZE=1 -sEXPORT_NAME=createShopfront -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"IDBFS\",\"ENV\",\"ccall\",\"addRunDependency\",\"removeRunDependency\"]"
  "-sEXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\"]"
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  "--js-library=${CMAKE_SOURCE_DIR}/web/library_shopfront.js"
  "--preload-file=${CMAKE_BINARY_DIR}/assets@/assets")
# The assets are packed at link time, from a copy with smaller fonts (web/stage-assets.sh): a
# changed asset or page call relinks.
file(GLOB_RECURSE WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/assets.stamp
  COMMAND ${CMAKE_SOURCE_DIR}/web/stage-assets.sh ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/assets.stamp
  DEPENDS ${WEB_ASSET_FILES} ${CMAKE_SOURCE_DIR}/web/stage-assets.sh
  COMMENT "Packing the assets for the web")
add_custom_target(shopfront-web-assets DEPENDS ${CMAKE_BINARY_DIR}/assets.stamp)
add_dependencies(shopfront-web shopfront-web-assets)
set_property(TARGET shopfront-web PROPERTY LINK_DEPENDS
  "${CMAKE_BINARY_DIR}/assets.stamp;${CMAKE_SOURCE_DIR}/web/library_shopfront.js")
