// The file formats the program knows, one row each: what the extension means when a file is
// opened, exported, dropped on the window or offered in a file dialog. Opening, export, the
// drop handling and the dialogs all read this table; a new format is a new row (and, for a new
// road, the case that carries it out in open.cpp or export.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace ivelorn {

// What a file of the format becomes when it is dropped on an open drawing.
enum class FormatKind : uint8_t {
    Document,  // replaces the drawing, like opening it
    Picture,   // a new layer of the drawing
};

// How open_document reads a file of the format.
enum class OpenRoad : uint8_t {
    Native,   // the native archive
    Psd,      // the PSD reader
    Picture,  // a picture decoded into a one-layer document
};

// How export_file writes a file of the format.
enum class ExportRoad : uint8_t {
    Native,       // save_document
    Png,          // the flattened picture as PNG
    Jpeg,         // the flattened picture on its paper (white without) as JPEG
    Gif,          // the flip-book's frames as an animated GIF
    WebP,         // the flattened picture as lossless WebP
    Psd,          // the layers as a layered PSD
    Unsupported,  // no writer yet: "unsupported file type ." and the extension
};

// Where the export dialog offers the format as a filter.
enum class ExportOffer : uint8_t {
    Never,
    Always,        // in table order
    FlipBookOnly,  // for a flip-book only, and then before every other filter
};

struct FileFormat {
    std::string_view label;                        // the filter's name in the save dialogs
    std::span<const std::string_view> extensions;  // lower case, without the dot
    // The desktop's names for the format (those of the shared MIME database), which the launcher
    // entry offers to open with this program.
    std::span<const std::string_view> mime_types;
    FormatKind kind;
    OpenRoad open;
    ExportRoad export_road;
    bool in_open_dialog;     // its extensions are in the open dialog's one filter
    bool in_save_as_dialog;  // a filter of the "Save as" dialog
    ExportOffer in_export_dialog;
    bool heif_road;  // opened through libheif when the content is HEIF
};

// Every row, in the order the dialogs list them.
std::span<const FileFormat> file_formats();

// The extension that "Save as" adds to a name without one, and that marks a path the drawing may
// be saved back to.
inline constexpr std::string_view NATIVE_EXTENSION = "ivelorn";
// The extension that an export to a name without one gets.
inline constexpr std::string_view EXPORT_DEFAULT_EXTENSION = "png";

// The row holding the lower-case extension (file_extension_lower of a path), or null.
const FileFormat* file_format(std::string_view extension);

// The road by the path's extension; a file without a row (or without an extension) is opened as a
// picture and refused by export.
OpenRoad open_road(const std::filesystem::path& path);
ExportRoad export_road(const std::filesystem::path& path);

// A dropped file of this path replaces the drawing (opened as a document) instead of becoming a
// layer.
bool is_document_path(const std::filesystem::path& path);
// The native document: the only format Save writes back to the path it was opened from.
bool is_native_path(const std::filesystem::path& path);
// A picture whose extension sends it to libheif first (anything else in it is sniffed as usual).
bool is_heif_path(const std::filesystem::path& path);

// A filter of a file dialog: a name and the extensions it lets through.
struct FormatFilter {
    std::string_view label;
    std::vector<std::string_view> extensions;
    friend bool operator==(const FormatFilter&, const FormatFilter&) = default;
};

// The extensions of the open dialog's single filter, in table order.
std::vector<std::string_view> open_dialog_extensions();
// The extensions of the reference window's picture dialog: the open dialog's other than the
// native one, pictures first and then documents (PSD, flattened), each in table order.
std::vector<std::string_view> reference_dialog_extensions();
// The filters of the "Save as" dialog.
std::vector<FormatFilter> save_as_dialog_filters();
// The filters of the export dialog; a flip-book's own format comes first.
std::vector<FormatFilter> export_dialog_filters(bool flip_book);

}  // namespace ivelorn
