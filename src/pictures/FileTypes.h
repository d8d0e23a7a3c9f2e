#pragma once
// Which files the program lists as pictures, and the "Type" text of the list view.

#include <string>
#include <string_view>

namespace kalmora {

// Blank-separated extensions, as the list always had them.
inline constexpr const char* SupportedExtensions = " .jpg .jpeg .jpe .gif .bmp .png .wmf ";
// The program's picture filter: the above and the formats of phones, cameras, scanners and
// browsers. Every caller (folder lists, drops, the command line, searches) passes this one,
// also to FindFiles, with the same substring rule.
inline constexpr const char* PictureFilter = " .jpg .jpeg .jpe .gif .bmp .png .wmf"
                                             " .webp .tif .tiff .heic .heif .avif .jxl"
                                             " .dng .cr2 .cr3 .nef .nrw .arw .orf .rw2 .raf .pef .srw ";

// Extension of a path's file name with its dot ("" when none); case kept.
std::string ExtractFileExt(std::string_view path);
// ASCII lower case (extensions only ever hold ASCII in the tests we apply).
std::string LowerAscii(std::string_view text);
// Plain substring test of the lower-cased extension (with dot) in PictureFilter;
// an empty extension is never accepted.
bool IsSupportedExtension(std::string_view extension);
// The "Type" column text for an extension; the lower-cased extension when no rule matches.
std::string FileTypeDescription(std::string_view extension);

} // namespace kalmora
