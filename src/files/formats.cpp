/*
 * Holds the table of file formats and answers questions about it. The functions that take a path
 * lower its extension, find the row through file_format and read one column, with a fallback when
 * there is no row. The dialog functions walk the table and collect the rows whose flags fit, so
 * moving a row also moves its place in the dialogs. The table is constant, and what callers get
 * are values from it, pointers or views into it, or lists of such views.
 */
#include "files/formats.h"

#include <algorithm>
#include <array>

#include "files/file_extension.h"

namespace ivelorn {
namespace {

// The rows of FORMATS hold spans over these arrays, not copies, so the arrays need static storage
// to outlive every use of a row.
constexpr std::array<std::string_view, 1> IVELORN_EXT = {NATIVE_EXTENSION};
constexpr std::array<std::string_view, 1> PNG_EXT = {"png"};
constexpr std::array<std::string_view, 2> JPEG_EXT = {"jpg", "jpeg"};
constexpr std::array<std::string_view, 1> WEBP_EXT = {"webp"};
constexpr std::array<std::string_view, 1> PSD_EXT = {"psd"};
constexpr std::array<std::string_view, 1> BMP_EXT = {"bmp"};
constexpr std::array<std::string_view, 1> GIF_EXT = {"gif"};
constexpr std::array<std::string_view, 2> TIFF_EXT = {"tif", "tiff"};
constexpr std::array<std::string_view, 4> HEIF_EXT = {"heic", "heif", "hif", "avif"};
constexpr std::array<std::string_view, 1> ICO_EXT = {"ico"};

constexpr std::array<std::string_view, 1> IVELORN_MIME = {"application/x-ivelorn"};
constexpr std::array<std::string_view, 1> PNG_MIME = {"image/png"};
constexpr std::array<std::string_view, 1> JPEG_MIME = {"image/jpeg"};
constexpr std::array<std::string_view, 1> WEBP_MIME = {"image/webp"};
constexpr std::array<std::string_view, 1> PSD_MIME = {"image/vnd.adobe.photoshop"};
constexpr std::array<std::string_view, 1> BMP_MIME = {"image/bmp"};
constexpr std::array<std::string_view, 1> GIF_MIME = {"image/gif"};
constexpr std::array<std::string_view, 1> TIFF_MIME = {"image/tiff"};
constexpr std::array<std::string_view, 2> HEIF_MIME = {"image/heif", "image/avif"};
constexpr std::array<std::string_view, 1> ICO_MIME = {"image/vnd.microsoft.icon"};

using K = FormatKind;
using O = OpenRoad;
using E = ExportRoad;
using X = ExportOffer;
// Names for the values of the three bool columns, so that a row can be read without counting its
// fields; NO is false in each of them.
constexpr bool OPEN = true, SAVE_AS = true, HEIF = true, NO = false;

// PSD is a document when dropped, as its layers are kept. PSB has no row: it is tried as a
// picture. ICO is opened (its largest picture) but not offered by the open dialog.
constexpr std::array<FileFormat, 10> FORMATS = {{
    // label, extensions, MIME types, kind, open road, export road, open dialog, "Save as",
    // export dialog, libheif
    {"Ivelorn", IVELORN_EXT, IVELORN_MIME, K::Document, O::Native, E::Native, OPEN, SAVE_AS,
     X::Never, NO},
    {"PNG", PNG_EXT, PNG_MIME, K::Picture, O::Picture, E::Png, OPEN, NO, X::Always, NO},
    {"JPEG", JPEG_EXT, JPEG_MIME, K::Picture, O::Picture, E::Jpeg, OPEN, NO, X::Always, NO},
    {"WebP", WEBP_EXT, WEBP_MIME, K::Picture, O::Picture, E::WebP, OPEN, NO, X::Always, NO},
    {"Photoshop (PSD)", PSD_EXT, PSD_MIME, K::Document, O::Psd, E::Psd, OPEN, NO, X::Always, NO},
    {"BMP", BMP_EXT, BMP_MIME, K::Picture, O::Picture, E::Unsupported, OPEN, NO, X::Never, NO},
    {"GIF", GIF_EXT, GIF_MIME, K::Picture, O::Picture, E::Gif, OPEN, NO, X::FlipBookOnly, NO},
    {"TIFF", TIFF_EXT, TIFF_MIME, K::Picture, O::Picture, E::Unsupported, OPEN, NO, X::Never, NO},
    {"HEIF / AVIF", HEIF_EXT, HEIF_MIME, K::Picture, O::Picture, E::Unsupported, NO, NO, X::Never,
     HEIF},
    {"ICO", ICO_EXT, ICO_MIME, K::Picture, O::Picture, E::Unsupported, NO, NO, X::Never, NO},
}};

// "photo.JPG" is looked up as "jpg" and finds the JPEG row; a name without an extension gives
// null.
const FileFormat* format_of_path(const std::filesystem::path& path) {
    return file_format(file_extension_lower(path));
}

// Copies the views, not the text, which is in string literals and lasts as long as the program.
FormatFilter filter_of(const FileFormat& f) {
    return {f.label, {f.extensions.begin(), f.extensions.end()}};
}

}  // namespace

std::span<const FileFormat> file_formats() {
    return FORMATS;
}

const FileFormat* file_format(std::string_view extension) {
    if (extension.empty()) return nullptr;
    // The comparison is exact, so the extension must already be in lower case. The first row that
    // has it wins: an extension listed in two rows would only ever reach the first.
    for (const FileFormat& f : FORMATS) {
        if (std::ranges::find(f.extensions, extension) != f.extensions.end()) return &f;
    }
    return nullptr;
}

OpenRoad open_road(const std::filesystem::path& path) {
    const FileFormat* f = format_of_path(path);
    // An unknown extension still gets a try as a picture, whereas export_road below refuses it.
    return f ? f->open : OpenRoad::Picture;
}

ExportRoad export_road(const std::filesystem::path& path) {
    const FileFormat* f = format_of_path(path);
    return f ? f->export_road : ExportRoad::Unsupported;
}

bool is_document_path(const std::filesystem::path& path) {
    const FileFormat* f = format_of_path(path);
    // Goes by kind, so it holds for PSD as well as for the native document.
    return f && f->kind == FormatKind::Document;
}

bool is_native_path(const std::filesystem::path& path) {
    const FileFormat* f = format_of_path(path);
    // Goes by the open road, as the kind would let PSD through too.
    return f && f->open == OpenRoad::Native;
}

bool is_heif_path(const std::filesystem::path& path) {
    const FileFormat* f = format_of_path(path);
    return f && f->heif_road;
}

std::vector<std::string_view> open_dialog_extensions() {
    std::vector<std::string_view> out;
    for (const FileFormat& f : FORMATS) {
        // The HEIF / AVIF and ICO rows are not flagged, so their extensions are missing here
        // although open_road still takes such files.
        if (f.in_open_dialog) out.insert(out.end(), f.extensions.begin(), f.extensions.end());
    }
    return out;
}

std::vector<std::string_view> reference_dialog_extensions() {
    std::vector<std::string_view> out;
    // One pass over the table for each kind puts the pictures first although the PSD row stands
    // among them: png, jpg, jpeg, webp, bmp, gif, tif, tiff, then psd.
    for (FormatKind kind : {FormatKind::Picture, FormatKind::Document}) {
        for (const FileFormat& f : FORMATS) {
            if (f.in_open_dialog && f.open != OpenRoad::Native && f.kind == kind)
                out.insert(out.end(), f.extensions.begin(), f.extensions.end());
        }
    }
    return out;
}

std::vector<FormatFilter> save_as_dialog_filters() {
    std::vector<FormatFilter> out;
    for (const FileFormat& f : FORMATS) {
        // Only the native row has this flag, so the dialog gets a single filter.
        if (f.in_save_as_dialog) out.push_back(filter_of(f));
    }
    return out;
}

std::vector<FormatFilter> export_dialog_filters(bool flip_book) {
    std::vector<FormatFilter> out;
    // A separate pass ahead of the main one, since GIF stands after PNG in the table but must lead
    // here: a flip-book gets GIF, PNG, JPEG, WebP, PSD, and any other drawing the same list
    // without GIF.
    if (flip_book) {
        for (const FileFormat& f : FORMATS) {
            if (f.in_export_dialog == ExportOffer::FlipBookOnly) out.push_back(filter_of(f));
        }
    }
    for (const FileFormat& f : FORMATS) {
        if (f.in_export_dialog == ExportOffer::Always) out.push_back(filter_of(f));
    }
    return out;
}

}  // namespace ivelorn
