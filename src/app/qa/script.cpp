/*
 * Turns the "--qa" argument into the list of commands that the runner takes one by one.
 * load_qa_script picks the text, either the argument itself or a file's contents, and
 * split_qa_script cuts it into owned strings. A file that fails to load still yields an ordinary
 * script, so the result carries no error of its own.
 */
#include "app/qa/script.h"

#include <cstdio>

#include "files/file_extension.h"
#include "files/file_read.h"

namespace ivelorn {
namespace {

std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(ws);
    // A blank string has no first character to keep, and substr would throw if given npos.
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

}  // namespace

std::vector<std::string> split_qa_script(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // With "a\n" the second pass starts at 2, the text's size, and finds an empty line; pos then
    // becomes 3 and ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        pos = nl + 1;
        // Tested before the split at ";": "# a; b" is dropped whole, but "a; # b" still yields "#
        // b" as a command.
        if (line.empty() || line.front() == '#') continue;
        size_t p = 0;
        while (p <= line.size()) {
            size_t semi = line.find(';', p);
            if (semi == std::string_view::npos) semi = line.size();
            const std::string_view piece = trim(line.substr(p, semi - p));
            if (!piece.empty()) out.emplace_back(piece);
            p = semi + 1;
        }
    }
    return out;
}

std::vector<std::string> load_qa_script(const std::string& qa_arg) {
    if (!qa_arg.starts_with('@')) return split_qa_script(qa_arg);
    const std::string path = qa_arg.substr(1);
    std::string reason;
    auto bytes = read_file_bounded(path, QA_SCRIPT_READ_LIMIT);
    if (!bytes) {
        reason = bytes.error().message;
    } else {
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!is_valid_utf8(text)) {
            reason = "stream did not contain valid UTF-8";
        } else {
            return split_qa_script(text);
        }
    }
    std::fprintf(stderr, "qa: cannot read %s: %s\n", path.c_str(), reason.c_str());
    return {"quit"};
}

}  // namespace ivelorn
