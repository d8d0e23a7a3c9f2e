# libwebp scales while decoding, which the toolkit's WebP reader cannot, and its demuxer
# gives the frames of animated pictures; without it WebP comes from the toolkit's reader.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WEBP QUIET IMPORTED_TARGET libwebp libwebpdemux)
endif()
add_library(kalmora_webp INTERFACE)
if(WEBP_FOUND)
  target_link_libraries(kalmora_webp INTERFACE PkgConfig::WEBP)
  target_compile_definitions(kalmora_webp INTERFACE KALMORA_HAVE_WEBP=1)
else()
  message(STATUS "libwebp not found: WebP thumbnails use the toolkit's reader")
endif()
