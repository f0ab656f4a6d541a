/*
 * Checks the table of file formats against what depends on it: the roads for opening and export,
 * the dialog filters, the launcher entry and the desktop's MIME names. CASES drives two tests, one
 * that only asks the lookup functions and one that opens and exports files in a temporary folder.
 * Later tests walk file_formats() itself, so they take in a new row without an edit, while CASES
 * and the dialog lists hold their expectations by hand.
 */
#include "files/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "files/export.h"
#include "files/file_extension.h"
#include "files/native_test_util.h"
#include "files/open.h"
#include "files/png_decode.h"

namespace ivelorn {
namespace {

using K = FormatKind;
using O = OpenRoad;
using E = ExportRoad;

// One file name and the answers expected for it. The roads are expected even without a row,
// because the lookups then fall back to Picture for opening and Unsupported for export.
struct Case {
    const char* name;
    bool has_row;
    K kind;  // when it has a row
    O open;
    E export_road;
    // A format can open and still be left out of the dialog, as the HEIF family, avif and ico are.
    bool in_open_dialog;
    bool heif_road = false;
};
const Case CASES[] = {
    {"a.ivelorn", true, K::Document, O::Native, E::Native, true},
    {"A.IVELORN", true, K::Document, O::Native, E::Native, true},
    {"a.psd", true, K::Document, O::Psd, E::Psd, true},
    {"a.Psd", true, K::Document, O::Psd, E::Psd, true},
    {"a.png", true, K::Picture, O::Picture, E::Png, true},
    {"a.PNG", true, K::Picture, O::Picture, E::Png, true},
    {"a.jpg", true, K::Picture, O::Picture, E::Jpeg, true},
    {"a.jpeg", true, K::Picture, O::Picture, E::Jpeg, true},
    {"a.webp", true, K::Picture, O::Picture, E::WebP, true},
    {"a.bmp", true, K::Picture, O::Picture, E::Unsupported, true},
    {"a.gif", true, K::Picture, O::Picture, E::Gif, true},
    {"a.tif", true, K::Picture, O::Picture, E::Unsupported, true},
    {"a.tiff", true, K::Picture, O::Picture, E::Unsupported, true},
    {"a.heic", true, K::Picture, O::Picture, E::Unsupported, false, true},
    {"a.HEIF", true, K::Picture, O::Picture, E::Unsupported, false, true},
    {"a.hif", true, K::Picture, O::Picture, E::Unsupported, false, true},
    {"a.avif", true, K::Picture, O::Picture, E::Unsupported, false, true},
    {"a.ico", true, K::Picture, O::Picture, E::Unsupported, false},
    // No row: tried as a picture, refused by export, never a document.
    {"a.psb", false, K::Picture, O::Picture, E::Unsupported, false},
    {"a.tga", false, K::Picture, O::Picture, E::Unsupported, false},
    {"noext", false, K::Picture, O::Picture, E::Unsupported, false},
    {".png", false, K::Picture, O::Picture, E::Unsupported, false},
    {"a.png.txt", false, K::Picture, O::Picture, E::Unsupported, false},
    {"a.", false, K::Picture, O::Picture, E::Unsupported, false},
    {"dir.ivelorn/a", false, K::Picture, O::Picture, E::Unsupported, false},
};

// How each picture road's file begins.
std::string export_magic(E road) {
    switch (road) {
        case E::Jpeg:
            return "\xFF\xD8\xFF";
        case E::Gif:
            return "GIF89a";
        case E::WebP:
            return "RIFF";
        case E::Psd:
            // The length is spelled out because the signature holds a zero byte, at which a string
            // built from the bare literal would end.
            return std::string("8BPS\0\1", 6);
        // Native and PNG files are checked by reading them back and do not come here. For another
        // road without an entry, the question mark makes the comparison fail.
        default:
            return "?";
    }
}

TEST(FileFormats, WhatEachExtensionMeans) {
    for (const Case& c : CASES) {
        // The test creates nothing under /x, so the answers have to come from the name alone.
        const std::filesystem::path path = std::filesystem::path("/x") / c.name;
        const FileFormat* row = file_format(file_extension_lower(path));
        EXPECT_EQ(row != nullptr, c.has_row) << c.name;
        if (row) {
            EXPECT_EQ(row->kind, c.kind) << c.name;
            EXPECT_EQ(row->open, c.open) << c.name;
        }
        EXPECT_EQ(open_road(path), c.open) << c.name;
        EXPECT_EQ(export_road(path), c.export_road) << c.name;
        // The kind of a case without a row is only a filler, so has_row has to be tested along
        // with it.
        EXPECT_EQ(is_document_path(path), c.has_row && c.kind == K::Document) << c.name;
        EXPECT_EQ(is_native_path(path), c.has_row && c.open == O::Native) << c.name;
        // A name without a row counts as absent from the dialog, and the null test also keeps the
        // field from being read through a null pointer.
        EXPECT_EQ(row && row->in_open_dialog, c.in_open_dialog) << c.name;
        EXPECT_EQ(is_heif_path(path), c.heif_road) << c.name;
    }
}

// open_document and export_file take the road the table names: a missing file shows which
// reader was asked, and export either writes the file or refuses without touching the disk.
TEST(FileFormats, OpenAndExportFollowTheRoads) {
    const test::TempDir dir;
    const Document doc = document_new(8, 8);
    for (const Case& c : CASES) {
        const std::filesystem::path path = dir / c.name;
        // Nothing exists at this path yet, so opening has to fail. The picture road puts "read"
        // and the path in front as its message, while the native and PSD roads give the system's
        // text directly, which tells them apart.
        const auto opened = open_document(path);
        ASSERT_FALSE(opened.ok()) << c.name;
        EXPECT_EQ(opened.error().message,
                  c.open == O::Picture ? "read " + path.string() : "No such file or directory")
            << c.name;
        const Status written = export_file(doc, path);
        if (c.export_road == E::Unsupported) {
            ASSERT_FALSE(written.ok()) << c.name;
            // The message shows the lower-cased extension, so a.HEIF is refused as .heif, and
            // noext, which has none, ends in a bare dot.
            EXPECT_EQ(written.error().message,
                      "unsupported file type ." + file_extension_lower(path))
                << c.name;
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
            continue;
        }
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().message;
        if (c.export_road == E::Native) {
            EXPECT_TRUE(open_document(path).ok()) << c.name;
        } else if (c.export_road == E::Png) {
            EXPECT_TRUE(decode_png(test::read_file(path), 1 << 20).ok()) << c.name;
        } else {
            const auto bytes = test::read_file(path);
            // Twelve bytes are more than the longest signature in export_magic, which has six. The
            // minimum keeps the range inside a shorter file.
            const std::string head(bytes.begin(),
                                   bytes.begin() + std::min<size_t>(bytes.size(), 12));
            EXPECT_TRUE(head.starts_with(export_magic(c.export_road))) << c.name;
        }
        // Where the file system ignores case, a.psd and a.Psd are one file, and a leftover would
        // make the next case's missing-file check fail.
        std::filesystem::remove(path);
    }
}

TEST(FileFormats, DialogFilters) {
    using V = std::vector<std::string_view>;
    // Vectors compare element by element, so the order of the entries is checked as well as their
    // presence.
    EXPECT_EQ(open_dialog_extensions(),
              (V{"ivelorn", "png", "jpg", "jpeg", "webp", "psd", "bmp", "gif", "tif", "tiff"}));
    // The reference window takes every picture the open dialog does, and PSD flattened last.
    EXPECT_EQ(reference_dialog_extensions(),
              (V{"png", "jpg", "jpeg", "webp", "bmp", "gif", "tif", "tiff", "psd"}));
    EXPECT_EQ(save_as_dialog_filters(), (std::vector<FormatFilter>{{"Ivelorn", {"ivelorn"}}}));
    const std::vector<FormatFilter> pictures = {{"PNG", {"png"}},
                                                {"JPEG", {"jpg", "jpeg"}},
                                                {"WebP", {"webp"}},
                                                {"Photoshop (PSD)", {"psd"}}};
    EXPECT_EQ(export_dialog_filters(false), pictures);
    // GIF is offered only when the argument is true, and then ahead of the still formats, which
    // keep their order.
    std::vector<FormatFilter> flip_book = {{"GIF", {"gif"}}};
    flip_book.insert(flip_book.end(), pictures.begin(), pictures.end());
    EXPECT_EQ(export_dialog_filters(true), flip_book);
    // A name typed without an extension gets one that the table gives a road.
    EXPECT_EQ(export_road("a." + std::string(EXPORT_DEFAULT_EXTENSION)), ExportRoad::Png);
    EXPECT_TRUE(is_native_path("a." + std::string(NATIVE_EXTENSION)));
}

// Each extension belongs to one row only and is stored as file_extension_lower gives it.
TEST(FileFormats, ExtensionsAreLowerCaseAndUnique) {
    std::set<std::string_view> seen;
    for (const FileFormat& f : file_formats()) {
        EXPECT_FALSE(f.extensions.empty()) << f.label;
        for (std::string_view ext : f.extensions) {
            // insert reports false for a value already in the set, which catches an extension
            // shared by two rows as well as one repeated within a row.
            EXPECT_TRUE(seen.insert(ext).second) << ext;
            EXPECT_TRUE(std::none_of(ext.begin(), ext.end(), ::isupper)) << ext;
            // Addresses are compared, so the lookup has to return the table's own row, and
            // file_formats() the same storage on each call, not a copy.
            EXPECT_EQ(file_format(ext), &f) << ext;
        }
    }
}

// The lines of a text file, or none when it cannot be read.
std::vector<std::string> text_lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty piece in the middle is kept, but a closing separator adds none: "a;b;" gives a and b.
// The launcher's MimeType list may therefore end in a semicolon.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, sep);) out.push_back(piece);
    return out;
}

// The launcher entry offers every format the program opens, and nothing else, under the names
// the table gives.
TEST(FileFormats, LauncherEntryOffersWhatOpens) {
    // Types are gathered in table order with repeats kept, so the launcher entry has to list them
    // in that same order.
    std::vector<std::string> want;
    for (const FileFormat& f : file_formats())
        want.insert(want.end(), f.mime_types.begin(), f.mime_types.end());
    std::vector<std::string> offered;
    for (const std::string& line : text_lines(IVELORN_DESKTOP_ENTRY)) {
        // 9 is the length of "MimeType=". If the file cannot be read, offered stays empty and the
        // comparison below fails.
        if (line.starts_with("MimeType=")) offered = split(line.substr(9), ';');
    }
    EXPECT_EQ(offered, want);
}

// The desktop names a file by its extension through the shared MIME database: each extension
// of the table must lead to one of its row's types there.
TEST(FileFormats, MimeTypesAreTheDesktopsNamesForTheExtensions) {
    const std::vector<std::string> globs = text_lines("/usr/share/mime/globs");
    if (globs.empty()) GTEST_SKIP() << "no shared MIME database";
    std::multimap<std::string, std::string> types_of;  // "*.png" -> "image/png"
    for (const std::string& line : globs) {
        // Each line holds a type, a colon and a pattern, so image/png:*.png is stored with the
        // pattern as the key. Comment lines and lines without a colon are passed over.
        const size_t colon = line.find(':');
        if (!line.starts_with('#') && colon != std::string::npos)
            types_of.emplace(line.substr(colon + 1), line.substr(0, colon));
    }
    for (const FileFormat& f : file_formats()) {
        EXPECT_FALSE(f.mime_types.empty()) << f.label;
        for (std::string_view ext : f.extensions) {
            if (ext == NATIVE_EXTENSION) continue;  // ours, installed with the program
            // The pattern is looked up as exact text, so only plain entries such as *.jpg can
            // match. One pattern may lead to several types, and one of them in the row is enough.
            const auto [first, last] = types_of.equal_range("*." + std::string(ext));
            const bool named = std::any_of(first, last, [&](const auto& glob) {
                return std::ranges::find(f.mime_types, glob.second) != f.mime_types.end();
            });
            EXPECT_TRUE(named) << ext;
        }
    }
}

}  // namespace
}  // namespace ivelorn
